// AddressSpace: start-up care for a process whose address space is limited
// (ulimit -v, a container's limit). Every thread that allocates would have
// malloc reserve an arena of its own, 64 MiB of address space each, mostly
// never used: the scan's workers and the graphics driver's threads together
// took about 220 MB of a 600 MB limit that way, leaving the scan's index and
// the frames next to nothing.
#pragma once

// When the address space is limited, keeps malloc to one arena for every
// thread (set before any thread starts). True when it did so.
bool oneMallocArenaUnderAddressLimit();
