// DesktopServices: what the viewer asks of the desktop session for the item
// under the crosshair: open it with its default application, show it
// selected in the file manager, move it to the trash. An interface, so the
// application can run with the desktop's own machinery (GioDesktop) and
// tests with a stand-in that touches no real trash or file manager.
//
// Every call takes a full path the caller has already checked (below the
// root, no link on the way) and either does the whole thing or nothing: on
// false, `why` says in a few words why it could not be done.
#pragma once

#include <string>

class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    virtual bool open(const std::string& path, std::string& why) = 0;
    virtual bool showInFileManager(const std::string& path, std::string& why) = 0;
    // The freedesktop trash only: never a permanent delete, even where the
    // trash is not available.
    virtual bool moveToTrash(const std::string& path, std::string& why) = 0;
};
