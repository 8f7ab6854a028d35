/*
 * Runs the service thread as its owner does: requests are posted to its inbox, worked in order on
 * the thread, and their results polled back. Some tests use the bundled offline settings, others a
 * local web server that echoes what it received. Each service lives in its own work folder, with
 * its master.cfg written before the start and its output captured until it has stopped. The tests
 * follow sessions, proxy choice, career and ping requests, restarts and the keep-alive timer
 * through the results that come out.
 */
#include "WebServerProcess.h"
#include "WorkFolder.h"

#include "interfaces/common/UVarValues.h"
#include "online/CodecExports.h"
#include "online/InetServiceThread.h"
#include "online/ServerKeepAlive.h"
#include "platform/WinTime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

using namespace InetService;

namespace
{

const char* const BODY_KEY_TEXT = "5a3c9621";

// The bound is longer than a request's own time-out of 40 s: on a loaded machine the web service
// stand-in and the proxy choice before a first request answer slowly, but they do answer.
constexpr int RESULT_WAIT_MS = 60000;

// Returns what has arrived when the time is up, so callers check the size before they index. It
// may also return more than asked for, since each poll takes over whatever is waiting.
std::vector<SInetResult> collect(CInetServiceThread& thread, std::size_t count, int timeoutMs = RESULT_WAIT_MS)
{
  std::vector<SInetResult> all, some;
  std::uint64_t deadline = GetTickCount64() + std::uint64_t(timeoutMs);
  while (all.size() < count && GetTickCount64() < deadline)
  {
    // peekResults replaces the content of its vector and hands a result over once, so each batch
    // has to be appended here or it is lost.
    thread.peekResults(&some);
    all.insert(all.end(), some.begin(), some.end());
    Sleep(5);
  }
  return all;
}

// Polls until the condition holds; false when it still does not after the bound.
template <class TCondition>
bool waitUntil(TCondition condition, int timeoutMs = RESULT_WAIT_MS)
{
  const std::uint64_t deadline = GetTickCount64() + std::uint64_t(timeoutMs);
  // The condition is tested before the deadline, so it is looked at once even with a bound of 0.
  while (!condition())
  {
    if (GetTickCount64() >= deadline)
      return false;
    Sleep(5);
  }
  return true;
}

// Going through c_str() cuts the text at the first zero byte, because the data of most answers
// ends with a terminator that must not become part of the last value.
std::string dataText(const SInetResult& result)
{
  return std::string(result.m_vData.begin(), result.m_vData.end()).c_str();
}

SUVarValues answerOf(const SInetResult& result)
{
  return SUVarValues(dataText(result));
}

// Reads two digits per byte; a single digit left at the end is ignored.
std::string fromHex(const std::string& hex)
{
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The payload goes without a terminating zero. A failed ASSERT leaves just this helper, not the
// calling test.
void post(CInetServiceThread& thread, int type, const std::string& payload)
{
  ASSERT_TRUE(thread.postMessage(type, std::uint32_t(payload.size()), payload.data()));
}

// Writes an executable script in place of the log parser. It notes its arguments in argv.txt and
// writes the given text to out.result, both in the folder it is run in. The text lands between
// single quotes in the script, so it must hold no quote, backslash or line break.
void installParser(const std::string& result)
{
  std::filesystem::create_directories("lparser");
  CWorkFolder::write("lparser/TeZ.LogParser.Offline.exe",
                     std::string("#!") + KALVEX_PYTHON +
                       "\nimport sys\n"
                       "open('argv.txt', 'w').write(' '.join(sys.argv[1:]))\n"
                       "open('out.result', 'w').write(" + "'" + result + "')\n");
  ::chmod("lparser/TeZ.LogParser.Offline.exe", 0755);
}

// Returns a port that was free a moment ago: it is bound to learn its number and released without
// ever listening, so a connect to it is refused.
int closedPort()
{
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// The thread in a fresh folder with the bundled master.cfg (or the given text), started in mode 2.
struct SService
{
  // Declared before the thread, so the folder is made first and removed after the thread is gone.
  CWorkFolder m_Folder;
  CInetServiceThread m_Thread;

  // The settings file has to be in place before the service comes up. The capture starts before
  // the thread does and lasts as long as this object; googletest allows one stdout capture at a
  // time, so a test must not start its own meanwhile.
  explicit SService(const std::string& masterCfg = std::string())
  {
    if (masterCfg.empty())
      std::filesystem::copy_file(std::string(KALVEX_DATA_DIR) + "/master.cfg", "master.cfg");
    else
      CWorkFolder::write("master.cfg", masterCfg);
    testing::internal::CaptureStdout();
    m_Thread.initService();
    m_Thread.startService(2);
  }
  ~SService()
  {
    // Stopping comes first, so that the thread's last output still falls into the capture.
    m_Thread.stopService();
    testing::internal::GetCapturedStdout();
  }
};

} // namespace

TEST(InetServiceThreadTest, BundledSettingsServeOffline)
{
  SService service;
  CInetServiceThread& thread = service.m_Thread;
  EXPECT_TRUE(thread.isOffline());
  // Mode 2 was asked for at the start, but the bundled settings name no host, which forces mode 1.
  EXPECT_EQ(thread.mode(), 1);
  EXPECT_EQ(thread.settings().m_iTryWebPort, 1);
  EXPECT_EQ(thread.settings().m_sReplyKey, DEFAULT_REPLY_KEY);

  // Posted types and the request numbers in results are two different numberings: 0 comes back as
  // 1, 7 as 6, 17 as 10 and 18 as 11.
  post(thread, 0, "login=pilot&stId=7");
  post(thread, 7, "crc=5&sessionId=fromPayload");
  auto results = collect(thread, 2);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(CInetServiceThread::describeInetResult(results[0].m_iRequest, results[0].m_iResult),
            "MIS_REQUEST_SUCCESS: MIST_LOGIN");
  SUVarValues login = answerOf(results[0]);
  EXPECT_EQ(login.getInt("STATUS"), 1);
  std::string sessionId = login.getText("sessionId");
  EXPECT_FALSE(sessionId.empty());
  EXPECT_EQ(results[1].m_iRequest, 6);
  SUVarValues crc = answerOf(results[1]);
  EXPECT_EQ(crc.getInt("crcOk"), 1);
  // The session of the last login replaces the one that the payload carried.
  EXPECT_EQ(crc.getText("sessionId"), sessionId);
  // The length counts the terminating zero as well.
  EXPECT_EQ(results[1].m_iLength, int(dataText(results[1]).size()) + 1);

  // Online-only requests are dropped in mode 1; 17 is served (the offline proxy does not know it).
  post(thread, 44, "");
  post(thread, 17, "logPartId=0");
  // Requests are worked in order, so an answer to 44 would have arrived ahead of this one and
  // failed the check for 10.
  results = collect(thread, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].m_iRequest, 10);
  EXPECT_EQ(results[0].m_iCode, 10000);

  // No parser is installed yet, so this request fails with 10031; the same request succeeds
  // further down once there is one.
  post(thread, 18, "fileName=missionReport(1)[0].mlg&logPartId=0");
  results = collect(thread, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].m_iRequest, 11);
  EXPECT_EQ(results[0].m_iResult, MIS_REQUEST_FAILED);
  EXPECT_EQ(results[0].m_iCode, 10031);

  installParser("STATUS=1&missionName=Missions/Coop/1_a&kills=3");
  CWorkFolder::write("missionReport(1)[0].mlg", "log");
  post(thread, 18, "fileName=missionReport(1)[0].mlg&logPartId=0");
  results = collect(thread, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(CInetServiceThread::describeInetResult(results[0].m_iRequest, results[0].m_iResult),
            "MIS_REQUEST_SUCCESS: MIST_SENDSTATSINGLE_OFFLINE");
  EXPECT_EQ(answerOf(results[0]).getInt("kills"), 3);
  // The parser runs inside lparser, hence the ../ before the log's name. The digit after -p is the
  // logPartId.
  EXPECT_EQ(CWorkFolder::read("lparser/argv.txt"), "-f -p0 ../missionReport(1)[0].mlg");

  EXPECT_TRUE(thread.stopService());
  EXPECT_FALSE(thread.isStarted());
  EXPECT_EQ(thread.state(), 2);
}

TEST(InetServiceThreadTest, ResultsAreCappedAndHandedOverOnce)
{
  SService service;
  CInetServiceThread& thread = service.m_Thread;
  // These types leave no result: the first one found below belongs to crc=0.
  for (const int type : {19, 20, 64, -1})
    post(thread, type, "x=1");
  for (int i = 0; i < 20; ++i)
    post(thread, 7, "crc=" + std::to_string(i));
  // Waits up to 10 s for the inbox to drain without taking any result. The requests are still
  // worked off when the result list is full.
  for (int i = 0; i < 1000 && !(thread.isEmpty() && thread.state() == 1); ++i)
    Sleep(10);
  // The two conditions above are read one after the other, not at one instant; the pause gives a
  // last request time to finish.
  Sleep(100);
  std::vector<SInetResult> results;
  thread.peekResults(&results);
  ASSERT_EQ(results.size(), 16u);
  // At the cap of 16 the newcomers are dropped and the oldest kept: 0 to 15 remain of 0 to 19.
  EXPECT_EQ(answerOf(results[0]).getInt("crc"), 0);
  EXPECT_EQ(answerOf(results[15]).getInt("crc"), 15);
  thread.peekResults(&results);
  EXPECT_TRUE(results.empty());
  // Handing the results over has made room, so new ones are stored again.
  post(thread, 7, "crc=99");
  results = collect(thread, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(answerOf(results[0]).getInt("crc"), 99);
}

// The request number comes first in the call and last in the text. Result 0 is a success, 1 a
// failure and 2 an expired login; a number without a name leaves its half of the text empty.
TEST(InetServiceThreadTest, DescribesResults)
{
  EXPECT_EQ(CInetServiceThread::describeInetResult(62, 1), "MIS_REQUEST_FAILED: MIST_REPORTSTABLE");
  EXPECT_EQ(CInetServiceThread::describeInetResult(57, 0), "MIS_REQUEST_SUCCESS: ");
  EXPECT_EQ(CInetServiceThread::describeInetResult(1, 1), "MIS_REQUEST_FAILED: MIST_LOGIN");
  EXPECT_EQ(CInetServiceThread::describeInetResult(0, 2), "MIS_LOGIN_EXPIRED: MIST_CONNECT");
  EXPECT_EQ(CInetServiceThread::describeInetResult(99, 7), ": ");
}

// A name without a colon gets port 443, while a colon with nothing behind it gives an empty port.
// Empty names in the middle are kept so that hosts and ports stay in step, but nothing is added
// after a final semicolon. Each call replaces the former content of both lists.
TEST(InetServiceThreadTest, SplitsProxyNames)
{
  std::vector<std::string> hosts, ports;
  splitProxyNames("a;b:8080", hosts, ports);
  EXPECT_EQ(hosts, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ports, (std::vector<std::string>{"443", "8080"}));
  splitProxyNames("a;;h:;", hosts, ports);
  EXPECT_EQ(hosts, (std::vector<std::string>{"a", "", "h"}));
  EXPECT_EQ(ports, (std::vector<std::string>{"443", "443", ""}));
  splitProxyNames("", hosts, ports);
  EXPECT_TRUE(hosts.empty());
}

TEST(InetServiceThreadTest, FailedChoiceAndRoutes)
{
  // Both probes off: no list proxy opens.
  SService service("\\iservice\\proxy_name = \"127.0.0.1:" + std::to_string(closedPort()) +
                   "\"\n\\iservice\\try_web_port = 0\n\\iservice\\try_ping = 0\n");
  CInetServiceThread& thread = service.m_Thread;
  // Naming a proxy is enough for the online mode, even if it cannot be reached.
  EXPECT_FALSE(thread.isOffline());
  EXPECT_EQ(thread.mode(), 2);
  post(thread, 7, "crc=1");
  // One post gives two results here: first the failed connect, then the request's own failure.
  auto results = collect(thread, 2);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(CInetServiceThread::describeInetResult(results[0].m_iRequest, results[0].m_iResult),
            "MIS_REQUEST_FAILED: MIST_CONNECT");
  EXPECT_EQ(results[1].m_iRequest, 6);
  EXPECT_EQ(results[1].m_iCode, INET_CODE_NO_PROXY);

  // Career actions go offline in every mode: no connect failure, the stand-in leaves no STATUS.
  SUVarValues upload;
  upload.set("MS_ACTION", "CAREER/GETSTATE");
  upload.set("MS_DATA", "x=1");
  post(thread, 58, upload.getString());
  upload.set("MS_ACTION", "CAREER/NOPE");
  post(thread, 58, upload.getString());
  // Three results for two posts: one for GETSTATE, then a failed connect and the request's own
  // result for NOPE.
  results = collect(thread, 3);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].m_iRequest, 57);
  EXPECT_EQ(results[0].m_iCode, INET_CODE_NO_PROXY);
  EXPECT_EQ(answerOf(results[0]).getText("MS_ACTION"), "CAREER/GETSTATE");
  EXPECT_EQ(results[1].m_iRequest, 0); // CAREER/NOPE takes the online route
  EXPECT_EQ(answerOf(results[2]).getInt("STATUS"), 2);
  EXPECT_EQ(answerOf(results[2]).getText("MS_ACTION"), "CAREER/NOPE");

  // The ping list keeps the first ip of a serverId and works one server per pass.
  SUVarValuesTable rows;
  for (auto [id, ip] : {std::pair{"s1", "127.0.0.1"}, {"s1", "127.0.0.2"}, {"s2", "300.0.0.1"}})
  {
    SUVarValues& row = rows.addRow();
    row.set("serverId", id);
    row.set("ip", ip);
  }
  post(thread, 50, rows.getString());
  results = collect(thread, 2);
  ASSERT_EQ(results.size(), 2u);
  // Each server comes back as a table of one row. pingsLeft counts the servers still waiting, 1
  // and then 0, which tells the owner when the list is done.
  SUVarValuesTable first(dataText(results[0])), second(dataText(results[1]));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(results[0].m_iRequest, 2);
  // Here the length is that of the text alone, without the terminating zero counted for other
  // answers.
  EXPECT_EQ(results[0].m_iLength, int(first.getString().size()));
  EXPECT_EQ(first[0].getText("serverId"), "s1");
  EXPECT_EQ(first[0].getText("ip"), "127.0.0.1");
  EXPECT_EQ(first[0].getInt64("pingsLeft"), 1);
  EXPECT_EQ(second[0].getText("serverId"), "s2");
  EXPECT_EQ(second[0].getFloat("ping"), -1.0f);
  EXPECT_EQ(second[0].getInt64("pingsLeft"), 0);
}

TEST(InetServiceThreadTest, KeepAliveEveryFifteenSecondsAcrossTheTickWrap)
{
  EXPECT_TRUE(keepAliveDue(15000, 0));
  EXPECT_FALSE(keepAliveDue(14999, 0));
  // The elapsed time is an unsigned difference, so it survives the wrap: 0x1000 - 0xFFFFF000 is
  // 0x2000, or 8192 ms, which is too early. The next line gives 0x4000, or 16384 ms, which is due.
  EXPECT_FALSE(keepAliveDue(0x00001000u, 0xFFFFF000u));
  EXPECT_TRUE(keepAliveDue(0x00003000u, 0xFFFFF000u));
  // 40 s of 100 ms passes starting 5 s before the wrap.
  std::uint32_t last = 0xFFFFFFFFu - 5000, posts = 0;
  for (std::uint32_t now = last, pass = 0; pass < 400; ++pass, now += 100)
    if (keepAliveDue(now, last))
    {
      ++posts;
      last = now;
    }
  // The posts fall at 15 s and 30 s; the third would need 45 s.
  EXPECT_EQ(posts, 2u);

  CThreadBuffer inbox(1024);
  CServerKeepAlive keepAlive(&inbox);
  ASSERT_TRUE(keepAlive.startRun());
  Sleep(250);
  keepAlive.stopRun();
  EXPECT_TRUE(inbox.isEmpty()); // the first one follows 15 s after the start
}

// Shares one web server between the tests of the suite, while each test gets a service of its own.
// What the server answers is steered by files in its folder and by fields of the request itself.
class OnlineServiceTest : public testing::Test
{
protected:
  static void SetUpTestSuite() { s_pServer = startEncodingWebServer("https", BODY_KEY_TEXT, s_sReplyKey); }
  static void TearDownTestSuite() { delete s_pServer; }

  // Both files are written anew for each test, because tests change them and the server outlives
  // the test. If the server has no port, the ASSERT ends the setup and googletest skips the test
  // body.
  void SetUp() override
  {
    ASSERT_NE(s_pServer->port(), 0);
    CWorkFolder::write(s_pServer->file("proxylist.txt"), "127.0.0.1:{port};A");
    CWorkFolder::write(s_pServer->file("login.txt"), "STATUS=1&userId=pilot&sessionId=S-42");
    m_pService = std::make_unique<SService>(
      "\\iservice\\proxy_name = \"127.0.0.1:" + s_pServer->portText() + "\"\n\\iservice\\ca_file = \"" +
      s_pServer->file("ca.pem") + "\"\n\\iservice\\reply_key = \"" + s_sReplyKey +
      "\"\n\\iservice\\body_key = \"" + BODY_KEY_TEXT + "\"\n");
  }
  // Destroying the service stops its thread and ends the stdout capture, which the next test's
  // setup needs to start its own.
  void TearDown() override { m_pService.reset(); }

  CInetServiceThread& thread() { return m_pService->m_Thread; }

  // Posts one request and waits for one result. After a time-out it returns a result full of -1,
  // so that the caller's checks fail instead of reading an empty list. It does not suit requests
  // that also report a failed connect, since those leave two results.
  SInetResult serve(int type, const std::string& payload)
  {
    post(thread(), type, payload);
    auto results = collect(thread(), 1);
    return results.empty() ? SInetResult{-1, {}, -1, -1, -1} : results[0];
  }

  // The body the web service received, from its echo answer.
  static SUVarValues sentBody(const SInetResult& result)
  {
    return SUVarValues(fromHex(answerOf(result).getText("bodyhex")));
  }

  static std::string s_sReplyKey;
  static CWebServerProcess* s_pServer;
  std::unique_ptr<SService> m_pService;
};

std::string OnlineServiceTest::s_sReplyKey;
CWebServerProcess* OnlineServiceTest::s_pServer = nullptr;

TEST_F(OnlineServiceTest, LoginSessionTravelsWithLaterRequests)
{
  EXPECT_EQ(thread().mode(), 2);
  SInetResult login = serve(0, "login=pilot&password=secret&sessionId=old");
  EXPECT_EQ(login.m_iRequest, 1);
  ASSERT_EQ(login.m_iResult, MIS_REQUEST_SUCCESS) << login.m_iCode;
  EXPECT_EQ(answerOf(login).getText("sessionId"), "S-42");

  SInetResult crc = serve(7, "crc=5&sessionId=fromPayload");
  ASSERT_EQ(crc.m_iResult, MIS_REQUEST_SUCCESS);
  EXPECT_EQ(answerOf(crc).getText("action"), "DATA/CHECKMISSIONCRC");
  // The request went out with the session from the login answer, not with the one in its payload.
  EXPECT_EQ(sentBody(crc).getText("sessionId"), "S-42");
  EXPECT_EQ(sentBody(crc).getInt("crc"), 5);

  // An expired login keeps the session.
  CWorkFolder::write(s_pServer->file("login.txt"), "STATUS=-1");
  login = serve(0, "login=pilot");
  // A login answered with STATUS=-1 counts as expired, not as failed, and carries no data.
  EXPECT_EQ(login.m_iResult, MIS_LOGIN_EXPIRED);
  EXPECT_EQ(login.m_iLength, 0);
  EXPECT_EQ(sentBody(serve(7, "crc=6")).getText("sessionId"), "S-42");

  // Type 52 sends an empty body: neither its payload nor the session goes along.
  EXPECT_TRUE(sentBody(serve(52, "ignored=1")).empty());
}

// The answer field makes the web server reply with that very text, and the fail field makes it
// refuse. A missing STATUS, a missing answer and an unexpected STATUS must each give their own
// code; the last one is passed on as it is, here 7.
TEST_F(OnlineServiceTest, JudgesAnswers)
{
  SUVarValues noStatus, failed;
  noStatus.set("answer", "crcOk=1");
  failed.set("fail", 1);
  SInetResult result = serve(7, noStatus.getString());
  EXPECT_EQ(result.m_iResult, MIS_REQUEST_FAILED);
  EXPECT_EQ(result.m_iCode, INET_CODE_NO_STATUS);
  result = serve(7, failed.getString());
  EXPECT_EQ(result.m_iCode, INET_CODE_NO_ANSWER);
  SUVarValues other;
  other.set("answer", "STATUS=7");
  EXPECT_EQ(serve(7, other.getString()).m_iCode, 7);
}

TEST_F(OnlineServiceTest, PiecewiseAwards)
{
  // The pieces are joined byte for byte, so a cut inside a name is harmless: the two make
  // medal=1&rank=3. Type 33 only collects and gives no result; type 35 sends.
  post(thread(), 33, "medal=1&ra");
  post(thread(), 33, "nk=3");
  SInetResult awards = serve(35, "");
  EXPECT_EQ(awards.m_iRequest, 29);
  SUVarValues sent = sentBody(awards);
  EXPECT_EQ(sent.getInt("medal"), 1);
  EXPECT_EQ(sent.getInt("rank"), 3);
  // Sending has emptied the collected text, so a second request carries nothing but the session.
  sent = sentBody(serve(35, ""));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent.key(0), "sessionId");
}

TEST_F(OnlineServiceTest, PreconnectFillsTheRegisteredRecord)
{
  SPreconnectData record;
  // The service fills this record later from its own thread, so it has to live until done is set.
  std::uint32_t handle = thread().registerPreconnect(&record);
  SUVarValues parameters;
  parameters.set("answer", "STATUS=1&serverState=1&missionCrc=77&fullMissionName=Missions/a.mission&port=28000");
  std::string payload = parameters.getString();
  // The payload is the text, a zero byte, and then the four raw bytes of the handle in the
  // machine's byte order.
  payload.push_back('\0');
  payload.append(reinterpret_cast<const char*>(&handle), sizeof(handle));
  SInetResult result = serve(57, payload);
  EXPECT_EQ(result.m_iRequest, 56);
  // The result is added before the record is filled: the owner polls the record's flag.
  ASSERT_TRUE(waitUntil([&] { return record.done.load(); }));
  EXPECT_EQ(record.status, 14);
  EXPECT_EQ(record.missionCrc, 77);
  EXPECT_STREQ(record.fullMissionName, "Missions/a.mission");
  EXPECT_EQ(record.port, 28000);

  // A handle is served once: the second time it is unknown and fills nothing. The thread is ready
  // again only once the request, filling included, is over.
  record.done.store(false);
  record.port = 0;
  EXPECT_EQ(serve(57, payload).m_iRequest, 56);
  ASSERT_TRUE(waitUntil([&] { return thread().state() == 1; }));
  EXPECT_FALSE(record.done.load());
  EXPECT_EQ(record.port, 0);
}

TEST(InetServiceThreadTest, WaitingRequestsAreServedBeforeARestartOrAStop)
{
  SService service;
  CInetServiceThread& thread = service.m_Thread;
  for (int i = 0; i < 3; ++i)
    post(thread, 7, "crc=" + std::to_string(i));
  // The restart returns after the three waiting requests are worked, and their results are still
  // there to collect afterwards.
  thread.startService(0);
  EXPECT_EQ(thread.state(), 1);
  EXPECT_EQ(thread.mode(), 1); // no host: offline whatever the owner asks
  auto results = collect(thread, 3);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(answerOf(results[2]).getInt("crc"), 2);

  post(thread, 0, "login=pilot&stId=1");
  post(thread, 7, "crc=7");
  EXPECT_TRUE(thread.stopService());
  EXPECT_FALSE(thread.isStarted());
  EXPECT_EQ(thread.state(), 2);
  thread.peekResults(&results);
  // One look without waiting is enough: stopService returns after both requests have been
  // answered.
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1].m_iRequest, 6);
  EXPECT_TRUE(thread.isEmpty());
  EXPECT_TRUE(thread.stopService()); // a second stop finds nothing to do

  // initService starts it again.
  thread.initService();
  thread.startService(2);
  post(thread, 7, "crc=8");
  results = collect(thread, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(answerOf(results[0]).getInt("crc"), 8);
}

TEST_F(OnlineServiceTest, ChoosesAmongCandidates)
{
  // An unreachable candidate is passed over for the next one.
  CWorkFolder::write(s_pServer->file("proxylist.txt"),
                     "127.0.0.1:" + std::to_string(closedPort()) + ";X\n127.0.0.1:{port};A");
  // The candidates are chosen at the first request, so a list written after the service started
  // still counts.
  SInetResult result = serve(7, "crc=1");
  EXPECT_EQ(result.m_iResult, MIS_REQUEST_SUCCESS);
  EXPECT_EQ(answerOf(result).getText("action"), "DATA/CHECKMISSIONCRC");

  // server_debug names the one host to use: none matches.
  m_pService.reset();
  // The old service is reset beforehand, because make_unique would otherwise build the new one
  // while the old still holds the stdout capture.
  m_pService = std::make_unique<SService>("\\iservice\\proxy_name = \"127.0.0.1:" + s_pServer->portText() +
                                          "\"\n\\iservice\\ca_file = \"" + s_pServer->file("ca.pem") +
                                          "\"\n\\iservice\\body_key = \"" + BODY_KEY_TEXT +
                                          "\"\n\\iservice\\server_debug = \"nomatch\"\n");
  post(thread(), 7, "crc=2");
  auto results = collect(thread(), 2);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].m_iRequest, 0);
  EXPECT_EQ(results[1].m_iCode, INET_CODE_NO_PROXY);
}
