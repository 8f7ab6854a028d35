/*
 * Runs the server's main window without a screen: it opens a server from an SDS file, shows its
 * state and passes commands to it. openSDS checks the file, then creates and attaches a
 * controller; a 500 ms timer takes the controller's out-queue, and processServerMessage turns its
 * messages into log lines, player rows, graph samples or a close. Commands go the other way
 * through postToController. The window owns m_pController, which is null while no server is open.
 * Message boxes raised during a server's life use the same out-queue, so their lines reach the log
 * view through the timer.
 */
#include "app/window/KalvexDlg.h"

#include "app/window/AboutDlg.h"
#include "app/window/CommandLine.h"
#include "app/window/GraphWnd.h"
#include "app/window/SettingsDialog.h"
#include "app/controller/Dedicated.h"
#include "app/controller/CoopDedicated.h"
#include "app/console/RemoteConsole.h"
#include "app/console/RemoteConsoleHost.h"
#include "app/settings/ServerName.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/registry/CommonSettings.h"
#include "platform/MessageBox.h"
#include "platform/PowerScheme.h"
#include "platform/Process.h"
#include "platform/WinTime.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

namespace
{
const char* const STARTUP_FILE = "..\\..\\data\\startup.cfg";
const char* const NO_MODE = "Dedicated server mode implementation not found";
// The view holds about this many lines; the log file keeps them all.
constexpr int LOG_VIEW_LINES = 5000;
const char* const STOCK_MISSIONS_FILE = "Multiplayer\\ds_stock_missions.ini";
// The data folder of the game root, two levels above the program's folder.
const char* const DATA_FOLDER = "..\\..\\data\\";

std::int32_t readI32(const std::uint8_t* at)
{
  // Low byte first: 01 02 00 00 gives 513 and FF FF FF FF gives -1. The shifts are done unsigned,
  // so a high byte of 0x80 or more does not shift into a sign bit.
  return std::int32_t(std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
                      std::uint32_t(at[3]) << 24);
}

std::int16_t readI16(const std::uint8_t* at)
{
  return std::int16_t(std::uint16_t(at[0] | at[1] << 8));
}

// The fields of a player record the window shows.
struct SPlayerRow
{
  std::int32_t m_iCID = 0;
  std::int8_t m_iState = 0;
  std::int16_t m_iPing = 0;
  std::int16_t m_iBan = 0;
  std::string m_sName;
};

SPlayerRow readPlayer(const std::uint8_t* record)
{
  // Offsets in the record: CID at 0, state at 8, ping at 10, ban at 12, name at 63. The name ends
  // at its zero or after 128 bytes, so an unterminated one does not run on.
  SPlayerRow row;
  row.m_iCID = readI32(record);
  row.m_iState = std::int8_t(record[8]);
  row.m_iPing = readI16(record + 10);
  row.m_iBan = readI16(record + 12);
  const char* name = reinterpret_cast<const char*>(record + 63);
  row.m_sName.assign(name, strnlen(name, 128));
  return row;
}

// A text payload of the out-queue, cut at its zero or at its size.
std::string payloadText(const SStructMessage& message)
{
  if (!message.m_pData || message.m_iSize <= 0)
    return {};
  const char* text = reinterpret_cast<const char*>(message.m_pData);
  return std::string(text, strnlen(text, std::size_t(message.m_iSize)));
}

// Both streams reach the same terminal or file: the log view's echo already showed the line there.
bool stderrIsStdout()
{
  // Device and inode together identify an open file. If either stream cannot be examined the
  // answer is false, so a message may appear twice but is not lost.
  struct stat out = {}, err = {};
  return fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 && out.st_dev == err.st_dev &&
         out.st_ino == err.st_ino;
}

std::string formatFloat(float value)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%.1f", double(value));
  return text;
}

// Whole milliseconds of a timing value in seconds, int(v * 1000 + 0.5); a value that no 16-bit
// sample can hold (or no number at all) is held at the nearest end instead of overflowing.
int wholeMilliseconds(float seconds)
{
  // 0.0126 s becomes 13.1 and then 13; 40 s is held at 32767. The test for NaN comes before the
  // clamp because converting NaN to int is undefined.
  double ms = double(seconds) * 1000.0 + 0.5;
  if (std::isnan(ms))
    return 0;
  return int(std::clamp(ms, -32768.0, 32767.0));
}
} // namespace

// Returns a warning for the log, or an empty string when the settings were loaded or there is no
// settings object to load them into.
std::string loadStartupFile()
{
  if (!g_pCommonSettings || g_pCommonSettings->Load(STARTUP_FILE))
    return {};
  // Started from another folder, the server finds neither its settings nor its data.
  std::filesystem::path file = std::filesystem::absolute(ToNativePath(STARTUP_FILE)).lexically_normal();
  std::filesystem::path folder = file.parent_path();
  std::error_code error;
  if (std::filesystem::is_directory(folder, error))
    return "WARNING: no startup.cfg in " + folder.string() + ", every setting takes its default";
  return "WARNING: no data folder " + folder.string() +
         " (two levels above the current folder): no startup.cfg, stop words or stock missions";
}

// Tries the path from the current folder first and turns to the data folder only when that load
// fails.
void loadGameStockMissions(TStockMissionMap& missions)
{
  // The list belongs to the game root's data folder; the program runs two levels below it.
  if (!::loadStockMissions(STOCK_MISSIONS_FILE, missions))
    ::loadStockMissions((std::string(DATA_FOLDER) + STOCK_MISSIONS_FILE).c_str(), missions);
}

BOOL choosePowerSchemeCallback(UINT index, const SPowerPolicy& policy, void* context)
{
  auto* choice = static_cast<SPowerSchemeChoice*>(context);
  // The mains policy weighs four times as much as the battery one: AC 0 with DC 3 gives 3 and
  // beats AC 1 with DC 0, which gives 4. Among equal keys the first scheme stays, as the
  // comparison is strict.
  int key = 4 * policy.m_User.m_uThrottlePolicyAc + policy.m_User.m_uThrottlePolicyDc;
  if (key < choice->m_iMinimum)
  {
    choice->m_iMinimum = key;
    choice->m_uIndex = index;
    choice->m_bFound = true;
  }
  // TRUE keeps the enumeration going; every scheme must be seen to find the smallest key.
  return TRUE;
}

CKalvexDlg::CKalvexDlg()
  : CDialog(IDD_KALVEX_DIALOG)
{
  setWindowText("Varnak Dedicated Server");
  m_Log.setLineLimit(LOG_VIEW_LINES);
  m_SDSFile.setReadOnly(true);
  m_Mission.setReadOnly(true);
  m_SkipMission.setText("Skip mission");
  m_Kick.setText("Kick");
  m_Ban.setText("Ban");
  buildMenu();

  // The log file and the console host come before the startup settings, whose warning is written
  // through appendLog to both.
  openLogFile();
  m_pConsoleHost = std::make_unique<NetConsoleSpace::CRemoteConsoleHost>(
    [this](const std::string& line) { appendLog(line); });
  setMessageBoxLog([this](const std::string& line) { logBoxLine(line); });
  loadStartupSettings();
  loadStockMissions();
  m_NetworkDefaults = readNetworkDefaults();
  switchPowerScheme();
}

CKalvexDlg::~CKalvexDlg()
{
  // The box callback captures this window, so it is removed before the members it uses go away.
  setMessageBoxLog(nullptr);
  setBoxRoute(nullptr);
  {
    std::lock_guard lock(m_LogLock);
    if (m_pLogFile)
      std::fclose(m_pLogFile);
    // Null makes writeLogFile drop lines that still arrive, for instance while the console host
    // stops below.
    m_pLogFile = nullptr;
  }
  if (m_pConsoleHost)
    m_pConsoleHost->stop();
  restorePowerScheme();
  // A server still open here (one opened by a request after the shutdown) runs its thread:
  // stop it before its derived parts are destroyed.
  if (m_pController)
    m_pController->uninit();
  delete m_pController;
}

void CKalvexDlg::buildMenu()
{
  CMenu& file = getMenu().appendPopup("File");
  file.appendItem(ID_FILE_OPEN, "Open");
  file.appendItem(ID_FILE_CLOSE, "Close");
  file.appendItem(ID_MANAGE_SDS, "Manage SDS");
  file.appendSeparator();
  file.appendItem(ID_FILE_EXIT, "Exit");
}

void CKalvexDlg::openLogFile()
{
  SSystemTime now = GetLocalTime();
  char name[64];
  // Named by local time, as in Kalvex_03_07__14_05.log, whereas the times inside the file are UTC.
  std::snprintf(name, sizeof(name), "Kalvex_%.2i_%.2i__%.2i_%.2i.log", now.m_iMonth, now.m_iDay, now.m_iHour,
                now.m_iMinute);
  m_sLogFileName = name;
  // A second start in the same minute (a restart after a crash) appends: the first run's log stays.
  m_pLogFile = std::fopen(name, "ae");
  if (!m_pLogFile)
  {
    std::fprintf(stderr, "!!! ERROR: cannot open the log file %s/%s: %s; the log goes to standard output only\n",
                 GetCurrentFolder().c_str(), name, std::strerror(errno));
    return;
  }
  // A position above 0 means that the file already holds an earlier run; the heading separates the
  // two and gives the full UTC date, which the single lines lack.
  if (std::ftell(m_pLogFile) > 0)
  {
    SSystemTime utc = GetSystemTime();
    std::fprintf(m_pLogFile, "=====\t%.4i-%.2i-%.2i %.2i:%.2i:%.2i UTC, process %d\t=====\n", utc.m_iYear, utc.m_iMonth,
                 utc.m_iDay, utc.m_iHour, utc.m_iMinute, utc.m_iSecond, int(getpid()));
    std::fflush(m_pLogFile);
  }
}

void CKalvexDlg::loadStartupSettings()
{
  std::string warning = loadStartupFile();
  if (!warning.empty())
    appendLog(warning);
}

void CKalvexDlg::writeLogFile(const std::string& text)
{
  // Box lines may come from another thread than the window's, so the file is tested and written
  // under the lock.
  std::lock_guard lock(m_LogLock);
  if (!m_pLogFile)
    return;
  SSystemTime now = GetSystemTime();
  std::fprintf(m_pLogFile, "%.2i:%.2i:%.2i\t%s\n", now.m_iHour, now.m_iMinute, now.m_iSecond, text.c_str());
  // Flushed line by line, so that the lines written before a crash are in the file.
  std::fflush(m_pLogFile);
}

void CKalvexDlg::logBoxLine(const std::string& line)
{
  // Held during the post as well: once setBoxRoute(nullptr) has returned, no box line can still be
  // on its way into the controller's queue, and the controller may be deleted.
  std::lock_guard lock(m_BoxRouteLock);
  if (m_pBoxRoute)
  {
    m_pBoxRoute->PostOutMessage(SRV_LOG, line.c_str(), std::int32_t(line.size() + 1));
    return;
  }
  // Without a server the view is not there to show it (it belongs to the window thread).
  writeLogFile(line);
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Must be called with null before the controller behind the queue is deleted.
void CKalvexDlg::setBoxRoute(CAsyncMessageQueue* queue)
{
  std::lock_guard lock(m_BoxRouteLock);
  m_pBoxRoute = queue;
}

void CKalvexDlg::loadStockMissions()
{
  loadGameStockMissions(m_StockMissions);
}

void CKalvexDlg::switchPowerScheme()
{
  // Saved before anything changes, for restorePowerScheme; it is also set again when the
  // enumeration finds no scheme.
  GetActivePwrScheme(&m_uSavedPowerScheme);
  SPowerSchemeChoice choice;
  EnumPwrSchemes(choosePowerSchemeCallback, &choice);
  SetActivePwrScheme(choice.m_bFound ? choice.m_uIndex : m_uSavedPowerScheme);
  PowerGetActiveSchemeFn getActive = findPowerGetActiveScheme();
  PowerSetActiveSchemeFn setActive = findPowerSetActiveScheme();
  // Both functions are needed: the active scheme has to be read into m_pSavedPowerGuid before it
  // is replaced.
  if (getActive && setActive)
  {
    getActive(nullptr, &m_pSavedPowerGuid);
    setActive(nullptr, &GUID_HIGH_PERFORMANCE);
  }
}

void CKalvexDlg::restorePowerScheme()
{
  SetActivePwrScheme(m_uSavedPowerScheme);
  PowerSetActiveSchemeFn setActive = findPowerSetActiveScheme();
  if (setActive)
    setActive(nullptr, m_pSavedPowerGuid);
}

BOOL CKalvexDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  createGraph();
  CMenu& system = getSystemMenu();
  system.appendSeparator();
  system.appendItem(IDM_ABOUTBOX, "&About Kalvex...");
  // Started without an SDS so that waitForConsoleOpen can tell, by getConsole, whether a console
  // could still open a server.
  startRemoteConsoleFromSDS(nullptr);
  // The stop words must be in place before openSDS, which checks the server's name against them.
  loadStopWords();
  std::string path = parseCommandLine(GetCommandLineArgs()).m_sSDSPath;
  std::string failure = path.empty() ? waitForConsoleOpen() : openSDS(path);

  static const struct
  {
    const char* m_pHeading;
    int m_iWidth;
  } columns[] = {{"#", 32}, {"Name", 160}, {"CID", 40}, {"State", 80}, {"Ban", 40}, {"Ping", 40}};
  int index = 0;
  for (const auto& column : columns)
    m_PlayerList.insertColumn(index++, column.m_pHeading, LVCFMT_LEFT, column.m_iWidth);
  // Adds the full-row selection to the styles the list already has.
  m_PlayerList.setExtendedStyle(m_PlayerList.getExtendedStyle() | LVS_EX_FULLROWSELECT);
  updateControls();
  // Headless, nobody would see why the server idles: say it and end with a failure status.
  if (!failure.empty())
  {
    if (!stderrIsStdout())
      std::fprintf(stderr, "%s\n", failure.c_str());
    // Ends the pumping of console requests before the dialog ends, as the other ways out do.
    if (getConsole())
      killTimer(TIMER_CONSOLE);
    endDialog(EXIT_START_FAILED);
  }
  return TRUE;
}

void CKalvexDlg::createGraph()
{
  m_pGraph = std::make_unique<CGraphWnd>();
  // Beside the log: the controller changes the current folder while a server runs.
  std::error_code error;
  std::filesystem::path file = std::filesystem::absolute(GRAPH_FILE, error);
  m_pGraph->setSurfaceFile(error ? std::string(GRAPH_FILE) : file.string());
  m_pGraph->createEx(WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE, CRect{7, 171, 7 + GRAPH_WIDTH, 171 + GRAPH_HEIGHT},
                     nullptr, 0);
  repaintGraph();
}

// Draws the graph and logs a failure to write its picture once, not on every timer tick. A success
// clears m_sGraphError, so the same failure is reported again if it comes back later.
void CKalvexDlg::repaintGraph()
{
  if (!m_pGraph)
    return;
  m_pGraph->updateWindow();
  const std::string& failure = m_pGraph->getSurfaceError();
  if (!failure.empty() && failure != m_sGraphError)
    appendLog("!!! ERROR: timing graph: " + failure);
  m_sGraphError = failure;
}

void CKalvexDlg::OnDestroy()
{
  CDialog::OnDestroy();
  if (m_pGraph)
    m_pGraph->destroyWindow();
  // The timer and the timing messages test this pointer, so they do without the graph from here
  // on.
  m_pGraph.reset();
}

void CKalvexDlg::loadStopWords()
{
  loadStopWordList(m_StopWords);
}

// Returns an empty string on success and the logged error line otherwise; an empty path does
// nothing and counts as success. An open server must be closed first, because attachController
// overwrites m_pController without deleting the old one.
std::string CKalvexDlg::openSDS(const std::string& path)
{
  if (path.empty())
    return {};
  CFGREADER reader(path.c_str());
  if (!reader.IsLoaded())
    return sdsFailure(path, reader.GetLoadError());
  // A file that could be read but holds no variables is refused too, or a server would start on
  // defaults alone.
  if (reader.GetAllVars() == 0)
    return sdsFailure(path, "the file holds no settings");
  // The server-name rules are checked here, before any controller exists.
  std::string refusal = checkServerName(m_StopWords, reader);
  if (!refusal.empty())
  {
    MessageBox(refusal, "Can't start server", MB_ICONWARNING);
    return sdsFailure(path, refusal);
  }
  // A file without a mode opens the cooperative server, mode 0.
  m_iMode = reader.GetVarInt("mode", 0);
  CDedicated* controller = createController(m_iMode);
  if (!controller)
    return sdsFailure(path, NO_MODE);
  attachController(controller, &reader);
  return {};
}

// Decides whether starting without an SDS is a failure: with a console it returns an empty string
// and the window waits, without one it returns the line that ends the program.
std::string CKalvexDlg::waitForConsoleOpen()
{
  if (getConsole())
  {
    appendLog("NOTICE: no SDS file on the command line: waiting for the Remote Console to open one");
    return {};
  }
  // Without a window or a console nothing could ever open a server.
  std::string line = "!!! ERROR: no SDS file on the command line and the Remote Console is off: nothing can start "
                     "(kalvex --help)";
  appendLog(line);
  return line;
}

std::string CKalvexDlg::sdsFailure(const std::string& path, const std::string& reason)
{
  std::string line = "!!! ERROR: could not open SDS '" + path + "': " + reason;
  appendLog(line);
  return line;
}

// Returns a controller that the caller owns, or null for a mode other than 0 and 1, after a
// message box.
CDedicated* CKalvexDlg::createController(int mode)
{
  if (mode != 0 && mode != 1)
  {
    MessageBox(NO_MODE, "Can't start server", MB_ICONWARNING);
    return nullptr;
  }
  // Mode 0 is the cooperative controller, mode 1 the dogfight one; each is handed the stock
  // missions before attachController starts it.
  // The window's own address stands for its handle.
  CCoopDedicated* controller = createDedicatedController(mode, this);
  controller->setStockMissions(&m_StockMissions);
  return controller;
}

void CKalvexDlg::attachController(CDedicated* controller, const CFGREADER* reader)
{
  m_pController = controller;
  // Routed before init, so that boxes raised while the server starts go into its queue; the timer
  // set below brings them to the log.
  setBoxRoute(m_pController);
  m_pController->init(reader);
  setTimer(TIMER_SERVER, 500);
  startRemoteConsoleFromSDS(reader);
  postSdsStateToConsole(1);
  updateControls();
}

// Stops the server, handles its last messages and resets the window. Without a server it still
// clears the view and reports state 0 to the console. A nested call returns true at once and
// leaves the work to the outer one.
bool CKalvexDlg::closeSDS()
{
  // A close request drained below must not close (and delete) the controller a second time.
  if (m_bClosing)
    return true;
  m_bClosing = true;
  if (m_pController)
  {
    // The order matters: uninit first, so that its last messages are in the queue; then the box
    // route is cut; then the queue is emptied while m_pController is still valid; the delete comes
    // last.
    m_pController->uninit();
    setBoxRoute(nullptr);
    pumpServerMessages();
    delete m_pController;
  }
  m_sStateText.clear();
  // Cleared before updateControls, which blanks the fields and disables the buttons when there is
  // no controller.
  m_pController = nullptr;
  updateControls();
  killTimer(TIMER_SERVER);
  postSdsStateToConsole(0);
  m_Log.setText("");
  updatePlayerList(nullptr, 0);
  m_bClosing = false;
  return true;
}

void CKalvexDlg::updateControls()
{
  if (!m_pController)
  {
    for (CWnd* text : {static_cast<CWnd*>(&m_SDSFile), static_cast<CWnd*>(&m_Mode), static_cast<CWnd*>(&m_State),
                       static_cast<CWnd*>(&m_Mission), static_cast<CWnd*>(&m_SPS), static_cast<CWnd*>(&m_TickDelay)})
      text->setText("");
    m_SkipMission.enable(false);
    m_Kick.enable(false);
    m_Ban.enable(false);
    return;
  }
  const CFGREADER* reader = m_pController->getSDSReader();
  m_SDSFile.setText(reader ? reader->GetFileName() : "");
  m_Mode.setText(m_pController->getModeName());
  m_State.setText(m_sStateText);
  m_Mission.setText(m_sMissionText);
  m_SkipMission.enable(true);
  // Kick and Ban need a selected player, so this also runs whenever the selection in the list
  // changes.
  bool selected = m_PlayerList.getSelectedCount() > 0;
  m_Kick.enable(selected);
  m_Ban.enable(selected);
}

// Merges the records into the list instead of refilling it, so the rows of players who stay, and
// their selection, survive. Rows are matched by the CID in their item data. With rows 5 and 7 and
// records for 7 and 9, row 5 is deleted, 7 stays and 9 goes in at the top, which gives 9, 7.
void CKalvexDlg::updatePlayerList(const std::uint8_t* records, std::uint16_t count)
{
  if (count == 0 || !records)
  {
    m_PlayerList.deleteAllItems();
    return;
  }
  std::vector<SPlayerRow> players;
  for (std::uint16_t i = 0; i < count; ++i)
    players.push_back(readPlayer(records + std::size_t(i) * PLAYER_RECORD_SIZE));
  std::vector<bool> present(players.size(), false);
  auto findPlayer = [&](std::intptr_t cid) -> int {
    for (std::size_t i = 0; i < players.size(); ++i)
      if (players[i].m_iCID == cid)
        return int(i);
    return -1;
  };

  // From the bottom up, because deleting a row moves only the rows below it, which have been
  // checked already.
  for (int row = m_PlayerList.getItemCount() - 1; row >= 0; --row)
  {
    int player = findPlayer(m_PlayerList.getItemData(row));
    if (player < 0)
      m_PlayerList.deleteItem(row);
    else
      present[std::size_t(player)] = true;
  }
  for (std::size_t i = 0; i < players.size(); ++i)
  {
    if (present[i])
      continue;
    m_PlayerList.insertItem(0, players[i].m_sName);
    m_PlayerList.setItemData(0, players[i].m_iCID);
  }
  for (int row = 0; row < m_PlayerList.getItemCount(); ++row)
  {
    // Numbers are rewritten on each update, since insertions and deletions shift the rows; this
    // also replaces the name that insertItem put in the first column.
    m_PlayerList.setItemText(row, 0, std::to_string(row));
    int player = findPlayer(m_PlayerList.getItemData(row));
    if (player < 0)
      continue;
    const SPlayerRow& record = players[std::size_t(player)];
    const char* state = "";
    if (record.m_iState == 0)
      state = "Spectator";
    else if (record.m_iState == 1)
      state = m_sStateText == "GMS_STARTED" ? "In game" : "Ready";
    m_PlayerList.setItemText(row, 1, record.m_sName);
    m_PlayerList.setItemText(row, 2, std::to_string(record.m_iCID));
    m_PlayerList.setItemText(row, 3, state);
    m_PlayerList.setItemText(row, 4, std::to_string(record.m_iBan));
    m_PlayerList.setItemText(row, 5, std::to_string(record.m_iPing));
  }
}

// Sends one line to the log file, to the remote console and to the view, then scrolls the view to
// its end.
void CKalvexDlg::appendLog(const std::string& text)
{
  writeLogFile(text);
  postToConsole(NetConsoleSpace::RCI_LOG, text.c_str(), std::uint16_t(text.size() + 1));
  m_Log.appendText(text + "\n");
  int lines = m_Log.getLineCount();
  if (lines > 5)
  {
    m_Log.lineScroll(-m_Log.getFirstVisibleLine());
    m_Log.lineScroll(lines - 6);
  }
}

void CKalvexDlg::pumpServerMessages()
{
  if (!m_pController)
    return;
  // Messages are taken into a local list because one of them may close the server and delete the
  // controller; nothing after the loop may use m_pController.
  SStructMessageList messages;
  m_pController->PeekOutMessages(messages);
  for (const SStructMessage& message : messages)
    processServerMessage(message);
  CAsyncMessageQueue::freeMessages(messages);
}

void CKalvexDlg::processServerMessage(const SStructMessage& message)
{
  switch (message.m_iType)
  {
  case SRV_LOG:
    appendLog(payloadText(message));
    break;
  case SRV_PLAYERS:
  {
    // Never read past the payload, whatever count came with it.
    std::size_t fits = message.m_pData && message.m_iSize > 0 ? std::size_t(message.m_iSize) / PLAYER_RECORD_SIZE : 0;
    // A count larger than the payload can hold is lowered below; without a payload it becomes 0,
    // which empties the list.
    std::uint16_t count = std::uint16_t(message.m_iParam1);
    count = std::uint16_t(std::min<std::size_t>(count, fits));
    updatePlayerList(message.m_pData, count);
    // An empty list goes too: the console must forget players who left.
    postToConsole(NetConsoleSpace::RCI_PLAYER_LIST, count > 0 ? message.m_pData : nullptr,
                  std::uint16_t(count * PLAYER_RECORD_SIZE));
    break;
  }
  case SRV_STATE:
    m_sStateText = payloadText(message);
    // The suffix also keeps the text from matching "GMS_STARTED", so players in state 1 show as
    // "Ready" during a countdown.
    if (message.m_iParam1 != 0)
      m_sStateText += " (countdown)";
    updateControls();
    break;
  case SRV_MISSION:
    m_sMissionText = payloadText(message);
    updateControls();
    break;
  case SRV_TIMING:
    if (message.m_pData && message.m_iSize >= 16)
    {
      // Four floats: the SPS value, then the tick delay and the shortest and longest frame in
      // seconds. They are copied out because the byte payload need not be aligned for floats.
      float values[4];
      std::memcpy(values, message.m_pData, sizeof(values));
      m_SPS.setText(formatFloat(values[0]));
      // Shown in milliseconds, so 0.02 appears as 20.0.
      m_TickDelay.setText(formatFloat(values[1] * 1000.0f));
      if (m_pGraph)
        m_pGraph->addSample(wholeMilliseconds(values[1]), wholeMilliseconds(values[2]), wholeMilliseconds(values[3]));
      postToConsole(NetConsoleSpace::RCI_SPS, &values[0], sizeof(float));
    }
    break;
  case SRV_CLOSE:
    closeSDS();
    break;
  case SRV_CANNOT_SERVE:
    // A server without its game port serves nobody: the operator sees why and the status 1.
    if (getConsole())
      killTimer(TIMER_CONSOLE);
    closeSDS();
    // Status 1 tells whoever started the program that it failed; the shutdown count below ends
    // with 0, an orderly stop.
    endDialog(1);
    break;
  case SRV_SHUTDOWN:
    appendLog("Shutdown count reached. Server quits automaticly\n");
    if (getConsole())
      killTimer(TIMER_CONSOLE);
    closeSDS();
    endDialog(0);
    break;
  default:
    break;
  }
}

void CKalvexDlg::OnTimer(UINT id)
{
  if (id == TIMER_SERVER)
  {
    // Messages first, so that the repaint already shows the samples they brought.
    pumpServerMessages();
    repaintGraph();
  }
  else if (id == TIMER_CONSOLE)
    pumpConsoleMessages();
}

bool CKalvexDlg::OnCommand(UINT id)
{
  switch (id)
  {
  case ID_FILE_OPEN:
    OnFileOpen();
    return true;
  case ID_FILE_CLOSE:
    OnFileClose();
    return true;
  case ID_MANAGE_SDS:
    OnManageSds();
    return true;
  case ID_FILE_EXIT:
    OnCancel();
    return true;
  case IDC_SKIP_MISSION:
    OnSkipMission();
    return true;
  case IDC_KICK:
    OnKick();
    return true;
  case IDC_BAN:
    OnBan();
    return true;
  default:
    return CDialog::OnCommand(id);
  }
}

void CKalvexDlg::OnFileOpen()
{
  // Without a screen there is no file chooser: it counts as cancelled. The command line opens
  // a server instead.
}

void CKalvexDlg::OnFileClose()
{
  closeSDS();
}

void CKalvexDlg::OnManageSds()
{
  // The dialog works on the window's own stock missions and network defaults.
  CSettingsDialog dialog(&m_StockMissions, &m_NetworkDefaults);
  // Only a file the dialog wrote is reopened: after a cancelled save chooser or a failed write
  // the running server stays.
  if (dialog.doModal() != IDOK || !dialog.getReloadNow() || !dialog.hasWrittenFile())
    return;
  closeSDS();
  m_sSDSPath = dialog.getSDSPath();
  // The result can be ignored: openSDS has already logged a failure, and the window then stays
  // without a server.
  openSDS(m_sSDSPath);
}

void CKalvexDlg::OnSysCommand(UINT id)
{
  // Windows uses the low four bits of a system command itself, so they are masked off before the
  // comparison.
  if ((id & 0xFFF0) == IDM_ABOUTBOX)
  {
    CAboutDlg about;
    about.doModal();
  }
}

void CKalvexDlg::OnSkipMission()
{
  if (!m_pController)
    return;
  if (MessageBox("Are sure want to skip mission?", "Warning", MB_ICONQUESTION | MB_OKCANCEL) == IDOK)
    postToController(CTRL_SKIP_MISSION, nullptr, 0);
}

void CKalvexDlg::OnKick()
{
  kickOrBan(CTRL_KICK, "Can not kick server");
}

void CKalvexDlg::OnBan()
{
  kickOrBan(CTRL_BAN, "Can not ban server");
}

void CKalvexDlg::kickOrBan(std::int32_t id, const char* refusal)
{
  // The mark is negative when no row is marked, and the command is then dropped.
  int mark = m_PlayerList.getSelectionMark();
  if (!m_pController || mark < 0)
    return;
  std::int32_t cid = std::int32_t(m_PlayerList.getItemData(mark));
  // CID 0 is the server itself, which can be neither kicked nor banned.
  if (cid == 0)
  {
    MessageBox(refusal, "", MB_OK);
    return;
  }
  postToController(id, &cid, sizeof(cid));
}

// Needs an open controller; the callers test m_pController first.
void CKalvexDlg::postToController(std::int32_t id, const void* payload, std::uint32_t length)
{
  // A full inbox loses the message; the window does not retry.
  m_pController->postMessage(id, length, payload);
}

void CKalvexDlg::OnPlayerListItemChanged()
{
  updateControls();
}

// Ends the program in an orderly way with status 0; the Exit menu item comes here too.
void CKalvexDlg::OnCancel()
{
  if (getConsole())
    killTimer(TIMER_CONSOLE);
  closeSDS();
  endDialog(0);
}
