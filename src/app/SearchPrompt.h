// SearchPrompt: the one-line search prompt's state and what the typed keys
// of a frame do with it and with the program: "/" opens it, text goes into
// it, Backspace takes back a character, Up and Down move the choice in the
// list of matches, Enter asks to go to the chosen match, Esc closes it;
// outside the prompt Esc clears the search's mark when there is one and
// otherwise asks to quit, as Ctrl+Q always does. Plain state over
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
        int choiceStep = 0;         // Down presses less Up presses in the prompt
        bool queryChanged = false;  // the text changed (or the prompt opened)
        bool clearMark = false;     // the search's mark goes (a new search, or Esc)
    };

    // Longest query kept, in bytes; more typing is ignored.
    static constexpr size_t kMaxQueryBytes = 200;

    // Takes the keys in the order they came.
    Commands take(const TypedKey* keys, int count);

    bool isOpen() const { return open_; }
    const std::string& query() const { return query_; }
    void close();
    // Whether the search's mark shows: Esc outside the prompt clears it
    // before it would quit. Opening the prompt or such an Esc clears it.
    void setMarked(bool marked) { marked_ = marked; }
    bool marked() const { return marked_; }

private:
    bool open_ = false;
    bool marked_ = false;
    std::string query_;
};
