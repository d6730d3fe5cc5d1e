// Creation and release of the application's objects, in the order the
// frame loop depends on: textures and display lists exist before the scene,
// and the scene before the root room, whose construction reads its styles.
#include "app/AppObjects.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "app/DataFiles.h"
#include "app/RootPath.h"
#include "app/Tunables.h"
#include "desktop/GioDesktop.h"
#include "gl/DisplayLists.h"
#include "gl/ViewConstants.h"
#include "gl/WindowView.h"
#include "render/SceneColours.h"
#include "scan/TreeIndex.h"
#include "world/Room.h"

namespace {

bool createAppObjectsOrThrow(AppObjects& objects);

}  // namespace

void searchBuiltRooms(const RoomTree& rooms, const std::string& rootPath, const NamePattern& pattern,
                      std::vector<SearchRow>& rows) {
    for (const Room* room = rooms.firstRoom(); room; room = room->nextRoom()) {
        if (room->detached()) continue;  // its folder is gone
        const std::string folder = room->path();
        if (folder.compare(0, rootPath.size(), rootPath) != 0) continue;
        const std::string relative = folder.substr(rootPath.size());
        for (const Portal& portal : room->portals()) {
            // The opening's path is the room's path, the name and a "/".
            const std::string path = portal.path();
            if (path.size() <= folder.size() + 1) continue;
            if (!pattern.matches(std::string_view(path).substr(folder.size(), path.size() - folder.size() - 1)))
                continue;
            SearchRow row;
            row.path = path.substr(rootPath.size());
            row.isFolder = true;
            rows.push_back(std::move(row));
        }
        for (const DirEntry& file : room->files()) {
            if (!pattern.matches(file.name)) continue;
            SearchRow row;
            row.path = relative + std::string(file.name);
            row.sizeKnown = true;
            row.bytes = file.size;
            rows.push_back(std::move(row));
        }
    }
}

namespace {

FolderSearch::RoomsSource builtRoomsSource(const AppObjects& objects) {
    const RoomTree* rooms = objects.rooms.get();
    const std::string rootPath = objects.root ? objects.root->path() : "";
    return [rooms, rootPath](const NamePattern& pattern, std::vector<SearchRow>& rows) {
        searchBuiltRooms(*rooms, rootPath, pattern, rows);
    };
}

// Changes when a room is built or a room's listing is read again.
FolderSearch::Generation builtRoomsGeneration(const AppObjects& objects) {
    const RoomTree* rooms = objects.rooms.get();
    return [rooms] { return rooms->listingGeneration(); };
}

}  // namespace

void connectIndex(AppObjects& objects, const TreeIndex* index) {
    objects.index = index;
    objects.totalsTaken = false;
    if (!index) {
        objects.search->useRooms(builtRoomsSource(objects), builtRoomsGeneration(objects));
        objects.scene->setFolderTotals(nullptr);
        if (objects.rooms) objects.rooms->setFolderBytes(nullptr);
        return;
    }
    // Every match, however many, found on the search's own worker.
    objects.search->useIndex(*index);
    const std::string rootPath = objects.root->path();
    objects.scene->setFolderTotals(
        [index, rootPath](const std::string& folderPath, SizeMeasure measure, uint64_t& bytes) {
            if (folderPath.compare(0, rootPath.size(), rootPath) != 0) return false;
            const uint32_t folder = index->folderAt(folderPath.substr(rootPath.size()));
            FolderTotals totals;
            if (folder == TreeIndex::kNoFolder || !index->totals(folder, totals)) return false;
            bytes = totals.bytesBy(measure);
            return true;
        });
    // The size layout counts a folder by its total once the scan has it;
    // until then the tree falls back on the files of its room.
    if (objects.rooms)
        objects.rooms->setFolderBytes(
            [index, rootPath](const std::string& folderPath, SizeMeasure measure, uint64_t& bytes, bool& counted) {
                if (folderPath.compare(0, rootPath.size(), rootPath) != 0) return false;
                const uint32_t folder = index->folderAt(folderPath.substr(rootPath.size()));
                FolderTotals totals;
                if (folder == TreeIndex::kNoFolder || !index->totals(folder, totals)) return false;
                bytes = totals.bytesBy(measure);
                counted = true;
                return true;
            });
}

void takeTotals(AppObjects& objects) {
    if (objects.totalsTaken || !objects.index || !objects.index->finished()) return;
    objects.totalsTaken = true;
    if (objects.scan && objects.scan->progress().memoryShort) {
        const ScanProgress progress = objects.scan->progress();
        std::fprintf(stderr,
                     "kelvane: memory ran short: the scan stopped at %llu entries; the view shows what was read\n",
                     (unsigned long long)progress.entries);
    }
    // The scale is anchored at the largest folder below the root, or at the
    // root when it has none.
    for (const SizeMeasure measure : {SizeMeasure::Apparent, SizeMeasure::DiskUsage}) {
        const std::vector<uint32_t> largest = objects.index->largestFolders(1, measure);
        FolderTotals totals;
        const uint32_t anchor = largest.empty() ? TreeIndex::kRootFolder : largest.front();
        if (objects.index->totals(anchor, totals) ||
            (anchor != TreeIndex::kRootFolder && objects.index->totals(TreeIndex::kRootFolder, totals)))
            objects.sizeScaleAnchors[size_t(measure)] = totals.bytesBy(measure);
    }
    objects.scene->setSizeScaleAnchor(objects.sizeScaleAnchors[size_t(objects.rooms->sizeMeasure())]);
    objects.rooms->totalsArrived();
    // The room trace's word that the totals are in (a test hook).
    if (std::getenv("KELVANE_TRACE_ROOM")) {
        std::printf("scan: totals\n");
        std::fflush(stdout);
    }
}

void useSizeMeasure(AppObjects& objects, SizeMeasure measure) {
    objects.rooms->setSizeMeasure(measure);
    if (objects.totalsTaken) objects.scene->setSizeScaleAnchor(objects.sizeScaleAnchors[size_t(measure)]);
}

void destroyAppObjects(AppObjects& objects) {
    if (objects.scene) objects.scene->setLabelFont(nullptr);
    // The workers end after the folder each is reading; the reader stops
    // asking the index before it goes.
    if (objects.reader) objects.reader->setListingSource(nullptr);
    if (objects.index && objects.search && objects.scene && objects.root) connectIndex(objects, nullptr);
    objects.scan.reset();
    objects.loader.reset();
    objects.font.reset();
    objects.reader.reset();
}

void startBackgroundScan(AppObjects& objects, int threads) {
    if (objects.scan || objects.savedScan || !objects.root || !objects.reader) return;
    const std::string rootPath = objects.root->path();
    if (!rootPath.empty() && rootPath.back() != '/') return;
    try {
        ScanRules rules;
        rules.oneFileSystem = objects.oneFileSystem;
        objects.scan = std::make_unique<TreeScan>(rootPath, rules);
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
        return;
    }
    // Search and the size mode's totals now come from the whole tree.
    if (objects.search && objects.scene) connectIndex(objects, index);
}

Room* buildRootRoom(const std::string& rootPath, DirectoryReader& reader, RoomTree& rooms) {
    const Vector3 boundsMin(-1.0f, -1.0f, -1.0f);
    const Vector3 boundsMax(1.0f, 1.0f, 1.0f);
    try {
        // Lists the root folder; a folder that cannot be listed gives an empty room.
        return rooms.registerRoom(std::make_unique<Room>(rootPath, reader, boundsMin, boundsMax));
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
    if (objects.rootPath.empty()) objects.rootPath = rootFolder("");
    const std::string rootPath = objects.rootPath;
    objects.reader.reset(new DirectoryReader(rootPath));
    objects.reader->setOneFileSystem(objects.oneFileSystem);
    if (objects.savedScan) {
        // Every room is listed from the saved scan; the disk is never read.
        const TreeIndex* index = objects.savedScan;
        objects.reader->setListingSource(
            [index](const std::string& relative, DirEntryArray& files, DirEntryArray& folders) {
                const uint32_t folder = index->folderAt(relative);
                return folder != TreeIndex::kNoFolder && index->listing(folder, files, folders);
            });
        objects.reader->setSourceOnly(true);
    }
    // A quit is seen inside a folder of a million entries too, not only
    // between two rooms' folders.
    objects.reader->setStopCheck([&objects] { return objects.quitPoller.quitRequested(); });
    const std::string fontPath = dataFilePath("Font.txt");
    objects.font.reset(new BitmapFont(objects.gl, fontPath.c_str()));
    if (!objects.font->problem().empty())
        reportDataFile("font", fontPath, objects.font->problem() + "; the overlay stays empty");
    // A damaged copy found first (in the working folder) wins over a good
    // installed one: said, so the gaps in the overlay have a reason.
    if (!objects.font->damage().empty())
        reportDataFile("font", fontPath, "damaged: " + objects.font->damage() + "; the overlay shows gaps");

    objects.camera.reset(new (std::nothrow) Camera(nullptr, nullptr));
    if (!objects.camera) {
        destroyAppObjects(objects);
        return false;
    }

    objects.loader.reset(new TgaLoader(objects.gl, 128, 128, 3));
    glGenTextures(2, objects.textures);
    if (!loadTexture(*objects.loader, "Texture4.TGA", objects.textures[0]) ||
        !loadTexture(*objects.loader, "FTexture.TGA", objects.textures[1])) {
        destroyAppObjects(objects);
        return false;
    }

    SurfaceStyle roomStyle;
    roomStyle.displayList = buildPanelList();
    roomStyle.texture = objects.textures[0];
    roomStyle.colourIndex = kRoomColour;
    SurfaceStyle blockStyle;
    blockStyle.displayList = buildBlockList();
    blockStyle.texture = objects.textures[1];
    blockStyle.colourIndex = kBlockColour;

    objects.rooms.reset(new (std::nothrow) RoomTree());
    // Once a quit is asked for, no more folders are listed.
    if (objects.rooms) objects.rooms->setStopCheck([&objects] { return objects.quitPoller.quitRequested(); });
    if (objects.rooms)
        objects.scene.reset(new (std::nothrow) Scene(objects.gl, *objects.rooms, kSceneColours, kSceneColourCount,
                                                     roomStyle, blockStyle));
    if (!objects.scene) {
        destroyAppObjects(objects);
        return false;
    }

    objects.root = buildRootRoom(rootPath, *objects.reader, *objects.rooms);
    if (!objects.root) {
        destroyAppObjects(objects);
        return false;
    }
    objects.rooms->setStartRoom(objects.root);
    // The first window's view, as setFixedGlState loads it.
    objects.scene->setWindowView(WindowView::forWindow(kWindowWidth, kWindowHeight));
    objects.scene->setLabelFont(objects.font.get());
    objects.search = std::make_unique<FolderSearch>(builtRoomsSource(objects), builtRoomsGeneration(objects));
    objects.actions = std::make_unique<ItemActions>(std::make_unique<GioDesktop>());
    // Search, totals and the size layout have the whole saved tree at once.
    if (objects.savedScan) connectIndex(objects, objects.savedScan);
    return true;
}

}  // namespace
