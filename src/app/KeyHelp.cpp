// KeyHelp: the help overlay's words: the picture, then the keys.
#include "app/KeyHelp.h"

// Holds the help overlay's fixed words: rows of keys and their meaning, two lines about the scene
// and one line for each way of colouring. The tables are text alone and drive no key: the O,
// Ctrl+C, Delete, R and F5 rows, for example, describe what ItemActions::commandOf decides, so a
// change there needs its row changed here.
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
    {"U", "fly up into the parent room, or back in"},
    {"Home", "fly back to the start"},
    {"O, Shift+O, Ctrl+C", "item aimed at: open, show in file manager, copy path"},
    {"Delete; R or F5", "it to the trash (asks: Y / N); read the room again"},
    {"N", "names in the scene"},
    {"Z", "sizes: blocks, opening colours, legend"},
    {"L", "size layout: floors as treemaps by bytes"},
    {"/", "search; Enter next match, Esc close"},
    {"F1 or H", "this help"},
    {"Esc, Ctrl+Q", "quit"},
};

// The whole array's size over one row's, so an added row is counted by itself.
const int kKeyHelpCount = int(sizeof kKeyHelp / sizeof kKeyHelp[0]);

const char* const kSceneHelp[] = {
    "Each folder is a room; its files are the blocks standing in it.",
    "Its subfolders are openings in the floor, each over its own room.",
};

const int kSceneHelpCount = int(sizeof kSceneHelp / sizeof kSceneHelp[0]);

// This line and the next are alternatives, for colouring by size off and on.
const char kPlainColourHelp[] = "Colours: plain walls and floors; Z colours the openings by size.";
const char kSizeColourHelp[] = "Colours: each opening's frame is its folder's total size (legend).";
