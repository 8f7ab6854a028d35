#pragma once
// The remote-console settings of an SDS: login, password, address, port and the enable box.
#include "platform/Dialog.h"

#include <string>

enum ERemoteConsoleDialogId : int
{
  IDD_REMOTE_CONSOLE = 134,
  IDC_RCON_LOGIN = 1073,
  IDC_RCON_PASSWORD = 1074,
  IDC_RCON_ADDRESS = 1075,
  IDC_RCON_PORT = 1076,
  IDC_RCON_ENABLE = 1572,
};

class CRemoteConsoleDialog : public CDialog
{
public:
  // Empty texts, port 8991, not enabled.
  CRemoteConsoleDialog();
  // The four fields follow the enable box; their texts stay.
  void OnEnableClicked();

  std::string m_sLogin;
  std::string m_sPassword;
  std::string m_sAddress;
  int m_iPort = 8991;
  bool m_bEnable = false;

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  bool OnCommand(UINT id) override;
};
