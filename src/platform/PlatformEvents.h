// PlatformEvents: what the message pump reports, one call per event, to the
// layer that keeps the keys and the mouse. The platform layer knows nothing
// of that layer: it only translates and reports, so nothing here includes
// from above.
#pragma once

#include "platform/InputEvent.h"

class PlatformEvents {
public:
    // A keyboard or mouse event, translated, in the order it came.
    virtual void inputEvent(const InputEvent& event) = 0;
    // The window's client area has a new size (already recorded in the
    // GlWindow when this is called).
    virtual void windowResized(int width, int height) = 0;

protected:
    PlatformEvents() = default;
    PlatformEvents(const PlatformEvents&) = default;
    PlatformEvents& operator=(const PlatformEvents&) = default;
    ~PlatformEvents() = default;
};
