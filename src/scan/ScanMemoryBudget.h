// ScanMemoryBudget: how many bytes the scan's index may take in a process
// whose address space is limited (ulimit -v, a container's limit), so that
// a tree too big for it stops the scan and leaves the rest of the program
// (the frames, the graphics driver, the rooms) the memory it needs.
#pragma once

#include <cstddef>

// The budget for a process limited to `limit` bytes of address space of
// which `inUse` are taken: a share of what is left. SIZE_MAX (no bound)
// when the limit is SIZE_MAX.
size_t scanMemoryBudget(size_t limit, size_t inUse);
// The same for this process now, from its limit and /proc/self/status.
size_t scanMemoryBudget();
