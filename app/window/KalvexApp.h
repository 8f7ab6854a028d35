#pragma once
// The application object: runs the main window until it ends.
#include "platform/WinTypes.h"

class CKalvexApp
{
public:
  // Runs the main window modally; returns FALSE so that the program ends with it.
  BOOL InitInstance();
};

extern CKalvexApp theApp;
