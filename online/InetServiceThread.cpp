/*
 * Runs the service loop, which turns one inbox message at a time into a state number, has that
 * state served and returns to ready. m_iState is the meeting point of the threads: the loop sets
 * the request states, while callers reset, tear down or stop the service by writing the state or
 * the reset flag and polling for idle. Outcomes travel back through a short list under
 * m_ResultsLock, and pre-connect records are handed over by handle under a second lock.
 * initService must come before startService, which does nothing until the thread has been started;
 * stopService ends the loop and joins it.
 */
#include "online/InetServiceThread.h"

#include "online/BaseQavProxy.h"
#include "base/Thread.h"
#include "platform/WinTime.h"

#include <cstring>

namespace InetService
{
namespace
{

constexpr int STATE_IDLE = 0;
constexpr int STATE_READY = 1;
constexpr int STATE_STOPPED = 2;
constexpr int STATE_TEARDOWN = 3;
// A request in hand is served in passes of a millisecond; an idle service wakes now and then.
constexpr double BUSY_PASS_S = 0.001;
constexpr double IDLE_WAIT_S = 1.0;

// Indexed by EInetResult, so the order must follow that enum.
const char* const RESULT_NAMES[] = {"MIS_REQUEST_SUCCESS", "MIS_REQUEST_FAILED", "MIS_LOGIN_EXPIRED",
                                    "MIS_SERVER_ERROR"};

const std::map<int, const char*>& requestNames()
{
  static const std::map<int, const char*> names = {
    {0, "MIST_CONNECT"}, {1, "MIST_LOGIN"}, {2, "MIST_PING_SERVERLIST"}, {3, "MIST_TESTREQUEST"},
    {4, "MIST_GETPERSONAGES"}, {5, "MIST_CREATEPERSONAGE"}, {6, "MIST_MISSIONCRC"},
    {7, "MIST_DELETEPERSONAGE"}, {8, "MIST_SETCURRENTPERSONAGE"}, {9, "MIST_GETPERSONAGESTAT"},
    {10, "MIST_SENDSTATSINGLE"}, {11, "MIST_SENDSTATSINGLE_OFFLINE"}, {12, "MIST_GETCAREERES"},
    {13, "MIST_GETPLANES"}, {14, "MIST_GETSQUADS"}, {15, "MIST_GETPOSSIBLECAMPAIGNYEARS"},
    {16, "MIST_STARTNEWCAREER"}, {17, "MIST_DELETECAREER"}, {18, "MIST_NEXTCAMPAIGN"},
    {19, "MIST_GETCAREERSETTINGS"}, {20, "MIST_SETCAREERSETTINGS"}, {21, "MIST_GETSINGLEMISSIONSETTINGS"},
    {22, "MIST_SETSINGLEMISSIONSETTINGS"}, {23, "MIST_GETSERVERMISSIONSETTINGS"},
    {24, "MIST_SETSERVERMISSIONSETTINGS"}, {25, "MIST_GETCLIENTMISSIONSETTINGS"}, {28, "MIST_GETAWARDS"},
    {29, "MIST_SETAWARDS"}, {30, "MIST_GETPROFESSIONS"}, {31, "MIST_SETPROFESSIONS"},
    {32, "MIST_GETPROFILEGUIDATA"}, {33, "MIST_SETPROFILEGUIDATA"}, {34, "MIST_GETPROFILEPLANEDATA"},
    {35, "MIST_SETPROFILEPLANEDATA"}, {36, "MIST_REGISTERPROXY"}, {37, "MIST_GETPROXYLIST"},
    {38, "MIST_SERVERLIST"}, {39, "MIST_MISSIONLIST"}, {40, "MIST_MASTERCHATMESSAGE"},
    {41, "MIST_GAMECHATMESSAGE"}, {42, "MIST_GETCOMPAIGNSETTINDS"}, {43, "MIST_SETCOMPAIGNSETTINDS"},
    {44, "MIST_GETMISSIONSTATES"}, {45, "MIST_SERVERREGISTERONPROXY"}, {46, "MIST_SERVERNOTIFYPROXY"},
    {47, "MIST_KEEPALIVESERVER"}, {48, "MIST_SERVERUNREGISTERONPROXY"}, {49, "MIST_GETNEWSERVERDATA"},
    {50, "MIST_SETNEWSERVERDATA"}, {51, "MIST_GETGAMEVERSION"}, {52, "MIST_CHECK_CLIENT_PROFILE_BANNED"},
    {53, "MIST_CHECK_SERVER_PROFILE_BANNED"}, {54, "MIST_CHECK_MY_PROFILE_BANNED"},
    {55, "MIST_BANVOTEPLAYER"}, {56, "MIST_GETPRECONNECTDATA"}, {58, "MIST_BANVOTEUSER"},
    {59, "MIST_UNBANALL"}, {62, "MIST_REPORTSTABLE"},
  };
  return names;
}

} // namespace

CInetServiceThread::CInetServiceThread()
  : CThreadBuffer(INBOX_SIZE)
  , m_pWork(new std::uint8_t[WORK_SIZE]())
{
}

// The thread uses the members of this object, so it has to be joined before they are destroyed.
CInetServiceThread::~CInetServiceThread()
{
  if (m_bStarted)
    stopService();
}

bool CInetServiceThread::initService()
{
  m_Settings = readInetSettings(SETTINGS_FILE);
  m_iState = STATE_READY;
  if (!m_bStarted)
  {
    start();
    m_bStarted = true;
  }
  setSchedulePriority(OpenThreads::Thread::THREAD_PRIORITY_LOW);
  m_iOfflineRouteKind = 1;
  return true;
}

// Hands over to the loop twice. The first wait lets the loop finish its request and the waiting
// inbox; the second has the loop close the proxies on the thread that uses them. It blocks the
// caller and must not run on the service thread, which would then wait for itself.
void CInetServiceThread::resetAndTeardown()
{
  int noted = m_iState.load();
  m_bResetRequest = true;
  wake();
  if (noted != STATE_IDLE)
    waitForState(STATE_IDLE);
  resetWork(STATE_TEARDOWN);
  waitForState(STATE_IDLE);
}

void CInetServiceThread::startService(int mode)
{
  if (!m_bStarted || m_iState.load() == STATE_STOPPED)
    return;
  // Leaves the loop idle, where it accepts no messages, so the mode changes between requests. Mode
  // 1 makes acceptRequest refuse the online-only types.
  resetAndTeardown();
  // Without a configured host there is nothing to go online to.
  m_iMode = isOffline() ? 1 : mode;
  if (m_iState.load() != STATE_STOPPED)
    resetWork(STATE_READY);
}

bool CInetServiceThread::stopService()
{
  if (!m_bStarted)
    return true;
  if (m_iState.load() != STATE_STOPPED)
  {
    resetAndTeardown();
    resetWork(STATE_STOPPED);
  }
  join(); // the loop ends after its current pass
  // With the thread joined, nobody else reads the inbox. Emptying it keeps old messages from being
  // served after a later start.
  while (getMessage())
  {
  }
  m_bStarted = false;
  return true;
}

void CInetServiceThread::waitForState(int state) const
{
  while (m_iState.load() != state)
    Sleep(10);
}

void CInetServiceThread::run()
{
  m_iState = STATE_READY;
  setThreadName(0, "wclib");
  while (m_iState.load() != STATE_STOPPED)
  {
    // Ready with nothing asked, it waits for a post or a reset; work in hand goes on in short passes.
    // A request swapped in but not taken yet is work in hand.
    const bool idle =
      m_iState.load() == STATE_READY && m_ServerPings.empty() && !m_bResetRequest.load() && isEmpty();
    waitForPost(idle ? IDLE_WAIT_S : BUSY_PASS_S);
    dispatch();
  }
  teardown(); // proxies belong to this thread; none outlives it
}

void CInetServiceThread::dispatch()
{
  // The reset waits until the inbox is empty, so messages posted before it are still taken.
  if (m_bResetRequest.load() && isEmpty())
  {
    // Another thread may have set the stopped state meanwhile. Overwriting it would keep the loop
    // in run alive and leave stopService waiting in join.
    if (m_iState.load() != STATE_STOPPED)
      resetWork(STATE_IDLE);
    m_bResetRequest = false;
  }
  acceptRequest();
  // Read after acceptRequest, so a message accepted in this pass is also served in it.
  int state = m_iState.load();
  if (state == STATE_READY)
    pingServerList(1);
  else if (state == STATE_TEARDOWN)
  {
    teardown();
    if (m_iState.load() != STATE_STOPPED)
      resetWork(STATE_IDLE);
  }
  else if (const SRequestRow* row = rowForState(state))
    serveRequest(*row);
}

// Takes a message only in the ready state. Unknown types, and online-only types in mode 1, are
// dropped without a result record.
void CInetServiceThread::acceptRequest()
{
  if (m_iState.load() != STATE_READY)
    return;
  const SThreadBufferMessage* message = getMessage();
  if (!message)
    return;
  const SRequestRow* row = rowForType(message->m_iType);
  if (!row || (isOnlineOnly(*row) && m_iMode == 1))
    return;
  if (message->m_iType == CLEAR_PINGS_TYPE)
  {
    if (m_iState.load() != STATE_STOPPED)
      resetWork(stateOf(*row)); // its payload is not needed
    return;
  }
  beginRequest(stateOf(*row), message->m_pBegin, message->size());
}

void CInetServiceThread::beginRequest(int state, const std::uint8_t* payload, std::size_t length)
{
  if (m_iState.load() == STATE_STOPPED)
    return;
  std::memset(m_pWork.get(), 0, WORK_SIZE);
  // Keeps one zero byte behind the longest payload: 65534 bytes fit into the 65535-byte buffer. A
  // longer message is dropped and the state stays ready.
  if (length > WORK_SIZE - 1)
    return;
  m_uWorkLength = length;
  if (length)
    std::memcpy(m_pWork.get(), payload, length);
  m_iState = state;
}

void CInetServiceThread::resetWork(int state)
{
  std::memset(m_pWork.get(), 0, WORK_SIZE);
  m_uWorkLength = 0;
  m_iState = state;
  // Cuts short the loop's wait, which can last a second, so the new state is acted on at once.
  wake();
}

void CInetServiceThread::endRequest()
{
  if (m_iState.load() != STATE_STOPPED)
    resetWork(STATE_READY);
}

// Runs on a teardown request and again when the loop ends; the null checks make the second run do
// nothing. The raw pointers are closed and cleared before the owning pointers release their
// objects.
void CInetServiceThread::teardown()
{
  if (m_pOnlineProxy)
    m_pOnlineProxy->close();
  m_pOnlineProxy = nullptr;
  m_pOnlineListProxy.reset();
  if (m_pOfflineProxy)
    m_pOfflineProxy->close();
  m_pOfflineProxy = nullptr;
  m_pOfflineListProxy.reset();
  m_pOnlineContext.reset();
  m_pOfflineContext.reset();
}

void CInetServiceThread::addResult(const SInetResult& record)
{
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_ResultsLock);
  // Reading only marks the list as taken; the next result clears it and starts a new one. Up to 16
  // unread results are kept, and a 17th is dropped although the reader is still woken.
  if (m_bResultsTaken)
  {
    m_vResults.clear();
    m_vResults.reserve(MAX_RESULTS);
    m_bResultsTaken = false;
  }
  if (m_vResults.size() < MAX_RESULTS)
    m_vResults.push_back(record);
  // Woken under the lock, so once setResultReader has returned, the previous reader is no longer
  // used.
  if (m_pResultReader)
    m_pResultReader->wake();
}

void CInetServiceThread::setResultReader(CThreadBuffer* reader)
{
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_ResultsLock);
  m_pResultReader = reader;
}

// Delivers each batch once: a second call with no new result in between yields an empty list. A
// null target returns before the batch is marked as taken.
void CInetServiceThread::peekResults(std::vector<SInetResult>* out)
{
  if (!out)
    return;
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_ResultsLock);
  if (m_bResultsTaken)
  {
    out->clear();
    return;
  }
  *out = m_vResults;
  m_bResultsTaken = true;
}

// Request 1 with result 0 gives "MIS_REQUEST_SUCCESS: MIST_LOGIN". Unknown numbers leave their
// side empty, so request 57 with result 9 gives just ": ".
std::string CInetServiceThread::describeInetResult(int request, int result)
{
  std::string text = result >= 0 && result < 4 ? RESULT_NAMES[result] : "";
  text += ": ";
  auto found = requestNames().find(request);
  if (found != requestNames().end())
    text += found->second;
  return text;
}

std::uint32_t CInetServiceThread::registerPreconnect(SPreconnectData* record)
{
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_PreconnectLock);
  std::uint32_t handle = m_uNextPreconnect++;
  // Handle 0 is not given out: after 0xFFFFFFFF the counter wraps to 0 and is moved on to 1.
  if (m_uNextPreconnect == 0)
    m_uNextPreconnect = 1;
  m_Preconnects[handle] = record;
  return handle;
}

} // namespace InetService
