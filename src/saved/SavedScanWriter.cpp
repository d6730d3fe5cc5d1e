// The saved-scan writer: one folder's entries at a time from the index,
// subfolders opened as they come, so the file lists each subtree in place.
#include "saved/SavedScanWriter.h"

#include <string>
#include <vector>

#include "saved/SavedScanOutput.h"
#include "scan/TreeIndex.h"

namespace {

// The format version written: minor 2 has the nlink field.
const char kHeaderStart[] = "[1,2,{\"progname\":\"kelvane\",\"progver\":\"" KELVANE_VERSION "\",\"timestamp\":";

// Leaves the object open: the caller adds the optional fields that apply and then the closing '}'.
void appendInfo(std::string& text, const std::string& name, uint64_t asize, uint64_t dsize) {
    text.append("{\"name\":");
    appendJsonString(text, name);
    text.append(",\"asize\":").append(std::to_string(asize));
    text.append(",\"dsize\":").append(std::to_string(dsize));
}

}  // namespace

// Appends name as a quoted JSON string. Bytes from 0x80 up go out as they are, so a name that is
// not valid UTF-8 keeps its exact bytes when read back.
void appendJsonString(std::string& out, const std::string& name) {
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : name) {
        // Where plain char is signed, a byte such as 0xC3 is negative and would pass the test for
        // control bytes below.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\t': out.append("\\t"); break;
        case '\r': out.append("\\r"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
            if (byte < 0x20) {
                out.append("\\u00").push_back(kHex[byte >> 4]);
                out.push_back(kHex[byte & 15]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

// False means the index is not finished and nothing was written. True says only that all the text
// was handed to out: a failed write shows up in out.finish(), which is left to the caller.
bool writeSavedScan(const TreeIndex& index, const std::string& rootName, int64_t timestamp, SavedScanOutput& out) {
    if (!index.finished()) return false;
    std::string text(kHeaderStart);
    // Ends the metadata and opens the root folder's array, which is closed when the root's frame
    // is popped.
    text.append(std::to_string(timestamp)).append("},\n[");
    appendInfo(text, rootName, index.ownSize(TreeIndex::kRootFolder), index.ownDiskBytes(TreeIndex::kRootFolder));
    if (index.state(TreeIndex::kRootFolder) != TreeIndex::FolderState::Listed) text.append(",\"read_error\":true");
    text.push_back('}');

    // The open folders, root first: each one's entries and how far it got.
    struct Frame {
        std::vector<IndexEntryView> entries;
        size_t next = 0;
    };
    std::vector<Frame> open;
    open.push_back(Frame{index.children(TreeIndex::kRootFolder), 0});
    while (!open.empty()) {
        Frame& frame = open.back();
        if (frame.next == frame.entries.size()) {
            text.push_back(']');
            open.pop_back();
            continue;
        }
        // Steps past the entry before a subfolder is pushed, so the parent resumes at the
        // following one.
        const IndexEntryView& entry = frame.entries[frame.next++];
        if (!entry.folder) {
            // The folder's own info object always comes first in its array, so each entry can
            // bring its comma with it, and a skipped one leaves none behind.
            text.append(",\n");
            appendInfo(text, entry.name, entry.size, entry.diskBytes);
            if (entry.links > 1) {
                text.append(",\"ino\":").append(std::to_string(entry.inode));
                text.append(",\"hlnkc\":true,\"nlink\":").append(std::to_string(entry.links));
            }
            text.push_back('}');
        } else {
            const TreeIndex::FolderState state = index.state(entry.folderId);
            if (state == TreeIndex::FolderState::Vanished) continue;  // gone before it was read: not there
            text.append(",\n[");
            appendInfo(text, entry.name, entry.size, entry.diskBytes);
            if (state != TreeIndex::FolderState::Listed) text.append(",\"read_error\":true");
            text.push_back('}');
            // entry is not used after this: the push may move the frames.
            open.push_back(Frame{index.children(entry.folderId), 0});
        }
        // Keeps the text held in memory small, however large the tree.
        if (text.size() >= 64 * 1024) {
            out.write(text);
            text.clear();
        }
    }
    // Closes the outer array that kHeaderStart opened.
    text.append("]\n");
    out.write(text);
    return true;
}
