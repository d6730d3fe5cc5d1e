// SummaryOptions: what `kelvane --summary` counts and how it prints it, as
// the command line chose.
#pragma once

#include <cstddef>

#include "folders/SizeMeasure.h"
#include "scan/ScanRules.h"

// How many of the largest folders the summary lists unless told otherwise.
constexpr size_t kSummaryFolders = 20;

struct SummaryOptions {
    enum class Format {
        Table,  // for people: units, grouped numbers, names escaped
        Json,   // one JSON object, bytes as integers, names as they are
        Nul,    // records "BYTES<TAB>PATH<NUL>", names as they are
    };
    ScanRules rules;               // what the scan leaves out
    size_t top = kSummaryFolders;  // how many of the largest folders (or files) are listed
    size_t depth = 0;              // folders at most this many levels down; 0: any
    bool files = false;            // the largest files instead of the largest folders
    Format format = Format::Table;
    // Which size every figure and every order goes by (the table's units,
    // the JSON's and the records' bytes).
    SizeMeasure measure = SizeMeasure::Apparent;
};
