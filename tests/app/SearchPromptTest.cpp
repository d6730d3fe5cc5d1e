// SearchPrompt: what a frame's typed keys do to the prompt and which
// commands they give, as sequences of presses and text in arrival order.
#include "app/SearchPrompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/InputDevices.h"
#include "platform/InputEvent.h"

namespace {

// A script of typed keys: text bytes, and presses written as {key, mods}.
struct Script {
    // One entry for each press or byte, in the order the prompt should see them. A press has a key
    // code and a zero text byte, a text byte has key 0, so "/ab" becomes three entries.
    std::vector<TypedKey> keys;
    // Splits by byte, not by character: the é in the whole-character case arrives as two entries,
    // 0xC3 and 0xA9, which one Backspace must take away together. Returns the script so that calls
    // can be chained.
    Script& text(const std::string& bytes) {
        for (char c : bytes) keys.push_back({0, 0, c});
        return *this;
    }
    // Adds the key code without its text. A press that also types something needs a text() call
    // after it, as in the case where 0x35 is followed by "/".
    Script& press(unsigned char key, uint8_t modifiers = 0) {
        keys.push_back({key, modifiers, 0});
        return *this;
    }
};

// A whole script goes through one take() call, so these cases also fix the order inside a frame:
// in "ab/" the letters come before the prompt opens and are lost, in "/ab" they go in.
TEST(SearchPromptTest, TypedKeysGiveTheirTextAndCommands) {
    const struct Case {
        const char* name;
        Script script;
        bool open;
        // The text after the last key. Closing the prompt empties it, so "x" followed by Esc
        // expects "" here.
        std::string query;
        bool quit;
        // A count rather than a flag, so that two presses in one frame step two matches: Enter and
        // the keypad's Enter give 2.
        int nextMatches;
    } cases[] = {
        {"slash opens", Script().press(0x35).text("/"), true, "", false, 0},
        {"text after the slash goes in", Script().text("/").text("Doc"), true, "Doc", false, 0},
        {"text before the slash is not typed", Script().text("ab/"), true, "", false, 0},
        {"typed in the same frame as the slash", Script().text("/ab"), true, "ab", false, 0},
        {"a second slash is text", Script().text("/").text("a/b"), true, "a/b", false, 0},
        {"backspace takes one byte", Script().text("/").text("abc").press(KEY_BACKSPACE), true, "ab", false, 0},
        {"backspace takes a whole character", Script().text("/").text("a\xC3\xA9").press(KEY_BACKSPACE), true, "a",
         false, 0},
        {"backspace on nothing", Script().text("/").press(KEY_BACKSPACE), true, "", false, 0},
        {"enter counts", Script().text("/").text("x").press(KEY_ENTER).press(KEY_KP_ENTER), true, "x", false, 2},
        {"esc in the prompt closes, no quit", Script().text("/").text("x").press(KEY_ESCAPE), false, "", false, 0},
        {"esc outside quits", Script().press(KEY_ESCAPE), false, "", true, 0},
        {"ctrl+q quits", Script().press(KEY_Q, InputEvent::kCtrl), false, "", true, 0},
        {"ctrl+shift+q quits", Script().press(KEY_Q, InputEvent::kCtrl | InputEvent::kShift), false, "", true, 0},
        {"q alone does not", Script().press(KEY_Q), false, "", false, 0},
        {"ctrl+q in the prompt does not", Script().text("/").press(KEY_Q, InputEvent::kCtrl), true, "", false, 0},
        {"enter outside does nothing", Script().press(KEY_ENTER), false, "", false, 0},
        {"control bytes are not typed",
         Script().text("/").text("a\x01\x7F"
                                 "b"),
         true, "ab", false, 0},
        {"esc then esc: close, then quit", Script().text("/").press(KEY_ESCAPE).press(KEY_ESCAPE), false, "", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new prompt for every case, closed and without a mark, so no case depends on the one
        // before it.
        SearchPrompt prompt;
        const SearchPrompt::Commands got = prompt.take(c.script.keys.data(), int(c.script.keys.size()));
        EXPECT_EQ(prompt.isOpen(), c.open);
        EXPECT_EQ(prompt.query(), c.query);
        EXPECT_EQ(got.quit, c.quit);
        EXPECT_EQ(got.nextMatches, c.nextMatches);
    }
}

TEST(SearchPromptTest, QueryChangesAreReportedAndTheQueryIsBounded) {
    SearchPrompt prompt;
    Script open;
    open.text("/");
    // Opening counts as a change although the query is empty before and after.
    EXPECT_TRUE(prompt.take(open.keys.data(), 1).queryChanged);
    Script enter;
    enter.press(KEY_ENTER);
    EXPECT_FALSE(prompt.take(enter.keys.data(), 1).queryChanged);
    Script lots;
    // Ten bytes more than fit. The query is still empty here and 'k' is one byte long, so it must
    // fill up to exactly the limit; the surplus is dropped and the prompt stays open.
    lots.text(std::string(SearchPrompt::kMaxQueryBytes + 10, 'k'));
    EXPECT_TRUE(prompt.take(lots.keys.data(), int(lots.keys.size())).queryChanged);
    EXPECT_EQ(prompt.query().size(), SearchPrompt::kMaxQueryBytes);
    // Keys taken in two frames act as in one.
    Script esc;
    esc.press(KEY_ESCAPE);
    // The prompt is still open from the first take(), so this Esc closes it. The same key taken
    // again finds it closed with no mark set, and asks to quit.
    EXPECT_FALSE(prompt.take(esc.keys.data(), 1).quit);
    EXPECT_TRUE(prompt.take(esc.keys.data(), 1).quit);
}

// Up and Down move the list's choice only inside the prompt; with the
// search's mark showing, Esc outside the prompt clears it instead of
// quitting, and a new search clears it too.
TEST(SearchPromptTest, ArrowsChooseAndEscClearsTheMarkBeforeQuitting) {
    const struct Case {
        const char* name;
        bool open;  // the prompt is open before the keys (a match was gone to)
        // Whether a mark is showing is handed in through setMarked() before the script runs.
        bool marked;
        Script script;
        // The net move over the script, Down as +1 and Up as -1: down, down, up gives 1 + 1 - 1 =
        // 1.
        int choiceStep;
        // Can be set together with quit: with two Escs in one script the first clears the mark and
        // the second quits.
        bool clearMark;
        bool quit;
        // The prompt's own note of the mark has to drop while the keys are being taken, otherwise
        // the second Esc of a frame would clear again instead of quitting.
        bool markedAfter;
    } cases[] = {
        {"down, down, up", false, false, Script().text("/x").press(KEY_DOWN).press(KEY_DOWN).press(KEY_UP), 1, false,
         false, false},
        {"arrows outside the prompt", false, false, Script().press(KEY_DOWN).press(KEY_UP).press(KEY_DOWN), 0, false,
         false, false},
        {"esc with a mark clears it", false, true, Script().press(KEY_ESCAPE), 0, true, false, false},
        {"then esc quits", false, true, Script().press(KEY_ESCAPE).press(KEY_ESCAPE), 0, true, true, false},
        {"esc in the prompt keeps the mark", true, true, Script().press(KEY_ESCAPE), 0, false, false, true},
        {"ctrl+q quits with a mark", false, true, Script().press(KEY_Q, InputEvent::kCtrl), 0, false, true, true},
        {"a new search clears it", false, true, Script().text("/"), 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchPrompt prompt;
        // Opened before the mark is set, because the opening slash itself clears a mark. The other
        // way round, "esc in the prompt keeps the mark" would start with none.
        if (c.open) {
            const TypedKey slash = {0, 0, '/'};
            prompt.take(&slash, 1);
        }
        prompt.setMarked(c.marked);
        const SearchPrompt::Commands got = prompt.take(c.script.keys.data(), int(c.script.keys.size()));
        EXPECT_EQ(got.choiceStep, c.choiceStep);
        EXPECT_EQ(got.clearMark, c.clearMark);
        EXPECT_EQ(got.quit, c.quit);
        EXPECT_EQ(prompt.marked(), c.markedAfter);
    }
}

}  // namespace
