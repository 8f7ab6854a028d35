/*
 * Parses the command line and first settles the runs that need no server: a bad line, help or
 * version text, and the SDS rewrite all return before signal handling is set up. Otherwise the
 * signal setup comes before InitInstance, and ExitInstance supplies the exit status.
 */
#include "app/window/KalvexMain.h"

#include "app/window/CommandLine.h"
#include "app/window/KalvexApp.h"
#include "app/window/KalvexDlg.h"
#include "app/window/ManageSds.h"
#include "interfaces/input/RecordKey.h"
#include "platform/ExitSignal.h"
#include "platform/Process.h"

#include <cstdio>

int kalvexMain(int argc, char** argv)
{
  SetCommandLineArgs(argc, argv);
  SCommandLine line = parseCommandLine(GetCommandLineArgs());
  std::string program = argc > 0 && argv[0] ? argv[0] : "kalvex";
  if (!line.m_sError.empty())
  {
    std::fprintf(stderr, "%s: %s\n%s", program.c_str(), line.m_sError.c_str(), commandLineUsage(program).c_str());
    return EXIT_BAD_COMMAND;
  }
  if (line.m_bHelp || line.m_bVersion)
  {
    // The temporary string lives until the full expression ends, so its c_str() stays valid during
    // fputs.
    std::fputs((line.m_bHelp ? commandLineUsage(program) : versionText() + "\n").c_str(), stdout);
    return EXIT_STOPPED;
  }
  if (!line.m_sManageSdsPath.empty())
    return manageSds(line.m_sManageSdsPath);
  IgnoreBrokenPipes();
  if (!installExitSignals())
    std::fprintf(stderr, "!!! ERROR: SIGINT, SIGTERM and SIGHUP cannot be caught, they end the server without closing it.\n");
  if (!inputinterface::installRecordSignal())
    std::fprintf(stderr, "!!! ERROR: SIGUSR1 cannot be caught, the Record key is not available.\n");
  theApp.InitInstance();
  return theApp.ExitInstance();
}
