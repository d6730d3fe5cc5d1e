// FolderWatch: follows changes in a set of folders through inotify: entries
// created, deleted, moved in or out, written or truncated. Each folder is
// given as an open descriptor (the caller opened it under its own rules,
// links refused), so the watch never resolves a path of its own beyond the
// descriptor. Each folder has a key the caller picks; changes come back as
// keys. Nothing blocks.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class FolderWatch {
public:
    FolderWatch();  // the inotify instance; without one, every add fails
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    enum class Added {
        Watching,
        LimitReached,  // the system's limit of watches (or their memory) is spent
        Failed,        // no inotify, or the folder cannot be watched
    };
    // Watches the folder open at fd (any descriptor of it, O_PATH too; not
    // kept) under `key`.
    Added add(int fd, uint64_t key);
    // Keys of the folders that changed since the last call, each once;
    // a folder deleted or moved away stops being watched.
    std::vector<uint64_t> changed();

private:
    int inotify_ = -1;
    std::unordered_map<int, uint64_t> keys_;  // watch descriptor to key
};
