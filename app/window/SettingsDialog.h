#pragma once
// The editor of server description files (File > Manage SDS): loads an SDS into its controls and
// writes it back in the SDS format. Its members are an SDS record plus the dialog's own boxes; the
// difficulty switches and the remote-console settings live in the two member dialogs.
#include "app/settings/NetworkDefaults.h"
#include "app/settings/SdsFile.h"
#include "app/settings/StockMission.h"
#include "app/window/AdvancedSettingsDlg.h"
#include "app/window/RemoteConsoleDialog.h"
#include "platform/Dialog.h"

#include <string>
#include <variant>
#include <vector>

enum ESettingsDialogId : int
{
  IDD_SETTINGS = 130,
  IDC_SERVER_DESC = 1014,
  IDC_SERVER_NAME = 1016,
  IDC_RANKED = 1017,
  IDC_LOGIN = 1018,
  IDC_PASSWORD = 1019,
  IDC_PROTECTION = 1020,
  IDC_MAX_CLIENTS = 1021,
  IDC_MAX_CLIENT_PING = 1022,
  IDC_EXTERNAL = 1023,
  IDC_SHUTDOWN_LOADS = 1024,
  IDC_RANDOM_ROTATION = 1025,
  IDC_ROTATION = 1026,
  IDC_PRESET = 1027,
  IDC_DIFFICULTY = 1028,
  IDC_LOAD = 1029,
  IDC_ADD_MISSION = 1030,
  IDC_DELETE_MISSION = 1031,
  IDC_KILL_NOTIFICATION = 1032,
  IDC_FRIENDLY_FIRE_RETURN = 1033,
  IDC_FINISH_IF_LANDED = 1034,
  IDC_LOCK_PAYLOADS = 1035,
  IDC_LOCK_SKINS = 1036,
  IDC_LOCK_FUEL_LOADS = 1037,
  IDC_LOCK_WEAPON_MODS = 1038,
  IDC_COALITION_BALANCER = 1039,
  IDC_PENALTY_TIMEOUT = 1040,
  IDC_RESPAWN_TIMEOUT = 1041,
  IDC_COALITION_CHANGE_TIMEOUT = 1042,
  IDC_FINISH_MISSION_TIMEOUT = 1043,
  IDC_IDLE_KICK_TIMEOUT = 1044,
  IDC_TEAM_POINTS = 1045,
  IDC_ROUND_TIME = 1046,
  IDC_ROUND_UNLIMITED = 1070,
  IDC_PING_UNLIMITED = 1071,
  IDC_SHUTDOWN_UNLIMITED = 1072,
  IDC_COOPERATIVE = 1078,
  IDC_DOGFIGHT = 1079,
  IDC_BAN_TIMEOUT = 1080,
  IDC_LOBBY_TIMER = 1081,
  IDC_COOP_QUORUM = 1082,
  IDC_ALLOW_MARSHALS = 1084,
  IDC_USE_MARSHALS_RESTRICTION = 1085,
  IDC_ALLOWED_MARSHALS = 1086,
  IDC_LOCK_TANK_AIM = 1087,
  IDC_VOICE_SERVER = 1090,
  IDC_RELOAD_NOW = 1548,
  IDC_SERVER_IP = 1553,
  IDC_MISSION_END_TIMEOUT = 1554,
  IDC_ALLOW_MOUSE_JOY = 1573,
  IDC_REMOTE_CONSOLE = 1574,
  IDC_IDLE_UNLIMITED = 1576,
  IDC_STOCK_MISSIONS = 1652,
  IDC_LOCK_INJECTORS = 1773,
  IDC_TACVIEW = 1775,
  IDC_DOWNLOAD_LIMIT = 1001,
  IDC_UPLOAD_LIMIT = 1002,
  IDC_DOWNLOADER_PORT = 1003,
  IDC_TCP_PORT = 1004,
  IDC_UDP_PORT = 1005,
};

class CSettingsDialog : public CDialog
{
public:
  CSettingsDialog(const TStockMissionMap* stock, const SNetworkDefaults* defaults);

  // Fills the members from the file; a file that cannot be read gives every field its default.
  void loadSDS(const std::string& path);
  // Writes the members to the SDS path; false, after "Failed to open sds file", when it cannot.
  bool writeSDS();
  // The index of the preset box's text among "custom", "normal", "expert", or -1.
  int getPresetIndex() const;
  void applyPreset(int index);

  void OnPresetChanged();
  void OnLoad();
  void OnSaveAndClose();
  void OnAddMission();
  void OnDeleteMission();
  void OnStockMissions();
  void OnRankedClicked();
  void OnCooperativeClicked();
  void OnDogfightClicked();
  void OnPingUnlimitedClicked();
  void OnShutdownUnlimitedClicked();
  void OnIdleUnlimitedClicked();
  void OnRoundUnlimitedClicked();
  void OnRemoteConsole();
  void OnDifficultySettings();

  const std::string& getSDSPath() const { return m_sSDSPath; }
  bool getReloadNow() const { return m_bReloadNow; }
  // Whether Save and Close wrote the file.
  bool hasWrittenFile() const { return m_bWritten; }
  std::vector<std::string> getRotation() const;

  CAdvancedSettingsDlg m_Difficulty;
  CRemoteConsoleDialog m_RemoteConsole;
  // The fields of the SDS this dialog edits itself (switches, remote console and rotation are
  // elsewhere); the Unlimited boxes stand for -1 in their fields.
  SSdsDescription m_Values;
  std::string m_sPresetText = "normal";
  bool m_bCooperative = false;
  bool m_bPingUnlimited = true;
  bool m_bShutdownUnlimited = true;
  bool m_bIdleUnlimited = false;
  bool m_bRoundUnlimited = false;
  bool m_bReloadNow = false;

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  bool OnCommand(UINT id) override;

private:
  struct SField
  {
    int m_iId;
    std::variant<std::string*, int*, bool*> m_Value;
  };
  std::vector<SField> fields();
  bool isStock(const std::string& text) const;
  // Box set: the edit is disabled; clear: enabled, and a negative number in it becomes fallback.
  void followUnlimited(int box, int edit, int fallback);
  // The file's record as this dialog would write it now.
  SSdsDescription collect();

  const TStockMissionMap* m_pStockMissions;
  SNetworkDefaults m_NetworkDefaults;
  std::string m_sSDSPath;
  bool m_bWritten = false;
  CListBox& m_Rotation;
};
