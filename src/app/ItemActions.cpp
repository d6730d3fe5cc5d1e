// The action keys: what each asks for, the rules first, the desktop's
// machinery after, and a line in the overlay either way.
#include "app/ItemActions.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/AppObjects.h"
#include "camera/Camera.h"
#include "desktop/DesktopServices.h"
#include "platform/Clipboard.h"
#include "platform/InputEvent.h"
#include "scan/SizeText.h"
#include "scan/TreeIndex.h"
#include "world/Picking.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

// PC scan codes of the action keys.
const unsigned char kKeyEscape = 0x01;
const unsigned char kKeyR = 0x13;
const unsigned char kKeyY = 0x15;
const unsigned char kKeyO = 0x18;
const unsigned char kKeyEnter = 0x1C;
const unsigned char kKeyC = 0x2E;
const unsigned char kKeyN = 0x31;
const unsigned char kKeyF5 = 0x3F;
const unsigned char kKeyKeypadEnter = 0x9C;
const unsigned char kKeyDelete = 0xD3;

// The trace's "action: LINE" (a test hook, with the room trace).
void trace(const std::string& line) {
    // Read once, at the first call; a later change of the variable has no effect.
    static const bool on = std::getenv("KELVANE_TRACE_ROOM") != nullptr;
    if (!on) return;
    std::printf("action: %s\n", line.c_str());
    // Flushed for each line, so that a program reading through a pipe sees the action when it
    // happens.
    std::fflush(stdout);
}

// What the middle of the view points at, as the info line picks it.
PickResult pickAhead(const AppObjects& objects) {
    const Vector3 eye(objects.camera->eyePosition());
    const Room* room = objects.rooms->roomAt(eye);
    // An eye outside the rooms still picks, starting from the root room. Without a root the pick
    // stays empty, and run answers that nothing is pointed at.
    if (!room) room = objects.root;
    if (!room) return PickResult();
    // The point 0.5, 0.5 of a view 1 by 1 is its centre, whatever the window's real size.
    return pickRay(*room, eye, directionThroughPixel(objects.camera->data(), 0.5, 0.5, 1, 1));
}

// The tree's own (changeable) pointer to a room a pick names.
Room* roomOf(RoomTree& rooms, const Room* wanted) {
    // A pick holds a const Room, so the tree is walked for the same address, which gives a
    // changeable pointer without a cast, or null when no room matches.
    for (Room* room = rooms.firstRoom(); room; room = room->nextRoom())
        if (room == wanted) return room;
    return nullptr;
}

}  // namespace

std::string ItemActions::describedItem(const ActionItem& item, const TreeIndex* index, SizeMeasure measure) {
    const char* which = measure == SizeMeasure::DiskUsage ? " on disk" : " apparent size";
    if (!item.folder)
        return item.name + " (" + humanSize(measure == SizeMeasure::DiskUsage ? item.diskBytes : item.size) + which +
               ")";
    std::string words = "the folder " + item.name + "/";
    FolderTotals totals;
    // folderAt is given the folder's path with a slash added. No index, an unknown folder and
    // missing totals all end in the same "not counted yet" words.
    const uint32_t id = index ? index->folderAt(item.relative + "/") : TreeIndex::kNoFolder;
    if (id != TreeIndex::kNoFolder && index->totals(id, totals))
        return words + " (" + humanSize(totals.bytesBy(measure)) + which + " in " + groupedNumber(totals.files) +
               " files, " + groupedNumber(totals.folders) + " folders)";
    return words + " (its size is not counted yet)";
}

ItemActions::ItemActions(std::unique_ptr<DesktopServices> desktop) : desktop_(std::move(desktop)) {}

// Defined here because destroying the unique_ptr needs the complete DesktopServices, which the
// header only declares.
ItemActions::~ItemActions() = default;

ItemActions::Command ItemActions::commandOf(const TypedKey& key, bool asking) {
    const bool ctrl = (key.modifiers & InputEvent::kCtrl) != 0;
    const bool shift = (key.modifiers & InputEvent::kShift) != 0;
    // While asking, modifiers are ignored and only the answers get through: Delete or R gives
    // None, so no second action can start under an open question.
    if (asking) {
        if (key.key == kKeyY || key.key == kKeyEnter || key.key == kKeyKeypadEnter) return Command::Yes;
        if (key.key == kKeyN || key.key == kKeyEscape) return Command::No;
        return Command::None;
    }
    if (key.key == kKeyO && !ctrl) return shift ? Command::Show : Command::Open;
    // C without Ctrl gives None, so take leaves it in keys, where it still means sinking.
    if (key.key == kKeyC && ctrl) return Command::CopyPath;
    if (key.key == kKeyDelete && !ctrl) return Command::Trash;
    if ((key.key == kKeyR || key.key == kKeyF5) && !ctrl) return Command::Refresh;
    return Command::None;
}

// Compacts keys in place; kept never passes i, so no unread press is overwritten. asking_ is
// looked at anew for each press: with W, Delete and Y in one frame, W stays in slot 0, Delete puts
// its question if the item allows it, Y answers that question, and 1 is returned.
int ItemActions::take(TypedKey* keys, int count, AppObjects& objects, uint32_t now) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const TypedKey key = keys[i];
        const bool wasAsking = asking_;
        const Command command = key.key ? commandOf(key, asking_) : Command::None;
        if (command != Command::None) run(command, objects, now);
        // While asking every key and every typed byte is ours.
        if (command == Command::None && !wasAsking) keys[kept++] = key;
    }
    return kept;
}

std::string ItemActions::line(uint32_t now) const {
    if (asking_) return question_;
    // The unsigned difference holds across the clock's wrap: said at 4294967000 and read at 704,
    // the line is 1000 ms old. The question above has no such limit and stays until it is
    // answered.
    if (message_.empty() || now - messageAt_ > kMessageMs) return "";
    return message_;
}

// A new message replaces the last one. While a question shows, line prefers the question, so a
// message said meanwhile appears only if the answer comes before its time is up.
void ItemActions::say(const std::string& text, uint32_t now) {
    message_ = text;
    messageAt_ = now;
    trace(text);
}

// Yes, No and Refresh are dealt with first, as they need no pick. The other commands share one
// path: pick, item, refusal by the rules, then the call that does the work, with a line for the
// overlay whichever way it ends.
void ItemActions::run(Command command, AppObjects& objects, uint32_t now) {
    if (command == Command::Yes) {
        trashAsked(objects, now);
        return;
    }
    if (command == Command::No) {
        asking_ = false;
        say("Nothing moved to the trash", now);
        return;
    }
    if (command == Command::Refresh) {
        // Refresh goes by where the eye is, not by the crosshair, with the same fallback to the
        // root as pickAhead.
        Room* room = objects.rooms->roomAt(Vector3(objects.camera->eyePosition()));
        if (!room) room = objects.root;
        if (!objects.worldIsDisk) {
            say("Cannot read the room again: this world is a saved scan, not the disk", now);
        } else if (room) {
            objects.refresh.request(*room);
            say("Reading " + room->path() + " again", now);
        }
        return;
    }
    const PickResult pick = pickAhead(objects);
    ActionItem item;
    if (!objects.root || !actionItemOf(pick, objects.root->path(), item)) {
        say("The crosshair points at no file or folder", now);
        return;
    }
    // Copying a path is judged as a use of its own, apart from the actions that touch the item.
    const std::string refusal = refusalFor(*objects.reader, item, objects.worldIsDisk,
                                           command == Command::CopyPath ? ActionUse::CopyPath : ActionUse::Touch);
    const std::string path = absoluteRoot(objects.root->path()) + item.relative;
    const std::string shown = item.name + (item.folder ? "/" : "");
    // Starts as the refusal and is handed to the call to be filled in. The && in each case skips
    // the call when there is a refusal, so the failure line gives whichever reason applied.
    std::string why = refusal;
    switch (command) {
    case Command::Open:
        if (refusal.empty() && desktop_->open(path, why))
            say("Opened " + shown, now);
        else
            say("Cannot open " + shown + ": " + why, now);
        break;
    case Command::Show:
        if (refusal.empty() && desktop_->showInFileManager(path, why))
            say("Shown in the file manager: " + shown, now);
        else
            say("Cannot show " + shown + " in the file manager: " + why, now);
        break;
    case Command::CopyPath:
        if (refusal.empty() && copyToClipboard(path, why))
            say("Copied " + path, now);
        else
            say("Cannot copy the path of " + shown + ": " + why, now);
        break;
    // This only puts the question; the item is moved in trashAsked, after a Yes.
    case Command::Trash:
        if (!refusal.empty())
            say("Cannot move " + shown + " to the trash: " + refusal, now);
        else
            askToTrash(objects, item, roomOf(*objects.rooms, pick.room), now);
        break;
    default: break;
    }
}

void ItemActions::askToTrash(AppObjects& objects, const ActionItem& item, Room* room, uint32_t) {
    asking_ = true;
    // The answer works on this copy and this room, not on a new pick, so the view may turn away
    // while the question shows.
    asked_ = item;
    askedRoom_ = room;
    // Worded once, here: totals that change while the question shows do not change its text.
    question_ = "Move " + describedItem(item, objects.index, objects.rooms->sizeMeasure()) +
                " to the trash?  Y or Enter: yes, N or Esc: no";
    trace(question_);
}

// The rules again, since the disk may have changed while the question
// showed; once the item is in the trash it leaves its room and the index
// at once, so its block goes and every total above drops now, and the
// room is read again on the refresh's worker.
void ItemActions::trashAsked(AppObjects& objects, uint32_t now) {
    // Cleared before the early return, so a failed move ends the question too and its message can
    // be seen.
    asking_ = false;
    const std::string shown = asked_.name + (asked_.folder ? "/" : "");
    std::string why = refusalFor(*objects.reader, asked_, objects.worldIsDisk, ActionUse::Touch);
    // The move is tried only when the rules gave no refusal; after either failure the line below
    // prints why.
    if (!why.empty() || !desktop_->moveToTrash(absoluteRoot(objects.root->path()) + asked_.relative, why)) {
        say("Cannot move " + shown + " to the trash: " + why, now);
        return;
    }
    // Reached only once the move has succeeded. If roomOf found no room, the item is still in the
    // trash but nothing is taken out here.
    if (askedRoom_) objects.refresh.takeOut(objects, *askedRoom_, asked_.name, asked_.folder);
    say("Moved " + shown + " to the trash", now);
}
