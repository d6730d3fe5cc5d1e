// Creation and release of the application's objects, in the order the
// frame loop depends on: textures and display lists exist before the scene,
// and the scene before the root room, whose construction reads its styles.
#include "app/AppObjects.h"

#include <GL/gl.h>

#include <new>

#include "app/DataFiles.h"
#include "app/RootPath.h"
#include "app/SceneColours.h"
#include "render/DisplayLists.h"
#include "world/Room.h"

void destroyAppObjects(AppObjects& objects) {
    objects.loader.reset();
    objects.font.reset();
    objects.reader.reset();
}

bool createAppObjects(AppObjects& objects) {
    objects.reader.reset(new DirectoryReader());
    objects.font.reset(new BitmapFont(dataFilePath("Font.txt").c_str()));

    objects.camera.reset(new (std::nothrow) Camera(nullptr, nullptr));
    if (!objects.camera) {
        destroyAppObjects(objects);
        return false;
    }

    objects.loader.reset(new TgaLoader(128, 128, 3));
    glGenTextures(2, objects.textures);
    if (!objects.loader->load(dataFilePath("Texture4.TGA").c_str(), objects.textures[0]) ||
        !objects.loader->load(dataFilePath("FTexture.TGA").c_str(), objects.textures[1])) {
        destroyAppObjects(objects);
        return false;
    }

    SurfaceStyle roomStyle;
    roomStyle.displayList = buildPanelList();
    roomStyle.texture = objects.textures[0];
    roomStyle.colourIndex = 0;
    SurfaceStyle blockStyle;
    blockStyle.displayList = buildBlockList();
    blockStyle.texture = objects.textures[1];
    blockStyle.colourIndex = 1;

    objects.scene.reset(new (std::nothrow) Scene(kSceneColours, kSceneColourCount, roomStyle, blockStyle));
    if (!objects.scene) {
        destroyAppObjects(objects);
        return false;
    }

    const Vector3 boundsMin(-1.0f, -1.0f, -1.0f);
    const Vector3 boundsMax(1.0f, 1.0f, 1.0f);
    const std::string rootPath = rootFolder();

    // Lists the root folder; a folder that cannot be listed gives an empty room.
    std::unique_ptr<Room> root(new (std::nothrow) Room(rootPath, *objects.reader, boundsMin,
                                                       boundsMax, *objects.scene));
    if (!root) {
        destroyAppObjects(objects);
        return false;
    }
    objects.root = objects.scene->registerRoom(std::move(root));
    objects.scene->setStartRoom(objects.root);
    return true;
}
