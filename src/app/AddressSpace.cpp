// The malloc arena setting for a limited address space.
#include "app/AddressSpace.h"

#include <malloc.h>
#include <sys/resource.h>

bool oneMallocArenaUnderAddressLimit() {
    rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    return ::mallopt(M_ARENA_MAX, 1) == 1;
}
