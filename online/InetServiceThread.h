#pragma once
// The client of the web services: a thread that takes requests from its inbox, performs one
// web-service action at a time and leaves each outcome as a result record for its owner.
#include "base/ThreadBuffer.h"
#include "online/InetSettings.h"

#include <OpenThreads/Mutex>
#include <OpenThreads/ScopedLock>
#include <OpenThreads/Thread>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SUVarValues;

namespace NetConsoleSpace
{
class CBaseQavProxy;
struct SProxyContext;
} // namespace NetConsoleSpace

namespace InetService
{

enum EInetResult
{
  MIS_REQUEST_SUCCESS = 0,
  MIS_REQUEST_FAILED = 1,
  MIS_LOGIN_EXPIRED = 2,
  MIS_SERVER_ERROR = 3,
};

// Local failure codes of a result.
constexpr int INET_CODE_NO_PROXY = 2;
constexpr int INET_CODE_NO_STATUS = 30;
constexpr int INET_CODE_NO_ANSWER = 31;

struct SInetResult
{
  std::int32_t m_iLength = 0;
  std::vector<std::uint8_t> m_vData; // m_iLength bytes
  std::int32_t m_iResult = MIS_REQUEST_SUCCESS;
  std::int32_t m_iCode = 0;
  std::int32_t m_iRequest = 0;
};

// Filled by the pre-connect request (inbox type 57) for the poster, who registered it first.
struct SPreconnectData
{
  char fullMissionName[1024] = {};
  char password[64] = {};
  std::int32_t missionCrc = 0;
  char missionFlags[64] = {};
  std::int16_t preset = 0;
  std::string serverData;
  std::int32_t missionPostMissionTime = 0;
  bool dogfightMode = false;
  std::int16_t serverState = 0;
  std::string ip;
  std::int32_t port = 0;
  std::int32_t downloaderPort = 0;
  std::int32_t status = 0;
  std::atomic<bool> done{false}; // set last: the other fields are complete once it reads true
};

class CInetServiceThread : public OpenThreads::Thread, public CThreadBuffer
{
public:
  static constexpr std::uint16_t INBOX_SIZE = 65534;
  static constexpr std::size_t WORK_SIZE = 65535;
  static constexpr std::size_t MAX_RESULTS = 16;
  static constexpr const char* SETTINGS_FILE = "master.cfg";

  CInetServiceThread();
  ~CInetServiceThread() override;

  bool initService();
  void startService(int mode);
  bool stopService();
  void peekResults(std::vector<SInetResult>* out);
  // The inbox of the thread that takes the results: each new result ends its wait for work.
  // It must outlive the service's last result.
  void setResultReader(CThreadBuffer* reader);
  static std::string describeInetResult(int request, int result);

  // No web-service host is configured: every request is served offline.
  bool isOffline() const { return m_Settings.m_vHosts.empty(); }
  // The handle a type-57 payload carries after its text; the record must outlive the request.
  std::uint32_t registerPreconnect(SPreconnectData* record);
  int state() const { return m_iState.load(); }
  int mode() const { return m_iMode; }
  bool isStarted() const { return m_bStarted; }
  const SInetSettings& settings() const { return m_Settings; }

  void run() override;

  struct SRequestRow;

private:
  static const SRequestRow* rowForType(int type);
  static const SRequestRow* rowForState(int state);
  static bool isOnlineOnly(const SRequestRow& row);
  static int stateOf(const SRequestRow& row);
  static constexpr int CLEAR_PINGS_TYPE = 51;

  void dispatch();
  void acceptRequest();
  void beginRequest(int state, const std::uint8_t* payload, std::size_t length);
  void endRequest();
  void resetWork(int state);
  void teardown();
  void waitForState(int state) const;
  void resetAndTeardown();
  void addResult(const SInetResult& record);

  // Requests
  void serveRequest(const SRequestRow& row);
  void performRequest(int request, const std::string& action, const SUVarValues& parameters, std::string* answer,
                      const std::string& logPath);
  void login();
  void preconnect();
  void uploadStatistics();
  std::string workText() const;

  // Proxy choice and the ping list
  NetConsoleSpace::CBaseQavProxy* selectProxy(const std::string& action);
  NetConsoleSpace::CBaseQavProxy* chooseOnlineProxy();
  NetConsoleSpace::CBaseQavProxy* chooseOfflineProxy();
  bool openListProxy();
  void rankCandidates(const std::vector<NetConsoleSpace::CBaseQavProxy*>& candidates);
  bool checkListProxy();
  bool checkCurrentProxy();
  NetConsoleSpace::SProxyContext* proxyContext(std::unique_ptr<NetConsoleSpace::SProxyContext>& context);
  void addConnectFailure();
  void queueServerPings();
  void pingServerList(int budget);
  bool tryPing() const { return m_Settings.m_iTryPing == 1; }
  bool tryWebPort() const { return m_Settings.m_iTryWebPort == 1; }

  NetConsoleSpace::CBaseQavProxy* m_pOnlineProxy = nullptr;
  std::unique_ptr<NetConsoleSpace::CBaseQavProxy> m_pOnlineListProxy;
  NetConsoleSpace::CBaseQavProxy* m_pOfflineProxy = nullptr;
  std::unique_ptr<NetConsoleSpace::CBaseQavProxy> m_pOfflineListProxy;
  std::atomic<int> m_iState{0};
  std::atomic<bool> m_bResetRequest{false};
  std::unique_ptr<std::uint8_t[]> m_pWork;
  std::size_t m_uWorkLength = 0;
  bool m_bStarted = false;
  std::map<std::string, std::string> m_ServerPings;
  OpenThreads::Mutex m_ResultsLock;
  bool m_bResultsTaken = false;
  std::vector<SInetResult> m_vResults;
  CThreadBuffer* m_pResultReader = nullptr;
  std::string m_sSessionId;
  std::string m_sUserId;
  SInetSettings m_Settings;
  std::string m_sAwards;
  std::string m_sProfessions;
  int m_iMode = 0;
  std::unique_ptr<NetConsoleSpace::SProxyContext> m_pOnlineContext;
  int m_iOfflineRouteKind = 1;
  std::unique_ptr<NetConsoleSpace::SProxyContext> m_pOfflineContext;
  OpenThreads::Mutex m_PreconnectLock;
  std::map<std::uint32_t, SPreconnectData*> m_Preconnects;
  std::uint32_t m_uNextPreconnect = 1;
};

} // namespace InetService
