// GIO's calls behind DesktopServices. GIO's objects are released before
// each call returns; errors come back as GIO's own messages.
#include "desktop/GioDesktop.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>

namespace {

// How long the file manager may take to answer ShowItems: it may have to
// start first.
const int kShowItemsTimeoutMs = 5000;

// Takes GIO's error text into why and frees the error.
void takeError(GError* error, const char* fallback, std::string& why) {
    why = error && error->message ? error->message : fallback;
    if (error) g_error_free(error);
}

// The file: URI of a path, or empty.
std::string uriOf(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    std::string result = uri ? uri : "";
    g_free(uri);
    g_object_unref(file);
    return result;
}

}  // namespace

bool sessionBusReachable() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat info;
    return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool GioDesktop::open(const std::string& path, std::string& why) {
    const std::string uri = uriOf(path);
    if (uri.empty()) {
        why = "no URI for the path";
        return false;
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        takeError(error, "no application to open it", why);
        return false;
    }
    return true;
}

bool GioDesktop::showInFileManager(const std::string& path, std::string& why) {
    if (!sessionBusReachable()) {
        why = "no desktop session (no D-Bus session bus)";
        return false;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        takeError(error, "no D-Bus session bus", why);
        return false;
    }
    const std::string uri = uriOf(path);
    const char* uris[] = {uri.c_str(), nullptr};
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                    "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        takeError(error, "no file manager answered", why);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

bool GioDesktop::moveToTrash(const std::string& path, std::string& why) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const bool moved = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (!moved) takeError(error, "the trash is not available", why);
    return moved;
}
