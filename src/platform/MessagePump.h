// MessagePump: per-frame event draining and the millisecond frame clock.
#pragma once

#include <cstdint>

#include "platform/GlWindow.h"
#include "platform/InputEvent.h"
#include "platform/PlatformEvents.h"

// Drains the queue: keyboard and mouse events go to `events` translated, in
// order; a resize updates the window's recorded size, then is reported too;
// every event handled counts in window.eventsPumped().
// 0: keep running; 2: a quit request from outside the window or a close
// of the window was taken (or the quit flag is set). Never waits, and never
// ends the process: the caller ends its loop and tears down in order.
int pumpMessages(GlWindow& window, PlatformEvents& events);

// Blocks until an event waits in the queue or timeoutMs have passed (from
// 0); true when an event waits (it stays queued for the next pump). An idle
// frame loop rests here instead of drawing the same picture again.
bool waitForEvents(int timeoutMs);

// The quit poller: fetches the window system's events into the queue
// without handling them, and sets the quit flag when a quit request or a
// close of the window is among them. Lets a long frame notice a close.
void pollQuitEvents();

// Copies the key presses, releases and typed text that wait in the queue
// (as the last fetch left it: call after pollQuitEvents), translated and
// in order, up to `capacity` of them, without taking them; the count.
// Lets a long frame see a quit key before the next pump hands it out.
int peekQueuedKeys(InputEvent* out, int capacity);

// Milliseconds, unsigned 32-bit, wrapping after 2^32 ms.
uint32_t timeGetTime();
