// QuitRequest: the process-wide "quit requested" flag. SIGINT, SIGTERM and
// SIGHUP (the terminal went away) set it from their handler, and the window layer sets it when the window is
// closed; plain code (the frame loop, through a QuitPoller the room
// building and folder reads) reads it without knowing about either. It is
// the one process-wide object of the program (see QuitRequest.cpp).
#pragma once

// Installs the SIGINT, SIGTERM and SIGHUP handlers that set the flag,
// except for a signal the process was started with ignored (`nohup`).
// Called before the window layer starts, which then leaves those signals
// to us.
void installQuitSignalHandlers();
// The signal that set the flag last, or 0 when none did (a window close).
int quitSignal();

void requestQuit();
// Clears the flag (a new run, or a test's clean-up).
void clearQuitRequest();

// The flag alone, never polling: safe anywhere, cheap (QuitPoller adds the
// poll of the window system's events).
bool quitFlagSet();
