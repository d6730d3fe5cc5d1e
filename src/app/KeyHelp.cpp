// KeyHelp: the help overlay's words: the picture, then the keys.
#include "app/KeyHelp.h"

const KeyHelpLine kKeyHelp[] = {
    {"W / S", "fly forward / back"},
    {"A / D", "slide left / right"},
    {"Space / C", "rise / sink"},
    {"Left / Right", "turn the view"},
    {"Up / Down", "tilt the view"},
    {"M", "mouse look; buttons fly forward / back"},
    {"F", "frame rate on / off"},
    {"I", "camera matrix and folder on / off"},
    {"B", "floor on / off"},
    {"V", "speed follows the room"},
    {"Shift / Ctrl", "with a move: 10x faster / slower"},
    {"X", "crosshair and what it points at"},
    {"G, left click", "fly into the opening aimed at"},
    {"U / Home", "fly up to the parent room (or back in) / to the start"},
    {"O / Shift+O", "open the item aimed at / show it in the file manager"},
    {"Ctrl+C / Delete", "copy its path / move it to the trash (asks Y or N)"},
    {"R or F5", "read the room again"},
    {"N", "names in the scene"},
    {"Z", "sizes: blocks, opening colours, legend"},
    {"L / K", "floors as treemaps by bytes / disk usage or apparent size"},
    {"/", "search (* ?): exact, starts with, rest; Up/Down, Enter"},
    {"F1 or H", "this help"},
    {"F2 / F11", "save the scan in the working folder / full screen"},
    {"Esc, Ctrl+Q", "quit"},
};

const int kKeyHelpCount = int(sizeof kKeyHelp / sizeof kKeyHelp[0]);

const char* const kSceneHelp[] = {
    "Each folder is a room; its files are the blocks standing in it.",
    "Its subfolders are openings in the floor, each over its own room.",
};

const int kSceneHelpCount = int(sizeof kSceneHelp / sizeof kSceneHelp[0]);

const char kPlainColourHelp[] = "Colours: plain walls and floors; Z colours the openings by size.";
const char kSizeColourHelp[] = "Colours: each opening's frame is its folder's total size (legend).";
