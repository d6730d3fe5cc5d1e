// Portal: its path and its visibility test.
#include "world/Portal.h"

#include <string>

#include "geometry/Frustum.h"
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
size_t Portal::index() const { return parent_ ? size_t(this - parent_->portals().data()) : 0; }

std::string Portal::path() const {
    if (!parent_) return std::string(ownPath_.get());
    return parent_->childPath(index());
}

bool Portal::isVisible(const Frustum& frustum) const {
    const float z = nearCorner_.z;
    return frustum.quadVisible(nearCorner_, farCorner_, Vector3(nearCorner_.x, farCorner_.y, z),
                               Vector3(farCorner_.x, nearCorner_.y, z));
}
