// SearchPrompt: the one-line search prompt's state and what the typed keys
// of a frame do with it and with the program: "/" opens it, text goes into
// it, Backspace takes back a character, Enter asks for the next match, Esc
// closes it; outside the prompt Esc and Ctrl+Q ask to quit. Plain state over
// the input layer's typed-key records, so it is tested without a window.
#pragma once

#include <string>

#include "input/InputState.h"

class SearchPrompt {
public:
    // What a frame's typed keys asked for beyond editing the text.
    struct Commands {
        bool quit = false;          // Esc outside the prompt, or Ctrl+Q
        int nextMatches = 0;        // Enter presses in the prompt
        bool queryChanged = false;  // the text changed (or the prompt opened)
    };

    // Longest query kept, in bytes; more typing is ignored.
    static constexpr size_t kMaxQueryBytes = 200;

    // Takes the keys in the order they came.
    Commands take(const TypedKey* keys, int count);

    bool isOpen() const { return open_; }
    const std::string& query() const { return query_; }
    void close();

private:
    bool open_ = false;
    std::string query_;
};
