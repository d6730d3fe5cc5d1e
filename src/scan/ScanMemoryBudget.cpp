// The scan's share of a limited address space, read from the process's own
// limit and its size in /proc.
#include "scan/ScanMemoryBudget.h"

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The index may take this share of the address space left when the scan
// starts; the rest stays for everything else, which grows with what is
// shown (rooms, the driver's buffers, a search's results), not with the
// tree's size.
const size_t kIndexShareNumerator = 1;
const size_t kIndexShareDenominator = 2;

// The process's size in bytes (VmSize), or 0 when it cannot be read.
size_t addressSpaceInUse() {
    FILE* status = std::fopen("/proc/self/status", "re");
    if (!status) return 0;
    char line[256];
    size_t kib = 0;
    while (std::fgets(line, sizeof line, status)) {
        unsigned long long value = 0;
        if (std::sscanf(line, "VmSize: %llu kB", &value) == 1) {
            kib = size_t(value);
            break;
        }
    }
    std::fclose(status);
    return kib * 1024;
}

}  // namespace

size_t scanMemoryBudget(size_t limit, size_t inUse) {
    if (limit == SIZE_MAX) return SIZE_MAX;
    const size_t left = limit > inUse ? limit - inUse : 0;
    return left / kIndexShareDenominator * kIndexShareNumerator;
}

size_t scanMemoryBudget() {
    rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= SIZE_MAX)
        return SIZE_MAX;
    return scanMemoryBudget(size_t(limit.rlim_cur), addressSpaceInUse());
}
