// The settings the viewer remembers, by name: one table line each.
#include "app/RememberedSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/SettingsFile.h"

namespace {

// Turns the remembered settings into the settings file's text and back, and works out where that
// file lies. One table pairs each on/off key with a function returning a reference to its field,
// so the same accessor serves to read, compare and assign; the window size is handled apart.
// Loading parses into a copy and commits it only once every known value has proved good. Saving
// weighs three states against each other: the object itself, the run's start and its end.
struct SwitchSetting {
    const char* key;
    bool& (*value)(RememberedSettings&);
};

// The on/off settings, in the order the file lists them. Help itself is
// not kept: every run starts with the scene in view.
const SwitchSetting kSwitchSettings[] = {
    {"frame_rate", [](RememberedSettings& s) -> bool& { return s.flags.showFps; }},
    {"camera_info", [](RememberedSettings& s) -> bool& { return s.flags.showCameraInfo; }},
    {"floor", [](RememberedSettings& s) -> bool& { return s.flags.portalStencil; }},
    {"names", [](RememberedSettings& s) -> bool& { return s.flags.showNames; }},
    {"size_mode", [](RememberedSettings& s) -> bool& { return s.flags.sizeMode; }},
    {"size_layout", [](RememberedSettings& s) -> bool& { return s.flags.sizeLayout; }},
    {"crosshair", [](RememberedSettings& s) -> bool& { return s.crosshair; }},
    {"room_speed", [](RememberedSettings& s) -> bool& { return s.roomSpeed; }},
    {"help_seen", [](RememberedSettings& s) -> bool& { return s.helpSeen; }},
};

const char kWindowKey[] = "window_size";

// The whole text must match in lower case: "ON" or "on " is refused, and `on` then keeps its
// value.
bool parseSwitch(const std::string& text, bool& on) {
    if (text == "on" || text == "yes" || text == "true" || text == "1") {
        on = true;
        return true;
    }
    if (text == "off" || text == "no" || text == "false" || text == "0") {
        on = false;
        return true;
    }
    return false;
}

// "WIDTHxHEIGHT", each a whole number of pixels in range.
bool parseWindowSize(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    char tail = 0;
    // The %c catches anything after the height: "800x600" converts two items, "800x600p" three,
    // and is refused.
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2) return false;
    // %d also accepts blanks and a sign, so "+800x600" passes the count above and is stopped here.
    if (text.find_first_not_of("0123456789x") != std::string::npos) return false;
    if (w < kSmallestWindowSide || h < kSmallestWindowSide || w > kLargestWindowSide || h > kLargestWindowSide)
        return false;
    width = w;
    height = h;
    return true;
}

}  // namespace

bool RememberedSettings::takeFrom(const SettingsFile& file, std::string& problem) {
    RememberedSettings taken = *this;
    for (const SwitchSetting& setting : kSwitchSettings) {
        const std::string* text = file.find(setting.key);
        // A key the file lacks is no error: its field keeps the value it had.
        if (text && !parseSwitch(*text, setting.value(taken))) {
            problem = std::string(setting.key) + " = " + *text + ": not on or off";
            return false;
        }
    }
    const std::string* size = file.find(kWindowKey);
    if (size && !parseWindowSize(*size, taken.windowWidth, taken.windowHeight)) {
        problem = std::string(kWindowKey) + " = " + *size + ": not WIDTHxHEIGHT in pixels";
        return false;
    }
    *this = taken;
    return true;
}

void RememberedSettings::putInto(SettingsFile& file, const RememberedSettings& atStart,
                                 const RememberedSettings& now) const {
    // Copies, since the table's accessors take a non-const object.
    RememberedSettings before = *this, start = atStart, end = now;
    for (const SwitchSetting& setting : kSwitchSettings) {
        const bool changed = setting.value(end) != setting.value(start);
        // With names off in the file, switched on by an option at the start and still on at the
        // end, nothing changed, so "off" is written back.
        file.set(setting.key, (changed ? setting.value(end) : setting.value(before)) ? "on" : "off");
    }
    // Both sides count as one value: from 800x600 to 800x700 the width is taken from the end too,
    // not from the file.
    const bool resized = end.windowWidth != start.windowWidth || end.windowHeight != start.windowHeight;
    // A window made smaller or larger than a file may say is kept at the
    // nearest size it may.
    auto side = [](int pixels) { return std::min(kLargestWindowSide, std::max(kSmallestWindowSide, pixels)); };
    const int width = side(resized ? end.windowWidth : windowWidth);
    const int height = side(resized ? end.windowHeight : windowHeight);
    file.set(kWindowKey, std::to_string(width) + "x" + std::to_string(height));
}

namespace {

// The folder without the slashes it may end with ("/" gives "").
std::string withoutTrailingSlashes(const char* folder) {
    std::string out = folder;
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace

std::string settingsPath(const char* xdgConfigHome, const char* home) {
    // A null, empty or relative value fails this test and falls through to HOME.
    if (xdgConfigHome && xdgConfigHome[0] == '/') return withoutTrailingSlashes(xdgConfigHome) + "/kelvane/settings";
    if (home && home[0] == '/') return withoutTrailingSlashes(home) + "/.config/kelvane/settings";
    return std::string();
}
