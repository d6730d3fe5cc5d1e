// Which key asks for which action: the plain keys and their modifiers, and
// the answers that count only while the trash question shows (so N still
// names, Esc still quits, Enter still does nothing outside it).
#include "app/ItemActions.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/InputEvent.h"

TEST(ItemActionsTest, KeysMapToActionsAndAnswersOnlyWhileAsking) {
    using Command = ItemActions::Command;
    const uint8_t ctrl = InputEvent::kCtrl, shift = InputEvent::kShift;
    struct Case {
        unsigned char key;
        uint8_t modifiers;
        Command outside;  // with no question showing
        Command asking;   // while the trash question shows
    };
    const std::vector<Case> cases = {
        {0x18, 0, Command::Open, Command::None},         // O
        {0x18, shift, Command::Show, Command::None},     // Shift+O
        {0x18, ctrl, Command::None, Command::None},      // Ctrl+O
        {0x2E, ctrl, Command::CopyPath, Command::None},  // Ctrl+C
        {0x2E, 0, Command::None, Command::None},         // C alone sinks
        {0xD3, 0, Command::Trash, Command::None},        // Delete
        {0x13, 0, Command::Refresh, Command::None},      // R
        {0x3F, 0, Command::Refresh, Command::None},      // F5
        {0x15, 0, Command::None, Command::Yes},          // Y
        {0x1C, 0, Command::None, Command::Yes},          // Enter
        {0x9C, 0, Command::None, Command::Yes},          // keypad Enter
        {0x31, 0, Command::None, Command::No},           // N
        {0x01, 0, Command::None, Command::No},           // Esc
        {0x10, ctrl, Command::None, Command::None},      // Ctrl+Q
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key));
        const TypedKey key{c.key, c.modifiers, 0};
        EXPECT_EQ(ItemActions::commandOf(key, false), c.outside);
        EXPECT_EQ(ItemActions::commandOf(key, true), c.asking);
    }
}
