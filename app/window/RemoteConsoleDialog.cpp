/*
 * Builds the remote console settings dialog in code and ties its controls to member variables
 * through the data exchange. The enable box governs the four text fields, both when the dialog
 * opens and at each click on the box.
 */
#include "app/window/RemoteConsoleDialog.h"

#include "platform/DataExchange.h"
#include "platform/MessageBox.h"

CRemoteConsoleDialog::CRemoteConsoleDialog() : CDialog(IDD_REMOTE_CONSOLE)
{
  setWindowText("Remote console settings");
  createItem<CEdit>(IDC_RCON_LOGIN);
  createItem<CEdit>(IDC_RCON_PASSWORD);
  createItem<CEdit>(IDC_RCON_ADDRESS);
  createItem<CEdit>(IDC_RCON_PORT);
  createItem<CButton>(IDC_RCON_ENABLE, BS_AUTOCHECKBOX).setText("Enable remote console");
  createItem<CButton>(IDOK).setText("OK");
  createItem<CButton>(IDCANCEL).setText("Cancel");
}

BOOL CRemoteConsoleDialog::OnInitDialog()
{
  CDialog::OnInitDialog();
  // Comes after the base initialisation, so the fields follow the check box as it stands then.
  OnEnableClicked();
  return TRUE;
}

void CRemoteConsoleDialog::DoDataExchange(CDataExchange& dx)
{
  DDX_Text(dx, IDC_RCON_LOGIN, m_sLogin);
  DDX_Text(dx, IDC_RCON_PASSWORD, m_sPassword);
  DDX_Text(dx, IDC_RCON_ADDRESS, m_sAddress);
  DDX_Text(dx, IDC_RCON_PORT, m_iPort);
  DDX_Check(dx, IDC_RCON_ENABLE, m_bEnable);
}

bool CRemoteConsoleDialog::OnCommand(UINT id)
{
  if (id != IDC_RCON_ENABLE)
    return CDialog::OnCommand(id);
  OnEnableClicked();
  return true;
}

void CRemoteConsoleDialog::OnEnableClicked()
{
  // The box itself is not in the list below, so it can be ticked again after the fields are
  // disabled.
  bool enable = getItem<CButton>(IDC_RCON_ENABLE)->getCheck() == BST_CHECKED;
  for (int id : {IDC_RCON_ADDRESS, IDC_RCON_PORT, IDC_RCON_LOGIN, IDC_RCON_PASSWORD})
    getDlgItem(id)->enable(enable);
}
