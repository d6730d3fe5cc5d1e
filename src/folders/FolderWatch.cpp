// inotify behind FolderWatch. A folder is named to inotify_add_watch through
// /proc/self/fd, which names the very folder the descriptor holds.
#include "folders/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

// What changes a folder's listing or a size in it.
const uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE |
                                IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

FolderWatch::FolderWatch() : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderWatch::~FolderWatch() {
    // Closing the inotify descriptor also drops every watch made through it, so none is removed
    // one by one.
    if (inotify_ >= 0) ::close(inotify_);
}

FolderWatch::Added FolderWatch::add(int fd, uint64_t key) {
    if (inotify_ < 0 || fd < 0) return Added::Failed;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int watch = ::inotify_add_watch(inotify_, path.c_str(), kWatchedEvents);
    if (watch < 0) return errno == ENOSPC || errno == ENOMEM ? Added::LimitReached : Added::Failed;
    // The kernel returns the same watch descriptor for a folder this instance already watches, so
    // adding it again replaces its key.
    keys_[watch] = key;
    return Added::Watching;
}

std::vector<uint64_t> FolderWatch::changed() {
    std::vector<uint64_t> keys;
    if (inotify_ < 0) return keys;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        // The descriptor is non-blocking: once the queue is drained, read fails instead of
        // waiting, which ends the loop.
        const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records vary in length: len counts the name after the header, padding included.
            at += ssize_t(sizeof(inotify_event) + event->len);
            const auto found = keys_.find(event->wd);
            if (found == keys_.end()) continue;
            keys.push_back(found->second);
            // IN_IGNORED is a watch's last event, so its key is reported before the mapping goes.
            if (event->mask & IN_IGNORED) keys_.erase(found);
        }
    }
    // unique drops only adjacent repeats, hence the sort: 7, 3, 7 becomes 3, 7.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}
