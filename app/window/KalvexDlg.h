#pragma once
// The main window: log view, server state texts, player list and the File menu. It owns the
// controller of the open SDS and reads the controller's out-queue on timer 1.
#include "app/controller/Dedicated.h"
#include "app/settings/NetworkDefaults.h"
#include "app/settings/StockMission.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDedicated;
class CFGREADER;
class CGraphWnd;
struct SPowerGuid;
struct SPowerPolicy;
struct SStructMessage;

namespace NetConsoleSpace
{
class CRemoteConsoleHost;
class CRemoteConsole;
} // namespace NetConsoleSpace

// Control, menu and command ids of the window.
enum EKalvexDlgId : UINT
{
  IDD_KALVEX_DIALOG = 102,
  IDR_MAINMENU = 129,
  IDC_SDS_FILE = 1000,
  IDC_MODE = 1001,
  IDC_LOG = 1002,
  IDC_STATE = 1003,
  IDC_PLAYER_LIST = 1004,
  IDC_SKIP_MISSION = 1006,
  IDC_SPS = 1007,
  IDC_MISSION = 1008,
  IDC_KICK = 1009,
  IDC_BAN = 1010,
  IDC_TICK_DELAY = 1011,
  IDC_GRAPH_PLACE = 1012,
  ID_FILE_OPEN = 32771,
  ID_FILE_CLOSE = 32772,
  ID_FILE_EXIT = 32773,
  ID_MANAGE_SDS = 32774,
  IDM_ABOUTBOX = 16,
  TIMER_SERVER = 1,
  TIMER_CONSOLE = 2,
};

// The headless size of control 1012, where the timing graph lies: 500 samples.
constexpr int GRAPH_WIDTH = 510;
constexpr int GRAPH_HEIGHT = 100;
// The graph's picture, renewed at each repaint beside the per-start log.
constexpr const char* GRAPH_FILE = "Kalvex_timing.png";

// Loads startup.cfg from the game root's data folder; the warning when it is missing, else empty.
std::string loadStartupFile();
// The stock mission list of the game root's data folder.
void loadGameStockMissions(TStockMissionMap& missions);

// Player records as the controller sends them: 280 bytes each, no header.
constexpr std::size_t PLAYER_RECORD_SIZE = 280;

// Keeps the power scheme with the smallest key 4 x AC throttle policy + DC throttle policy
// (the first one among equal keys); context is an SPowerSchemeChoice.
struct SPowerSchemeChoice
{
  UINT m_uIndex = 0;
  bool m_bFound = false;
  int m_iMinimum = 100000;
};
BOOL choosePowerSchemeCallback(UINT index, const SPowerPolicy& policy, void* context);

// Exit statuses of the program (the dialog's result).
enum EKalvexExit : int
{
  EXIT_STOPPED = 0,       // an orderly stop
  EXIT_START_FAILED = 1,  // the SDS of the command line could not be read or its server not started
  EXIT_BAD_COMMAND = 2,   // a command line the server cannot take
};

class CKalvexDlg : public CDialog
{
public:
  // Opens the per-start log, loads startup.cfg, the stock missions and the network defaults,
  // and switches the power scheme.
  CKalvexDlg();
  // Closes the log, restores the power scheme.
  ~CKalvexDlg() override;

  // Opens a server from an SDS file; nothing when the path is empty. A failure is logged as
  // "!!! ERROR: could not open SDS '<path>': <reason>" and that line is returned; empty: no failure.
  std::string openSDS(const std::string& path);
  // The controller of a game mode (0 cooperative, 1 dogfight); null, after telling why, when
  // there is none.
  CDedicated* createController(int mode);
  // Makes controller (built for the SDS of reader) the window's controller: init, timer 1.
  void attachController(CDedicated* controller, const CFGREADER* reader);
  // Stops and deletes the controller; always true.
  bool closeSDS();
  void updateControls();
  // Refreshes the player list from count records of PLAYER_RECORD_SIZE bytes.
  void updatePlayerList(const std::uint8_t* records, std::uint16_t count);
  // One log line: to the log file (UTC time of day), then to the log view.
  void appendLog(const std::string& text);
  // Takes every record of the controller's out-queue.
  void pumpServerMessages();
  void processServerMessage(const SStructMessage& message);
  // Starts (or keeps, or restarts) the remote console from the SDS keys, else startup.cfg.
  void startRemoteConsoleFromSDS(const CFGREADER* reader);
  // Takes every record of the remote console's out-queue.
  void pumpConsoleMessages();
  void processConsoleMessage(const SStructMessage& message);
  NetConsoleSpace::CRemoteConsole* getConsole() const;

  void OnFileOpen();
  void OnFileClose();
  // Runs the settings dialog; reopens the server from the file it wrote when it asks to.
  void OnManageSds();
  // Commands 16 to 31 show the about box.
  void OnSysCommand(UINT id);
  void OnSkipMission();
  void OnKick();
  void OnBan();
  void OnPlayerListItemChanged();
  void OnCancel() override;

  CDedicated* getController() const { return m_pController; }
  const TStockMissionMap& getStockMissions() const { return m_StockMissions; }
  const SNetworkDefaults& getNetworkDefaults() const { return m_NetworkDefaults; }
  const std::string& getLogFileName() const { return m_sLogFileName; }
  bool hasLogFile() const { return m_pLogFile != nullptr; }
  const std::string& getSDSPath() const { return m_sSDSPath; }
  // The timing graph; null before OnInitDialog and after OnDestroy.
  CGraphWnd* getGraph() const { return m_pGraph.get(); }

  CEdit m_SDSFile{IDC_SDS_FILE};
  CStatic m_Mode{IDC_MODE};
  CRichEditCtrl m_Log{IDC_LOG};
  CStatic m_State{IDC_STATE};
  CListCtrl m_PlayerList{IDC_PLAYER_LIST};
  CButton m_SkipMission{IDC_SKIP_MISSION};
  CStatic m_SPS{IDC_SPS};
  CEdit m_Mission{IDC_MISSION};
  CButton m_Kick{IDC_KICK};
  CButton m_Ban{IDC_BAN};
  CStatic m_TickDelay{IDC_TICK_DELAY};
  CStatic m_GraphPlace{IDC_GRAPH_PLACE};

protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnTimer(UINT id) override;
  bool OnCommand(UINT id) override;
  void OnDestroy() override;

private:
  void openLogFile();
  void createGraph();
  // Paints the graph when a sample made it invalid; a failed write is logged once.
  void repaintGraph();
  void loadStartupSettings();
  std::string sdsFailure(const std::string& path, const std::string& reason);
  // Start without an SDS: fine while a remote console can open one, else the failure line.
  std::string waitForConsoleOpen();
  void writeLogFile(const std::string& text);
  // A message box's line, from any thread.
  void logBoxLine(const std::string& line);
  void setBoxRoute(CAsyncMessageQueue* queue);
  void loadStockMissions();
  void switchPowerScheme();
  void restorePowerScheme();
  void loadStopWords();
  void buildMenu();
  void postToController(std::int32_t id, const void* payload, std::uint32_t length);
  void kickOrBan(std::int32_t id, const char* refusal);
  void postToConsole(std::int32_t id, const void* payload, std::uint32_t length);
  void postSdsStateToConsole(std::uint16_t state);
  void forwardCidToController(std::int32_t id, const SStructMessage& message);
  void openSDSFromConsole(const SStructMessage& message);

  UINT m_uSavedPowerScheme = 0;
  SPowerGuid* m_pSavedPowerGuid = nullptr;
  int m_iMode = 0;
  std::mutex m_LogLock; // box texts reach the log file from any thread
  std::FILE* m_pLogFile = nullptr;
  std::string m_sLogFileName;
  std::unique_ptr<CGraphWnd> m_pGraph;
  std::string m_sGraphError;
  std::string m_sSDSPath;
  std::vector<std::u16string> m_StopWords;
  TStockMissionMap m_StockMissions;
  SNetworkDefaults m_NetworkDefaults;
  CDedicated* m_pController = nullptr;
  // While a server is open its box lines join the controller's out-queue, so that they reach
  // the log in the order they happened among the controller's lines.
  std::mutex m_BoxRouteLock;
  CAsyncMessageQueue* m_pBoxRoute = nullptr;
  std::unique_ptr<NetConsoleSpace::CRemoteConsoleHost> m_pConsoleHost;
  std::string m_sStateText;
  std::string m_sMissionText;
  bool m_bClosing = false;
};
