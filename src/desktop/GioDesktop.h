// GioDesktop: DesktopServices through GLib's GIO: the default application
// for a file's type, the FileManager1 D-Bus interface of the session's file
// manager, and the freedesktop trash (in $XDG_DATA_HOME/Trash, or the
// trash folder of the item's own file system).
#pragma once

#include <memory>

#include "desktop/DesktopServices.h"

class GioDesktop : public DesktopServices {
public:
    bool open(const std::string& path, std::string& why) override;
    bool showInFileManager(const std::string& path, std::string& why) override;
    bool moveToTrash(const std::string& path, std::string& why) override;
};

// Whether a D-Bus session bus can be reached without starting one: its
// address is set, or the user's runtime folder holds its socket. GIO would
// otherwise try to launch a bus of its own on the X display.
bool sessionBusReachable();
