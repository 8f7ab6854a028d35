/*
 * Builds the about box with the version text and an OK button, then prints that text and ends the
 * dialog while it is still initialising.
 */
#include "app/window/AboutDlg.h"

#include "app/window/CommandLine.h"
#include "platform/MessageBox.h"

#include <cstdio>

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX)
{
  setWindowText("About Kalvex");
  createItem<CStatic>(-1).setText(versionText());
  createItem<CButton>(IDOK).setText("OK");
}

BOOL CAboutDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  std::printf("%s\n", versionText().c_str());
  std::fflush(stdout);
  endDialog(IDOK);
  return TRUE;
}
