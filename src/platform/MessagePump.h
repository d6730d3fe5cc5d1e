// MessagePump: per-frame event draining, the cursor primitives and the
// millisecond frame clock.
#pragma once

#include <cstdint>

#include "platform/InputEvent.h"
#include "platform/PlatformEvents.h"

// Drains the queue: keyboard and mouse events go to `events` translated, in
// order; a resize updates platformState's size, then is reported too.
// 0: keep running; 2: a quit request from outside the window or a close
// of the window was taken (or the quit flag is set). Never waits, and never
// ends the process: the caller ends its loop and tears down in order.
int pumpMessages(PlatformEvents& events);

// Blocks until an event waits in the queue or timeoutMs have passed (from
// 0); true when an event waits (it stays queued for the next pump). An idle
// frame loop rests here instead of drawing the same picture again.
bool waitForEvents(int timeoutMs);

// Window-system events the pumps have handled since the start (input, the
// window's own, quit requests): a frame loop compares two readings to know
// whether anything came in between.
unsigned long eventsPumped();

// The quit poller: fetches the window system's events into the queue
// without handling them, and sets the quit flag when a quit request or a
// close of the window is among them. Lets a long frame notice a close.
void pollQuitEvents();

// Copies the key presses, releases and typed text that wait in the queue
// (as the last fetch left it: call after pollQuitEvents), translated and
// in order, up to `capacity` of them, without taking them; the count.
// Lets a long frame see a quit key before the next pump hands it out.
int peekQueuedKeys(InputEvent* out, int capacity);

// Asks for the window to close as its close box does: the next pump (or
// the quit poller during a long frame) reports it as a quit. Nothing
// without a window.
void postWindowClose();

// Puts the cursor at (dx, dy) from the window's centre; dx, dy are taken as
// signed 16-bit values.
void warpCursor(int dx, int dy);

// Display counter semantics: each hide lowers the counter, each show raises
// it, and the cursor is visible while the counter is not negative.
void showCursor(bool show);
int cursorDisplayCount();  // starts at 0 (visible)

// The cursor in window client pixels, from the system's cursor position and
// the window's (the screen origin without a window).
void readCursorPosition(int& x, int& y);

// Milliseconds, unsigned 32-bit, wrapping after 2^32 ms.
uint32_t timeGetTime();
