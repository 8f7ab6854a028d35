// The placeholders are header-only until each is built for real.
#include "ai/aircraft/pilot/PendingTasks.h"
