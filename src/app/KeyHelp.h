// KeyHelp: the help overlay's words (F1 or H): first what the picture
// shows, then every key of the program with what it does, the first keys
// first.
#pragma once

struct KeyHelpLine {
    const char* keys;
    const char* action;
};

extern const KeyHelpLine kKeyHelp[];
extern const int kKeyHelpCount;

// What the picture shows, one overlay line each, before the keys.
extern const char* const kSceneHelp[];
extern const int kSceneHelpCount;
// What the colours mean, in the plain view and in the size mode (Z).
extern const char kPlainColourHelp[];
extern const char kSizeColourHelp[];
