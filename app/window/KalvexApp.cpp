#include "app/window/KalvexApp.h"

#include "app/window/KalvexDlg.h"
#include "interfaces/common/PackageManager.h"

CKalvexApp theApp;

BOOL CKalvexApp::InitInstance()
{
  // Sockets need no start-up on this system, so there is no failure to report here.
  PACKMAN->setAloneFirst(false);
  CKalvexDlg dialog;
  m_iExitCode = dialog.doModal();
  return FALSE;
}
