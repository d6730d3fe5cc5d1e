// The input layer's side of the pump: it takes the events the platform
// reports and keeps them in the InputState it is handed.
#include "input/InputPump.h"

#include "input/InputDevices.h"
#include "platform/GlWindow.h"
#include "platform/MessagePump.h"
#include "platform/PlatformEvents.h"

namespace {

// Hands each reported event to the one InputState, for one pump.
class InputSink final : public PlatformEvents {
public:
    explicit InputSink(InputState& input) : input_(input) {}

    void inputEvent(const InputEvent& event) override { handleInputEvent(input_, event); }

    // Mouse look measures the cursor from the window's centre: its
    // recentring point moves there too, or the old centre would read as a
    // motion every frame.
    void windowResized(int /*width*/, int /*height*/) override {
        if (input_.recentreX != -1) setRecentre(input_, 0, 0);
    }

private:
    InputState& input_;
};

}  // namespace

int pumpInput(InputState& input) {
    InputSink sink(input);
    if (!input.window) return 0;
    const int result = pumpMessages(*input.window, sink);
    pollInput(input);
    if (input.recentreX != -1 && (input.cursorX != input.recentreX || input.cursorY != input.recentreY))
        input.window->warpCursor(input.recentreX - input.window->width() / 2,
                                 input.recentreY - input.window->height() / 2);
    return result;
}
