// The kernel's pseudo file systems by their statfs magic numbers (the
// kernel's own, stable since each file system was added).
#include "scan/KernelFileSystem.h"

#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstring>

namespace {

struct Magic {
    unsigned long type;
    const char* name;
};

const Magic kKernelFileSystems[] = {
    {0x9fa0, "proc"},          {0x62656572, "sysfs"},    {0x27e0eb, "cgroup"},       {0x63677270, "cgroup2"},
    {0x64626720, "debugfs"},   {0x74726163, "tracefs"},  {0x73636673, "securityfs"}, {0x6165676c, "pstore"},
    {0xcafe4a11, "bpf"},       {0x62656570, "configfs"}, {0x65735543, "fusectl"},    {0x19800202, "mqueue"},
    {0x958458f6, "hugetlbfs"}, {0x1cd1, "devpts"},       {0x0187, "autofs"},
};
const unsigned long kTmpfsMagic = 0x01021994;

// Whether the mount table names the file system of `device` "devtmpfs".
// A line: "id parent major:minor root mountpoint options... - type source ...".
bool devtmpfsMount(unsigned long long device) {
    std::FILE* table = std::fopen("/proc/self/mountinfo", "re");
    if (!table) return false;
    char wanted[48];
    std::snprintf(wanted, sizeof wanted, " %u:%u ", major(device), minor(device));
    bool found = false;
    char line[4096];
    while (!found && std::fgets(line, sizeof line, table)) {
        if (!std::strstr(line, wanted)) continue;
        const char* dash = std::strstr(line, " - ");
        found = dash && std::strncmp(dash + 3, "devtmpfs ", 9) == 0;
    }
    std::fclose(table);
    return found;
}

}  // namespace

const char* kernelFileSystemName(int fd, unsigned long long device) {
    struct statfs info;
    if (::fstatfs(fd, &info) != 0) return nullptr;
    const auto type = static_cast<unsigned long>(info.f_type);
    for (const Magic& magic : kKernelFileSystems)
        if (magic.type == type) return magic.name;
    if (type == kTmpfsMagic && devtmpfsMount(device)) return "devtmpfs";
    return nullptr;
}
