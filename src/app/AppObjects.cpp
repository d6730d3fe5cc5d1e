// Creation and release of the application's objects, in the order the
// frame loop depends on: textures and display lists exist before the scene,
// and the scene before the root room, whose construction reads its styles.
#include "app/AppObjects.h"

#include <GL/gl.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "app/DataFiles.h"
#include "app/RootPath.h"
#include "app/SceneColours.h"
#include "render/DisplayLists.h"
#include "world/Room.h"

namespace {

bool createAppObjectsOrThrow(AppObjects& objects);

}  // namespace

void destroyAppObjects(AppObjects& objects) {
    // The workers end after the folder each is reading; the reader stops
    // asking the index before it goes.
    if (objects.reader) objects.reader->setListingSource(nullptr);
    objects.scan.reset();
    objects.loader.reset();
    objects.font.reset();
    objects.reader.reset();
}

void startBackgroundScan(AppObjects& objects, int threads) {
    if (objects.scan || !objects.root || !objects.reader) return;
    const std::string rootPath = objects.root->path();
    if (!rootPath.empty() && rootPath.back() != '/') return;
    try {
        objects.scan = std::make_unique<TreeScan>(rootPath);
    } catch (const std::bad_alloc&) {
        return;  // no scan: every room reads its folder as before
    }
    const TreeIndex* index = &objects.scan->index();
    objects.reader->setListingSource(
        [index](const std::string& relative, DirEntryArray& files, DirEntryArray& folders) {
            const uint32_t folder = index->folderAt(relative);
            return folder != TreeIndex::kNoFolder && index->listing(folder, files, folders);
        });
    if (!objects.scan->start(threads)) {
        objects.reader->setListingSource(nullptr);
        objects.scan.reset();
    }
}

Room* buildRootRoom(const std::string& rootPath, DirectoryReader& reader, Scene& scene) {
    const Vector3 boundsMin(-1.0f, -1.0f, -1.0f);
    const Vector3 boundsMax(1.0f, 1.0f, 1.0f);
    try {
        // Lists the root folder; a folder that cannot be listed gives an empty room.
        return scene.registerRoom(std::make_unique<Room>(rootPath, reader, boundsMin, boundsMax, scene));
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "kelvane: not enough memory to show the root folder %s\n", rootPath.c_str());
        return nullptr;
    }
}

bool createAppObjects(AppObjects& objects) {
    try {
        return createAppObjectsOrThrow(objects);
    } catch (const std::bad_alloc&) {
        // Anything else start-up allocates (names, small objects) failing.
        std::fputs("kelvane: not enough memory to start\n", stderr);
        destroyAppObjects(objects);
        return false;
    }
}

namespace {

// Each data file that is missing or refused gets one line: which file, as
// found by the lookup, and which rule it broke.
void reportDataFile(const char* what, const std::string& path, const std::string& problem) {
    std::fprintf(stderr, "kelvane: %s %s: %s\n", what, path.c_str(), problem.c_str());
}

bool loadTexture(TgaLoader& loader, const char* name, uint32_t texture) {
    const std::string path = dataFilePath(name);
    if (loader.load(path.c_str(), texture)) return true;
    reportDataFile("texture", path, loader.problem());
    return false;
}

bool createAppObjectsOrThrow(AppObjects& objects) {
    const std::string rootPath = rootFolder();
    objects.reader.reset(new DirectoryReader(rootPath));
    const std::string fontPath = dataFilePath("Font.txt");
    objects.font.reset(new BitmapFont(fontPath.c_str()));
    if (!objects.font->problem().empty())
        reportDataFile("font", fontPath, objects.font->problem() + "; the overlay stays empty");

    objects.camera.reset(new (std::nothrow) Camera(nullptr, nullptr));
    if (!objects.camera) {
        destroyAppObjects(objects);
        return false;
    }

    objects.loader.reset(new TgaLoader(128, 128, 3));
    glGenTextures(2, objects.textures);
    if (!loadTexture(*objects.loader, "Texture4.TGA", objects.textures[0]) ||
        !loadTexture(*objects.loader, "FTexture.TGA", objects.textures[1])) {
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

    objects.root = buildRootRoom(rootPath, *objects.reader, *objects.scene);
    if (!objects.root) {
        destroyAppObjects(objects);
        return false;
    }
    objects.scene->setStartRoom(objects.root);
    return true;
}

}  // namespace
