// RememberedSettings: what the viewer remembers from one run to the next
// (the display toggles, X, V, the window's size and whether the help has
// been seen) and how each is named and written in the settings file
// ($XDG_CONFIG_HOME/kelvane/settings, by default ~/.config/kelvane/settings).
//
// Adding a setting is one line in kSwitchSettings (RememberedSettings.cpp)
// for an on/off value held in this struct (a new display toggle in
// DisplayFlags included); the window size is the one value of another kind.
#pragma once

#include <string>

#include "gl/ViewConstants.h"
#include "input/DisplayFlags.h"

class SettingsFile;

struct RememberedSettings {
    DisplayFlags flags;              // the toggles; only those named in the table are kept
    bool crosshair = false;          // X
    bool roomSpeed = false;          // V
    bool helpSeen = false;           // F1 or H has shown the help once
    int windowWidth = kWindowWidth;  // the window's client size, pixels
    int windowHeight = kWindowHeight;

    // The file's values over these; keys it does not know are left alone.
    // False, with nothing changed, when a known key's value is not one it
    // can take; problem then says which.
    bool takeFrom(const SettingsFile& file, std::string& problem);
    // Every known key's value into file; its other keys are kept. What a
    // run leaves unchanged is written as the file had it (this object),
    // so an option given for one run (it set atStart) stays out of the
    // file; what changed during the run is written as it is now.
    void putInto(SettingsFile& file, const RememberedSettings& atStart, const RememberedSettings& now) const;
};

// The window sizes a file may give: anything else is damage.
constexpr int kSmallestWindowSide = 64;
constexpr int kLargestWindowSide = 16384;

// The settings file's path from XDG_CONFIG_HOME and HOME (either may be
// null): $XDG_CONFIG_HOME/kelvane/settings when that is an absolute path,
// else $HOME/.config/kelvane/settings; empty when neither gives one.
std::string settingsPath(const char* xdgConfigHome, const char* home);
