// InfoLine: the overlay's line about what the crosshair points at: an
// opening's folder or a block's file, with its kind and size in human
// units; for a folder its totals below it (from the tree's index, or
// "scanning" while the index is not complete), for a file its type by
// extension. Plain text from a pick; the overlay prints it.
#pragma once

#include <cstdint>
#include <string>

#include "folders/SizeMeasure.h"
#include "world/Picking.h"

class TreeIndex;

// The file type people know an extension by ("C++ source", "PNG image");
// for an unknown one its upper-cased extension and "file" ("XYZ file"); for
// a name without one (or only a leading dot) "file".
std::string fileTypeOf(const std::string& name);

// The line for a pick made on rooms below rootPath: empty when it met no
// opening or block. With an index, a folder's totals come from it when it
// is finished, and "scanning" stands in while it is not; without one, a
// folder whose room is built shows its own files' bytes and counts. Sizes
// go by `measure`; disk usage is marked "on disk" after the size.
std::string describePick(const PickResult& pick, const std::string& rootPath, const TreeIndex* index,
                         SizeMeasure measure = SizeMeasure::Apparent);
