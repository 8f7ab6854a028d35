/*
 * Hands the arguments to the platform layer, prints a banner and returns 0.
 */
#include "app/KalvexMain.h"

#include "platform/Process.h"

#include <cstdio>

int kalvexMain(int argc, char** argv)
{
  SetCommandLineArgs(argc, argv);
  IgnoreBrokenPipes();
  std::printf("Kalvex dedicated server\n");
  return 0;
}
