#pragma once
// The application object: runs the main window until it ends.
#include "platform/WinTypes.h"

class CKalvexApp
{
public:
  // Runs the main window modally; returns FALSE so that the program ends with it.
  BOOL InitInstance();
  // The program's exit status: the main window's result (EKalvexExit).
  int ExitInstance() const { return m_iExitCode; }

private:
  int m_iExitCode = 0;
};

extern CKalvexApp theApp;
