#pragma once
// The about box of the system menu. Nobody watches a headless server: the box writes its text to
// standard output and closes with OK at once, as a message box answers at once.
#include "platform/Dialog.h"

constexpr UINT IDD_ABOUTBOX = 100;

class CAboutDlg : public CDialog
{
public:
  CAboutDlg();

protected:
  BOOL OnInitDialog() override;
};
