// SearchPrompt: typed keys into prompt edits and program commands.
#include "app/SearchPrompt.h"

#include "input/InputDevices.h"
#include "platform/InputEvent.h"

void SearchPrompt::close() {
    open_ = false;
    query_.clear();
}

SearchPrompt::Commands SearchPrompt::take(const TypedKey* keys, int count) {
    Commands out;
    for (int i = 0; i < count; ++i) {
        const TypedKey& k = keys[i];
        if (!open_) {
            // The slash opens the prompt as text, whatever key the layout
            // makes it with; what is typed after it goes in.
            if (k.key == 0 && k.byte == '/') {
                open_ = true;
                query_.clear();
                out.queryChanged = true;
                out.clearMark = out.clearMark || marked_;
                marked_ = false;
            } else if (k.key == KEY_ESCAPE && marked_) {
                out.clearMark = true;
                marked_ = false;
            } else if (k.key == KEY_ESCAPE || (k.key == KEY_Q && (k.modifiers & InputEvent::kCtrl))) {
                out.quit = true;
            }
            continue;
        }
        if (k.key == KEY_ESCAPE) {
            close();
            out.queryChanged = true;
        } else if (k.key == KEY_ENTER || k.key == KEY_KP_ENTER) {
            ++out.nextMatches;
        } else if (k.key == KEY_UP || k.key == KEY_DOWN) {
            out.choiceStep += k.key == KEY_DOWN ? 1 : -1;
        } else if (k.key == KEY_BACKSPACE) {
            // A whole UTF-8 character: its continuation bytes, then its lead.
            while (!query_.empty() && (static_cast<unsigned char>(query_.back()) & 0xC0) == 0x80) query_.pop_back();
            if (!query_.empty()) query_.pop_back();
            out.queryChanged = true;
        } else if (k.key == 0 && static_cast<unsigned char>(k.byte) >= 0x20 && k.byte != 0x7F &&
                   query_.size() < kMaxQueryBytes) {
            query_.push_back(k.byte);
            out.queryChanged = true;
        }
    }
    return out;
}
