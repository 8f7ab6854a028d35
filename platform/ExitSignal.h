#pragma once
// SIGINT, SIGTERM and SIGHUP as the window's exit command. The handler only sets a flag and writes a
// byte to a pipe; the dialog loop polls the pipe and acts on the flag on its own thread.

// Installs the handlers (once per process); false when the pipe or a handler failed.
bool installExitSignals();
// Restores the default actions; the pipe stays open for the life of the process.
void removeExitSignals();
// The pipe end to poll for readability; -1 before installExitSignals.
int exitSignalFd();
// Whether an exit was asked since the last call; drains the pipe.
bool takeExitRequest();
