#pragma once
// The "Record" button of a server without a keyboard: SIGUSR1 presses it once. The handler only
// counts the press; the simulation takes it on its own thread.

namespace inputinterface
{
// Installs the SIGUSR1 handler; false when it could not be set.
bool installRecordSignal();
// One press (safe inside a signal handler).
void pressRecordButton();
// True once for each press since the last call.
bool takeRecordPress();
} // namespace inputinterface
