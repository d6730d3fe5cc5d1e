// EventTranslation: SDL's scan codes to classic PC scan codes, and which SDL
// events reach the input layer as what. Plain translation, no window needed.
#include "platform/EventTranslation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "input/InputDevices.h"

namespace {

// Checks hand-picked pairs, each one on its own, so a single wrong code doesn't hide the others.
// Keys that PC keyboards send with an extended prefix appear here as the base code with the high
// bit set: keypad 7 is 0x47 and Home is 0x47 + 0x80 = 0xC7, just as Return is 0x1C and keypad
// Enter 0x9C. That keeps both keys of such a pair distinct within one byte.
TEST(InputKeyMapTest, StandardKeysHaveTheirPcScanCodes) {
    const struct {
        SDL_Scancode sdl;
        unsigned char pc;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},    {SDL_SCANCODE_1, 0x02},        {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},      {SDL_SCANCODE_Q, 0x10},
        {SDL_SCANCODE_W, KEY_W},        {SDL_SCANCODE_I, KEY_I},       {SDL_SCANCODE_P, 0x19},
        {SDL_SCANCODE_RETURN, 0x1C},    {SDL_SCANCODE_LCTRL, 0x1D},    {SDL_SCANCODE_A, KEY_A},
        {SDL_SCANCODE_S, KEY_S},        {SDL_SCANCODE_D, KEY_D},       {SDL_SCANCODE_F, KEY_F},
        {SDL_SCANCODE_L, 0x26},         {SDL_SCANCODE_GRAVE, 0x29},    {SDL_SCANCODE_LSHIFT, 0x2A},
        {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C},        {SDL_SCANCODE_C, KEY_C},
        {SDL_SCANCODE_B, KEY_B},        {SDL_SCANCODE_M, KEY_M},       {SDL_SCANCODE_SLASH, 0x35},
        {SDL_SCANCODE_RSHIFT, 0x36},    {SDL_SCANCODE_LALT, 0x38},     {SDL_SCANCODE_SPACE, KEY_SPACE},
        {SDL_SCANCODE_CAPSLOCK, 0x3A},  {SDL_SCANCODE_F1, 0x3B},       {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_F11, 0x57},       {SDL_SCANCODE_F12, 0x58},      {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
        {SDL_SCANCODE_KP_7, 0x47},      {SDL_SCANCODE_KP_0, 0x52},     {SDL_SCANCODE_KP_PERIOD, 0x53},
        {SDL_SCANCODE_KP_ENTER, 0x9C},  {SDL_SCANCODE_RCTRL, 0x9D},    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_RALT, 0xB8},      {SDL_SCANCODE_HOME, 0xC7},     {SDL_SCANCODE_UP, KEY_UP},
        {SDL_SCANCODE_PAGEUP, 0xC9},    {SDL_SCANCODE_LEFT, KEY_LEFT}, {SDL_SCANCODE_RIGHT, KEY_RIGHT},
        {SDL_SCANCODE_END, 0xCF},       {SDL_SCANCODE_DOWN, KEY_DOWN}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_INSERT, 0xD2},    {SDL_SCANCODE_DELETE, 0xD3},
    };
    for (const auto& c : cases) EXPECT_EQ(pcScanCode(c.sdl), c.pc) << SDL_GetScancodeName(c.sdl);
    EXPECT_EQ(pcScanCode(SDL_SCANCODE_NONUSHASH), 0x2B);  // backslash's place on ISO boards
    // Zero means "no PC code". The translation test below relies on it: a press of AC_BACK must
    // yield no event.
    EXPECT_EQ(pcScanCode(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(pcScanCode(SDL_SCANCODE_AC_BACK), 0);
}

// Guards against two keys landing on one table slot, where releasing one would clear the other
// while it is still held. The pair table above can't show this for keys it doesn't list.
TEST(InputKeyMapTest, EveryLetterDigitAndFunctionKeyHasItsOwnCode) {
    std::set<unsigned char> seen;
    int mapped = 0;
    // SDL numbers these scan codes without a gap, from A = 4 to F12 = 69, so the loop also covers
    // Return, Escape, Caps Lock and the punctuation keys. Of the 66 values one is skipped, leaving
    // 65 in mapped.
    for (int sdl = SDL_SCANCODE_A; sdl <= SDL_SCANCODE_F12; ++sdl) {
        if (sdl == SDL_SCANCODE_NONUSHASH) continue;  // shares backslash's code
        const unsigned char pc = pcScanCode(SDL_Scancode(sdl));
        EXPECT_NE(pc, 0) << SDL_GetScancodeName(SDL_Scancode(sdl));
        seen.insert(pc);
        ++mapped;
    }
    // A set drops duplicates, so its size falls below the number of inserts as soon as a code
    // repeats.
    EXPECT_EQ(int(seen.size()), mapped) << "two keys share a code";
    // And across the whole SDL range no code is used twice.
    std::set<unsigned char> all;
    int count = 0;
    for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl) {
        const unsigned char pc = pcScanCode(SDL_Scancode(sdl));
        // Unmapped scan codes share the result 0 and would count as duplicates, so they are left
        // out before counting.
        if (!pc || sdl == SDL_SCANCODE_NONUSHASH) continue;
        all.insert(pc);
        ++count;
    }
    EXPECT_EQ(int(all.size()), count);
}

TEST(InputEventTranslationTest, EventsTheInputLayerTakesAndTheRestAreDropped) {
    // The event starts zeroed, so the modifiers are none and just the type and scan code decide
    // the result.
    auto key = [](Uint32 type, SDL_Scancode code) {
        SDL_Event e = {};
        e.type = type;
        e.key.keysym.scancode = code;
        return e;
    };
    auto button = [](Uint32 type, Uint8 which) {
        SDL_Event e = {};
        e.type = type;
        e.button.button = which;
        return e;
    };
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    SDL_Event window = {};
    window.type = SDL_WINDOWEVENT;

    // For rows with taken false, the kind, key and button are fillers that are never compared. The
    // button column holds the input layer's numbering, not SDL's: SDL calls the right button 3 and
    // the middle one 2, so right must be renumbered to 2 and middle dropped, or the two would be
    // confused.
    const struct {
        const char* name;
        SDL_Event event;
        bool taken;
        InputEvent::Kind kind;
        unsigned char key;
        uint8_t button;
    } cases[] = {
        {"W down", key(SDL_KEYDOWN, SDL_SCANCODE_W), true, InputEvent::KeyDown, KEY_W, 0},
        {"Up released", key(SDL_KEYUP, SDL_SCANCODE_UP), true, InputEvent::KeyUp, KEY_UP, 0},
        {"key without a code", key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK), false, InputEvent::KeyDown, 0, 0},
        {"left down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), true, InputEvent::ButtonDown, 0, 1},
        {"right up", button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT), true, InputEvent::ButtonUp, 0, 2},
        {"middle down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE), false, InputEvent::ButtonDown, 0, 0},
        {"motion", motion, true, InputEvent::MouseMoved, 0, 0},
        {"wheel", wheel, false, InputEvent::MouseMoved, 0, 0},
        {"window", window, false, InputEvent::MouseMoved, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputEvent out;
        // The motion row expects key 0 and button 0, and the W row button 0, so translation has to
        // overwrite fields its event kind doesn't use, not just fill in its own.
        out.key = 0x55;  // stale values must not survive
        out.button = 3;
        ASSERT_EQ(translateInputEvent(c.event, out), c.taken);
        // After a refused event the contents of out are unspecified here, so nothing about them is
        // checked.
        if (!c.taken) continue;
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_EQ(out.key, c.key);
        EXPECT_EQ(out.button, c.button);
    }
}

// Left and right variants fold into one bit each, and combined modifiers add up: right Shift with
// left Ctrl gives both bits. Alt, Num Lock and Caps Lock must leave no trace, or a shortcut
// comparing modifiers exactly would fail while Num Lock is on.
TEST(InputEventTranslationTest, KeysCarryTheirCtrlAndShiftState) {
    const struct {
        Uint16 mod;
        uint8_t expected;
    } cases[] = {
        {KMOD_NONE, 0},
        {KMOD_LCTRL, InputEvent::kCtrl},
        {KMOD_RCTRL, InputEvent::kCtrl},
        {KMOD_LSHIFT, InputEvent::kShift},
        {KMOD_RSHIFT | KMOD_LCTRL, InputEvent::kCtrl | InputEvent::kShift},
        {KMOD_LALT | KMOD_NUM | KMOD_CAPS, 0},  // neither
    };
    for (const auto& c : cases) {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_Q;
        e.key.keysym.mod = c.mod;
        InputEvent out;
        ASSERT_TRUE(translateInputEvent(e, out));
        EXPECT_EQ(out.modifiers, c.expected) << std::hex << c.mod;
    }
}

// Typed text is handed on whole up to the event's room, cut before a
// character that would not fit whole; empty text is no event.
TEST(InputEventTranslationTest, TextEventsKeepWholeCharacters) {
    // One character of two UTF-8 bytes, written as escapes so the test doesn't depend on the
    // source file's encoding.
    const std::string eAcute = "\xC3\xA9";
    // The event keeps up to 15 bytes of text. Thirteen x plus the two-byte character make exactly
    // 15 and stay whole; fourteen plus two make 16, so the character goes entirely and 14 bytes
    // remain.
    const struct {
        std::string typed;
        bool taken;
        std::string kept;
    } cases[] = {
        {"/", true, "/"},
        {"abc", true, "abc"},
        {"", false, ""},
        {std::string(15, 'x'), true, std::string(15, 'x')},
        {std::string(20, 'x'), true, std::string(15, 'x')},
        // Byte 15 would be the second half of the last character: cut before it.
        {std::string(14, 'x') + eAcute, true, std::string(14, 'x')},
        {std::string(13, 'x') + eAcute, true, std::string(13, 'x') + eAcute},
    };
    for (const auto& c : cases) {
        SDL_Event e = {};
        e.type = SDL_TEXTINPUT;
        // The extra byte copies the terminator. SDL's text field is a fixed 32-byte array, so a
        // new row may hold at most 31 bytes; the longest here takes 21 with its terminator.
        std::memcpy(e.text.text, c.typed.c_str(), c.typed.size() + 1);
        InputEvent out;
        ASSERT_EQ(translateInputEvent(e, out), c.taken) << c.typed;
        if (!c.taken) continue;
        EXPECT_EQ(out.kind, InputEvent::Text);
        // Building the string reads up to the terminator, so this also requires shortened text to
        // end in one.
        EXPECT_EQ(std::string(out.text), c.kept) << c.typed;
    }
}

}  // namespace
