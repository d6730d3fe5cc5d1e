// QuitRequest: the process-wide "quit requested" flag. SIGINT, SIGTERM and
// SIGHUP (the terminal went away) set it from their handler, and the window layer sets it when the window is
// closed; plain code (the world's room building, the frame loop) reads it
// without knowing about either. Reading it may ask a registered poller
// (the window layer's event check) now and then, so that a close request
// is seen even while a long first frame keeps the event loop from running.
#pragma once

#include <functional>

// Installs the SIGINT, SIGTERM and SIGHUP handlers that set the flag.
// Called before the window layer starts, which then leaves those signals
// to us.
void installQuitSignalHandlers();
// The signal that set the flag last, or 0 when none did (a window close).
int quitSignal();

void requestQuit();
// Clears the flag (a new run, or a test's clean-up).
void clearQuitRequest();

// The flag; when it is clear and a poller is registered, the poller runs
// first if the last poll is at least the poll interval old.
bool quitRequested();
// The flag alone, never polling: safe anywhere, cheap.
bool quitFlagSet();

// The poller, or null for none. It calls requestQuit when it sees a quit.
// It runs on the thread that reads the flag through quitRequested (the
// frame's thread), with whatever state it captured.
void setQuitPoller(std::function<void()> poller);
// Milliseconds between polls (tests set 0 to poll on every read).
void setQuitPollInterval(unsigned milliseconds);
