// AppObjects: the long-lived objects the frame loop works on, created once
// at start-up. The camera, the scene (with every room) and the textures live
// to the end of the process; only the loader, the font and the reader are
// destroyed by destroyAppObjects, in that order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/Reach.h"
#include "camera/Camera.h"
#include "folders/DirectoryReader.h"
#include "image/TgaLoader.h"
#include "render/Scene.h"
#include "text/BitmapFont.h"

class Room;

struct AppObjects {
    std::unique_ptr<DirectoryReader> reader;
    std::unique_ptr<BitmapFont> font;
    std::unique_ptr<Camera> camera;
    std::unique_ptr<TgaLoader> loader;
    uint32_t textures[2] = {0, 0};  // room surfaces, file blocks
    std::unique_ptr<Scene> scene;
    Room* root = nullptr;           // owned by the scene's registry
    Reach reach;                    // the crosshair, flights and speed mode
};

// Needs the current GL context. False when start-up must end with exit code
// 1; the members made so far are then destroyed as destroyAppObjects would.
bool createAppObjects(AppObjects& objects);
void destroyAppObjects(AppObjects& objects);

// Lists the root folder into the root room and registers it with the scene.
// Null, after a one-line message, when memory runs out on the way: without
// its root room the viewer has nothing to show, so start-up ends there.
Room* buildRootRoom(const std::string& rootPath, DirectoryReader& reader, Scene& scene);
