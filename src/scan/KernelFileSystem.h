// KernelFileSystem: whether an open folder lies on one of the kernel's
// pseudo file systems (proc, sysfs, cgroup and the like), whose "files" are
// views of the running system rather than data on a disk: their sizes mean
// nothing to a disk-usage count, and reading them all can take long or
// never end. The scan of --summary skips them unless told otherwise.
#pragma once

// The file system's name ("proc", "sysfs", ...) when the folder open as fd
// is on a kernel pseudo file system, else nullptr. One statfs call; devtmpfs,
// which reports itself as tmpfs, is told apart by the mount table's entry
// for `device` (read only for a tmpfs).
const char* kernelFileSystemName(int fd, unsigned long long device);
