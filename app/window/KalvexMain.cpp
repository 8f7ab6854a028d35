#include "app/window/KalvexMain.h"

#include "app/window/KalvexApp.h"
#include "platform/ExitSignal.h"
#include "platform/Process.h"

#include <cstdio>

int kalvexMain(int argc, char** argv)
{
  SetCommandLineArgs(argc, argv);
  IgnoreBrokenPipes();
  if (!installExitSignals())
    std::fprintf(stderr, "!!! ERROR: SIGINT and SIGTERM cannot be caught, they end the server without closing it.\n");
  theApp.InitInstance();
  return 0;
}
