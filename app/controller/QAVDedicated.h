#pragma once
// The server controller of an open SDS: logs in to the web services, builds the mission
// rotation, loads missions into the simulation thread one after another and turns the window's
// requests and the simulation's and web services' reports into actions and log lines.
#include "app/controller/Dedicated.h"
#include "app/controller/PeriodClock.h"
#include "app/controller/PlayerEventLog.h"
#include "app/settings/DifficultySettings.h"
#include "app/settings/GameSettings.h"
#include "app/settings/StockMission.h"
#include "interfaces/common/UVarValues.h"
#include "simulation/CommandBlocks.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct SStructMessage;
class nr_FileServer;

namespace SimulationSystem
{
class CSimulationThread;
struct SPlayerRecord;
}
namespace inputinterface
{
class InputInterface;
}
namespace InetService
{
class CInetServiceThread;
class CServerKeepAlive;
struct SInetResult;
} // namespace InetService

struct SWebAccount
{
  std::string m_sUserId;
  std::string m_sPersonageId;
  std::string m_sPersonageNick;
  SUVarValuesTable m_ServerList;
  SUVarValuesTable m_PackList;
};

// Relay slots of the mission scripts: 16 of 1024 bytes, cleared by every load.
struct SRelaySlots
{
  static constexpr int COUNT = 16;
  static constexpr int SIZE = 1024;
  std::uint8_t m_Data[COUNT][SIZE] = {};
  std::int32_t m_Length[COUNT] = {};
};

// Server states of the controller.
enum EServerState : std::int32_t
{
  SS_IDLE = 0,
  SS_RUNNING = 1,
  SS_ROTATION = 2,
};

class CQAVDedicated : public CDedicated
{
public:
  explicit CQAVDedicated(void* window = nullptr);
  ~CQAVDedicated() override;

  void setStockMissions(const TStockMissionMap* missions) { m_pStockMissions = missions; }
  bool init(const CFGREADER* reader) override;
  void uninit() override;
  void processMessage(std::int32_t id, const std::uint8_t* payload, std::uint32_t length) override;

  virtual void updateServerState(std::int32_t state);
  virtual bool loginToWebService();
  virtual bool checkPackList();
  virtual bool buildRotation(SimulationSystem::SServerBlock& block);
  virtual void prepareMission() {}
  virtual void onServerStateChanged(std::int32_t state);
  virtual bool processSimMessage(const SStructMessage& record);
  virtual bool processInetMessage(const InetService::SInetResult& result);
  virtual void startMission();
  virtual void stopMission();
  virtual void unloadMission();
  virtual void fillServerStatus(SUVarValues& record);
  virtual void readGameSettings(SServerSettings& settings);
  virtual void postPlayerList();
  // The operator's line for a system notice of the simulation (joins, leaves, kicks).
  void logPlayerNotice(const std::string& chatRecord);
  void notePlayers(const std::vector<SimulationSystem::SPlayerRecord>& players);
  virtual std::string getNextMission() { return std::string(); }

  bool loadMission(SimulationSystem::SServerBlock& block);
  bool loadNextMission();
  // A rotation entry that did not load; says once when every entry has failed.
  void noteFailedEntry(const std::string& mission);
  void notifyMasterServer();
  void setServerState(std::int32_t state);
  void uploadMissionLogPart(const SStructMessage& record);
  bool checkMissionCRC(const std::string& path);
  void addRotationEntry(const std::string& file);
  void reloadObjectConfigs();
  // The longest wait between missions.
  static constexpr int MAX_ROTATION_DELAY_MS = 24 * 60 * 60 * 1000;
  // Periods of the player list, the state text and the web-service notification: every 200th,
  // 525th and 1000th pass of a loop that slept 10 ms a pass.
  static constexpr std::uint64_t PLAYER_LIST_PERIOD_MS = 2000;
  static constexpr std::uint64_t STATE_TEXT_PERIOD_MS = 5250;
  static constexpr std::uint64_t NOTIFY_PERIOD_MS = 10000;

  // Posts a log line (out-queue type 0).
  void log(const std::string& line);
  void logf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // One line per aircraft type the flight model registered or left out with the mission's load.
  void logFlightModelTypes();

  std::int32_t getServerState() const { return m_iServerState; }
  bool isLoggedIn() const { return m_bLoggedIn; }
  int getMaxClients() const { return m_iMaxClients; }
  std::int16_t getShutdownCount() const { return m_iShutdownCount; }
  std::int32_t getRegistrations() const { return m_iRegistrations; }
  const SimulationSystem::SServerBlock& getServerBlock() const { return m_ServerBlock; }
  const SUVarValuesTable& getRotation() const { return m_Rotation; }
  const SRelaySlots& getRelaySlots() const { return m_Relay; }
  SimulationSystem::CSimulationThread* getSimulation() const { return m_pSimulation.get(); }
  InetService::CInetServiceThread* getInetService() const { return m_pInetService.get(); }
  std::int32_t getRotationDelay() const { return m_iRotationDelay; }

  // A password as the login sends it: empty stays empty, ':' + 32 characters is those 32,
  // anything else is its MD5 digest in lower-case hexadecimal.
  static std::string loginPassword(const std::string& password);
  // Lower case, backslashes turned into slashes, at most 2047 characters.
  static std::string normalizeMissionPath(const std::string& path);
  // name + ".mission" when that opens, else ".msnbin" when that opens, else ".mission".
  static std::string resolveMissionFile(const std::string& name);

protected:
  bool update() override;
  bool onBeginRun() override;
  bool onEndRun() override;

  // The rotation choice of both game types (sequential or shuffled, with the switch request).
  std::string chooseNextMission();
  bool postToSimulation(std::int32_t id, const void* payload, std::uint32_t length);
  bool postToInet(std::int32_t id, const std::string& text, bool withNul = false);
  void handleChatRecord(const std::uint8_t* payload, std::uint32_t length);
  void storeRelaySlot(const SStructMessage& record);
  void readRelaySlot(const SStructMessage& record);
  void onMissionEnd();
  void handleLoginResult(const InetService::SInetResult& result, int& counter);
  void readNetworkSettings();
  // The server cannot serve (a port setting out of range, the game port not opened): logs the
  // reason once and tells the window, which ends the program with status 1.
  void cannotServe(const std::string& reason);
  void createInputInterface();
  void createSoundManager();
  void releaseInputInterface();
  void releaseSoundManager();
  // The rotation block's wait: a negative one waits nothing, a longer one the longest wait.
  void setRotationDelay(int milliseconds);
  void startWorkers();
  // How long the loop may wait for a post, a record of the simulation or a web-service result
  // before its next pass: until the next periodic work or the end of the rotation wait.
  double secondsToNextPass() const;

  const TStockMissionMap* m_pStockMissions = nullptr;
  std::int32_t m_iRegistrations = 0;
  std::string m_sInputMap;
  // The open description's full path: the downloader refuses it whatever name reaches it.
  std::string m_sSdsPath;
  std::string m_sListenAddress;
  int m_iTcpPort = 28000;
  int m_iUdpPort = 28000;
  int m_iDownloadLimit = 50000;
  int m_iUploadLimit = 50000;
  int m_iMods = 0;
  SimulationSystem::SServerBlock m_ServerBlock{};
  std::uint32_t m_uRotationWaitStart = 0;
  std::unique_ptr<nr_FileServer> m_pDownloader;
  bool m_bAccountConflictShown = false;
  std::int16_t m_iShutdownCount = -1;
  std::unique_ptr<InetService::CServerKeepAlive> m_pKeepAlive;
  std::int32_t m_iServerState = SS_IDLE;
  SimulationSystem::SMissionRecord m_LoadBlock{};
  bool m_bRanked = false;
  bool m_bExternalIp = false;
  std::int16_t m_iMaxClients = 16;
  int m_iDownloaderPort = 28100;
  SServerSettings m_GameSettings;
  SDifficultySettings m_Difficulty;
  SUVarValuesTable m_Rotation;
  std::vector<std::int32_t> m_vShuffled;
  std::int32_t m_iShufflePosition = -1;
  bool m_bRandom = false;
  std::int32_t m_iRotationDelay = 2000;
  std::int16_t m_iRotationIndex = -1;
  std::string m_sSwitchRequest;
  // Rotation entries that failed since the last mission loaded; when every entry has, the
  // rotation stops instead of retrying for ever.
  std::set<std::string> m_FailedEntries;
  bool m_bRotationStopped = false;
  bool m_bLoggedIn = false;
  std::string m_sCannotServe;
  // The periodic work counts from the first pass after the login.
  bool m_bPaced = false;
  // The monotonic time of the current pass, in milliseconds.
  std::uint64_t m_uPassMs = 0;
  CPeriodClock m_PlayerListClock{PLAYER_LIST_PERIOD_MS};
  CPlayerEventLog m_PlayerEvents;
  CPeriodClock m_StateTextClock{STATE_TEXT_PERIOD_MS};
  CPeriodClock m_NotifyClock{NOTIFY_PERIOD_MS};
  void* m_pWindow = nullptr;
  inputinterface::InputInterface* m_pInput = nullptr;
  std::unique_ptr<SimulationSystem::CSimulationThread> m_pSimulation;
  std::unique_ptr<InetService::CInetServiceThread> m_pInetService;
  SWebAccount m_Account;
  SRelaySlots m_Relay;
  // Results the login or CRC wait took but did not use; handled by the next update.
  std::vector<InetService::SInetResult> m_vDeferred;
};
