// RoomGlTest: the fixture of the room drawing tests: a hidden GL context, a
// temporary tree with one reader, the camera's eye-space frustum, and a root
// room over the tree on demand. Puts back the GL state it changes.
#pragma once

#include <GL/gl.h>

#include <memory>

#include "folders/DirectoryReader.h"
#include "geometry/Frustum.h"
#include "render/Scene.h"
#include "render/SceneColours.h"
#include "support/GlContext.h"
#include "support/TempTree.h"
#include "world/Room.h"

// The viewer's own colour table: room surfaces, file blocks, overlay text.
inline const float* const kRoomTestColours = kSceneColours;

class RoomGlTest : public GlTest {
protected:
    void TearDown() override { glDisable(GL_DEPTH_TEST); }

    // A root room over the temporary tree, owned and registered by the scene.
    Room* makeRoot(Scene& s) {
        return s.rooms().registerRoom(
            std::make_unique<Room>(tree.root(), reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    }

    TempTree tree;
    DirectoryReader reader;
    const Frustum eyeFrustum{-1, 1, -1, 1, 1, 100};  // as the camera builds it
};
