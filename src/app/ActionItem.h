// ActionItem: the file or folder an action (open, show, copy the path,
// trash) is about, taken from what the crosshair points at, and the rules
// that say whether an action may touch it.
//
// The rules, checked on the disk at the moment of the action, under the
// root's descriptor as the listing opens folders (no link followed on the
// way, fstatat without following the last name): the world must be the
// disk (not a saved scan), the item must lie below the root and not be the
// root itself, must not be a symbolic link (an action would reach what it
// points at: the link is refused, never followed), and must not be a mount
// point (its device differs from its folder's). Only copying the path,
// which touches nothing, takes a link.
#pragma once

#include <cstdint>
#include <string>

#include "world/Picking.h"

class DirectoryReader;

struct ActionItem {
    std::string relative;    // below the root, no "/" at the end: "a/b.txt", "a/sub"
    std::string name;        // the last part of relative
    bool folder = false;     // an opening's folder (else a block's file)
    uint64_t size = 0;       // a file's bytes as listed; 0 for a folder
    uint64_t diskBytes = 0;  // a file's disk usage as listed; 0 for a folder
};

// The item of a pick on rooms below rootPath (which ends with "/"): an
// opening's folder or a block's file. False for anything else.
bool actionItemOf(const PickResult& pick, const std::string& rootPath, ActionItem& item);

// Which action the rules are asked for: copying the path touches nothing.
enum class ActionUse {
    Touch,  // open, show, trash
    CopyPath,
};

// Empty when the action may go ahead; else why not, in words for the
// overlay. reader holds the root; worldIsDisk is false for a saved scan.
std::string refusalFor(DirectoryReader& reader, const ActionItem& item, bool worldIsDisk, ActionUse use);

// The root path made absolute (a relative root counts from the working
// folder), ending with "/".
std::string absoluteRoot(const std::string& rootPath);
