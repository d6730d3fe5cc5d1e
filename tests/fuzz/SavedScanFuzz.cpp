// Fuzzes the saved-scan reader on text and on zstd frames (the input picks
// by its first bytes, as a file does): any input either fills an index whose
// totals and lookups hold together, or is refused with a byte offset.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "saved/SavedScanInput.h"
#include "saved/SavedScanReader.h"
#include "scan/TreeIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SavedScanInput input;
    input.openMemory(data, size);
    TreeIndex index;
    SavedScanReader reader;
    if (!reader.read(input, index)) {
        if (reader.problem().empty()) std::abort();
        return 0;
    }
    FolderTotals totals;
    if (!index.totals(TreeIndex::kRootFolder, totals)) std::abort();
    // Every folder's path leads back to it, and its children are there.
    for (uint32_t folder = 0; folder < index.folderCount(); ++folder) {
        if (index.state(folder) == TreeIndex::FolderState::Listed && index.folderAt(index.pathOf(folder)) != folder)
            std::abort();
        for (const IndexEntryView& entry : index.children(folder))
            if (entry.name.empty() || entry.name.find('/') != std::string::npos) std::abort();
    }
    return 0;
}
