// ItemActions: the keys that act on what the crosshair points at, and the
// overlay line that answers them. O opens the item with the desktop's
// default application, Shift+O shows it selected in the file manager,
// Ctrl+C copies its full path, Delete asks whether to move it to the trash
// (Y or Enter: yes; N or Esc: no; every other key waits) and R or F5 reads
// the room under the eye again. Every action first keeps to the rules of
// app/ActionItem.h and says why when it refuses; nothing is ever deleted
// for good. The desktop is an interface, so tests give a stand-in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/ActionItem.h"
#include "folders/SizeMeasure.h"
#include "input/InputState.h"

struct AppObjects;
class DesktopServices;
class Room;
class TreeIndex;

class ItemActions {
public:
    enum class Command {
        None,
        Open,      // O
        Show,      // Shift+O
        CopyPath,  // Ctrl+C
        Trash,     // Delete: asks first
        Refresh,   // R, F5
        Yes,       // Y, Enter (while asking)
        No,        // N, Esc (while asking)
    };
    // What a key press asks for; Yes and No only while asking.
    static Command commandOf(const TypedKey& key, bool asking);

    // The item as the trash question names it: "name (SIZE MEASURE)", or a
    // folder's total and counts from the index (null: none). The size goes
    // by `measure` and says which it is ("apparent size" or "on disk"), so
    // a sparse or compressed file is never mistaken for what it frees.
    static std::string describedItem(const ActionItem& item, const TreeIndex* index, SizeMeasure measure);

    // A line stays this long after the action that said it.
    static constexpr uint32_t kMessageMs = 6000;

    explicit ItemActions(std::unique_ptr<DesktopServices> desktop);
    ~ItemActions();
    ItemActions(const ItemActions&) = delete;
    ItemActions& operator=(const ItemActions&) = delete;

    // Takes this frame's key presses that are ours out of keys (the rest
    // keep their order; the new count is returned). While asking, every
    // key is ours: Esc cancels instead of quitting. now in ms.
    int take(TypedKey* keys, int count, AppObjects& objects, uint32_t now);
    bool asking() const { return asking_; }
    // The overlay's line: the question while asking, else the last answer
    // for kMessageMs; empty when there is none.
    std::string line(uint32_t now) const;
    // Puts a line of the program's own (the watch limit) in the same place.
    void say(const std::string& text, uint32_t now);

private:
    void run(Command command, AppObjects& objects, uint32_t now);
    void askToTrash(AppObjects& objects, const ActionItem& item, Room* room, uint32_t now);
    void trashAsked(AppObjects& objects, uint32_t now);

    std::unique_ptr<DesktopServices> desktop_;
    bool asking_ = false;
    ActionItem asked_;           // while asking: the item
    Room* askedRoom_ = nullptr;  // its room, read again once it is gone; owned by the RoomTree
    std::string question_;
    std::string message_;
    uint32_t messageAt_ = 0;
};
