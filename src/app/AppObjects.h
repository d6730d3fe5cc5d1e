// AppObjects: the long-lived objects the frame loop works on, created once
// at start-up. The camera, the scene (with every room) and the textures live
// to the end of the process; only the loader, the font and the reader are
// destroyed by destroyAppObjects, in that order, after the background scan
// has been stopped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "camera/Camera.h"
#include "folders/DirectoryReader.h"
#include "image/TgaLoader.h"
#include "render/Scene.h"
#include "scan/TreeScan.h"
#include "text/BitmapFont.h"

class Room;

struct AppObjects {
    std::unique_ptr<DirectoryReader> reader;
    std::unique_ptr<TreeScan> scan;  // the background scan, once started; the reader may list from its index
    std::unique_ptr<BitmapFont> font;
    std::unique_ptr<Camera> camera;
    std::unique_ptr<TgaLoader> loader;
    uint32_t textures[2] = {0, 0};  // room surfaces, file blocks
    std::unique_ptr<Scene> scene;
    Room* root = nullptr;           // owned by the scene's registry
};

// Needs the current GL context. False when start-up must end with exit code
// 1; the members made so far are then destroyed as destroyAppObjects would.
bool createAppObjects(AppObjects& objects);
void destroyAppObjects(AppObjects& objects);

// Starts the background scan of the tree below the root and lets the reader
// take later rooms' listings from its index. Nothing happens for a root
// path that does not end with "/" (a name prefix, not a whole folder).
void startBackgroundScan(AppObjects& objects, int threads);

// Lists the root folder into the root room and registers it with the scene.
// Null, after a one-line message, when memory runs out on the way: without
// its root room the viewer has nothing to show, so start-up ends there.
Room* buildRootRoom(const std::string& rootPath, DirectoryReader& reader, Scene& scene);
