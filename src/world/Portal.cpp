// Portal visibility, its stencil quad, and the lazy building of the room
// behind it.
#include "world/Portal.h"

#include <GL/gl.h>

#include <memory>
#include <new>
#include <string>

#include "geometry/Frustum.h"
#include "platform/QuitRequest.h"
#include "render/Scene.h"
#include "world/Room.h"

Portal::Portal(const Vector3& farCorner, const Vector3& nearCorner, const std::string& path, Room* childRoom)
    : farCorner_(farCorner),
      nearCorner_(nearCorner),
      childRoom_(childRoom),
      parent_(nullptr),
      ownPath_(new char[path.size() + 1]) {
    path.copy(ownPath_.get(), path.size());
    ownPath_[path.size()] = '\0';
}

Portal::Portal(const Vector3& farCorner, const Vector3& nearCorner, const Room& parent)
    : farCorner_(farCorner), nearCorner_(nearCorner), childRoom_(nullptr), parent_(&parent) {}

// The opening's index among its parent's: portals are never moved once the
// parent has laid them out, so its place in the parent's array tells it.
std::string Portal::path() const {
    if (!parent_) return std::string(ownPath_.get());
    return parent_->childPath(size_t(this - parent_->portals().data()));
}

bool Portal::isVisible(const Frustum& frustum) const {
    const float z = nearCorner_.z;
    return frustum.quadVisible(nearCorner_, farCorner_, Vector3(nearCorner_.x, farCorner_.y, z),
                               Vector3(farCorner_.x, nearCorner_.y, z));
}

void Portal::drawStencilQuad() const {
    const float z = nearCorner_.z;
    glBegin(GL_QUADS);
    glVertex3f(nearCorner_.x, nearCorner_.y, z);
    glVertex3f(nearCorner_.x, farCorner_.y, z);
    glVertex3f(farCorner_.x, farCorner_.y, z);
    glVertex3f(farCorner_.x, nearCorner_.y, z);
    glEnd();
}

void Portal::buildChildRoom(DirectoryReader& reader, Scene& scene) {
    // Once a quit is asked for, no more folders are listed: the frame ends
    // with the rooms it has, and the loop ends after it.
    if (quitRequested()) return;
    // Rooms are built inside a frame; a failed allocation must not escape the
    // frame loop, so the opening just stays empty until it is seen again.
    try {
        std::unique_ptr<Room> room =
            parent_ ? std::make_unique<Room>(*parent_, size_t(this - parent_->portals().data()), reader, nearCorner_,
                                             farCorner_, scene)
                    : std::make_unique<Room>(std::string(ownPath_.get()), reader, nearCorner_, farCorner_, scene);
        childRoom_ = scene.registerRoom(std::move(room));
    } catch (const std::bad_alloc&) {
        childRoom_ = nullptr;
    }
}

void Portal::drawThrough(const Frustum& frustum, Scene& scene, DirectoryReader& reader) {
    if (!childRoom_) buildChildRoom(reader, scene);
    if (childRoom_) childRoom_->draw(frustum, scene, reader);
}
