// Kelvane's entry point. Every way of quitting returns here: the frame loop
// has ended and the application's objects are gone (the scan's workers
// joined), and the window goes last.
#include "app/AddressSpace.h"
#include "app/Application.h"
#include "platform/GlWindow.h"

int main(int argc, char** argv) {
    oneMallocArenaUnderAddressLimit();
    GlWindow window;
    const int code = runKelvane(argc, argv, window);
    window.destroy();
    return code;
}
