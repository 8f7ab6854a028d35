/*
 * Tests the proxies directly, without the service thread around them. The offline proxy answers
 * requests itself and runs a parser program on mission logs; the online one sends them to a local
 * web server. Both work on a shared context that holds the user folder, the campaigns and the log
 * parts kept for later, so a request's outcome may depend on those sent before it. The tests
 * therefore check the context and the files on disk as well as the replies.
 */
#include "WebServerProcess.h"
#include "WorkFolder.h"

#include "interfaces/common/UVarValues.h"
#include "online/InetSettings.h"
#include "online/QAVProxyOffline.h"
#include "online/QAVProxyOnline.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

using namespace NetConsoleSpace;

namespace
{

const char* const PROXY_BODY_KEY_TEXT = "5a3c9621";

std::string status(const std::string& reply)
{
  return SUVarValues(reply).getText("STATUS");
}

// Installs a python program as the offline log parser: it records its arguments and folder in
// argv.txt and copies result.txt, when there is one, to out.result.
void installProxyParser(const std::string& result)
{
  std::filesystem::create_directories("lparser");
  CWorkFolder::write("lparser/TeZ.LogParser.Offline.exe",
                     std::string("#!") + KALVEX_PYTHON +
                       "\nimport os, shutil, sys\n"
                       "open('argv.txt', 'w').write('\\n'.join(sys.argv[1:] + [os.path.basename(os.getcwd())]))\n"
                       "if os.path.exists('result.txt'):\n"
                       "    shutil.copy('result.txt', 'out.result')\n");
  ::chmod("lparser/TeZ.LogParser.Offline.exe", 0755);
  // With an empty result no result.txt is written, and one left by an earlier call stays in place.
  if (!result.empty())
    CWorkFolder::write("lparser/result.txt", result);
}

// Builds a parser result with nested tables, each stored as text in one value. The row for side 2
// comes first, so a reader that takes the first row instead of looking up the player's coalition
// gets the wrong mission result. The coalition passed should differ from 2, or two rows share an
// id.
std::string parserResult(const std::string& missionName, int coalition, int missionResult)
{
  SUVarValuesTable coalitions, players;
  SUVarValues& side = coalitions.addRow();
  side.set("id", 2);
  side.set("missionResult", 2);
  SUVarValues& own = coalitions.addRow();
  own.set("id", coalition);
  own.set("missionResult", missionResult);
  players.addRow().set("coalition", coalition);
  SUVarValues result;
  result.set("STATUS", 1);
  result.set("missionName", missionName);
  result.set("coalitions", coalitions.getString());
  result.set("players", players.getString());
  return result.getString();
}

// Pairs an offline proxy with its own context. The context is declared first because the proxy is
// given a pointer to it and must not outlive it.
struct SOfflineProxy
{
  SProxyContext m_Context;
  CQAVProxyOffline m_Proxy;
  SOfflineProxy() { m_Proxy.setContext(&m_Context); }

  // The reply can be filled beforehand, which shows whether the proxy wrote to it. Offline, even
  // an answer with an error STATUS counts as sent, hence the EXPECT_TRUE for each call.
  std::string send(const std::string& action, const SUVarValues& body, const std::string& logPath = "",
                   std::string reply = "")
  {
    EXPECT_TRUE(m_Proxy.sendRequest(action, body.getString(), reply, logPath));
    return reply;
  }
};

SUVarValues body(std::initializer_list<std::pair<const char*, std::string>> pairs)
{
  SUVarValues values;
  for (const auto& [key, value] : pairs)
    values.set(key, value);
  return values;
}

} // namespace

TEST(ProxyTest, CreatesByKind)
{
  // The first argument picks the kind: 0 the plain base, 1 offline, 2 online, while 3 gives null.
  // Without a port the last argument decides between 443 and 80.
  EXPECT_EQ(createProxy(3, "127.0.0.1", "A", "", true), nullptr);
  std::unique_ptr<CBaseQavProxy> online(createProxy(2, "127.0.0.1", "A", "", true));
  ASSERT_NE(dynamic_cast<CQAVProxyOnline*>(online.get()), nullptr);
  EXPECT_EQ(online->getPort(), "443");
  EXPECT_EQ(online->getName(), "A");
  EXPECT_EQ(online->getAddress(), ::inet_addr("127.0.0.1"));
  std::unique_ptr<CBaseQavProxy> plain(createProxy(0, "127.0.0.1", "B", "", false));
  EXPECT_EQ(plain->getPort(), "80");
  testing::internal::CaptureStdout();
  std::string reply;
  // The plain base cannot send anything: each request fails and prints a response code of -1.
  EXPECT_FALSE(plain->sendRequest("MASTER/LOGIN", "", reply, ""));
  EXPECT_EQ(plain->updateProxyList(), -1);
  EXPECT_TRUE(plain->requestFailed());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "FAIL: response code = -1\n");

  std::unique_ptr<CBaseQavProxy> offline(createProxy(1, "ignored", "x", "1", true));
  ASSERT_NE(dynamic_cast<CQAVProxyOffline*>(offline.get()), nullptr);
  // The offline proxy drops the host name it is given.
  EXPECT_EQ(offline->getHostName(), "");
  EXPECT_EQ(offline->updateProxyList(), 1);
  EXPECT_EQ(offline->ping(), 1);
  EXPECT_EQ(offline->checkWebPort(), 0);
  EXPECT_TRUE(offline->open(false, false, true));
  ASSERT_EQ(offline->getProxyList().size(), 1u);
  EXPECT_EQ(offline->getProxyList().size(), 1u); // made once
}

TEST(ProxyTest, SplitsTextsAndKnowsCareerActions)
{
  // Empty parts in the middle are kept and one after the final separator is dropped. An empty text
  // gives no parts at all, not one empty part.
  EXPECT_EQ(splitText("a;b;;c;", ';'), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(splitText("abc", ';'), (std::vector<std::string>{"abc"}));
  EXPECT_TRUE(splitText("", ';').empty());
  EXPECT_TRUE(isCareerAction("CAREER/GETSTATE"));
  EXPECT_TRUE(isCareerAction("CAREER/GETRANDOMNAMES"));
  // Both the CAREER/ prefix and a known action name are needed; this line and the next each lack
  // one.
  EXPECT_FALSE(isCareerAction("CAREER/NOPE"));
  EXPECT_FALSE(isCareerAction("MASTER/GETSTATE"));
}

TEST(ProxyTest, OfflineAnswers)
{
  CWorkFolder folder;
  SOfflineProxy offline;
  SUVarValues login(offline.send("MASTER/LOGIN", body({{"login", "pilot"}, {"stId", "7"}})));
  EXPECT_EQ(login.getInt("STATUS"), 1);
  EXPECT_EQ(login.getText("userId"), "pilot");
  EXPECT_EQ(login.getText("sessionId").size(), 16u);
  EXPECT_TRUE(login.has("list") && login.has("packList"));
  // The folder name is the login and the stId joined by an underscore.
  EXPECT_EQ(offline.m_Context.userFolder, "pilot_7");
  offline.send("MASTER/LOGIN", body({{"login", "../../etc"}, {"stId", "x"}}));
  // Slashes in a login become underscores, so the name stays a single folder and cannot climb out
  // of its parent.
  EXPECT_EQ(offline.m_Context.userFolder, ".._.._etc_x");

  SUVarValues personages(offline.send("MASTER/GETPERSONAGES", SUVarValues()));
  EXPECT_EQ(personages.getInt("STATUS"), 1);
  // The default of -1 tells a count of 0 from a missing one.
  EXPECT_EQ(personages.getInt("personageCount", -1), 0);
  SUVarValues crc(offline.send("DATA/CHECKMISSIONCRC", body({{"crc", "1234"}})));
  EXPECT_EQ(crc.getText("crc"), "1234");
  EXPECT_EQ(crc.getInt("crcOk"), 1);
  EXPECT_EQ(crc.getInt("STATUS"), 1);
  SUVarValues campaigns(offline.send("DATA/GETCAMPAIGNS", SUVarValues()));
  EXPECT_EQ(campaigns.getInt("STATUS"), 1);
  EXPECT_TRUE(campaigns.has("list"));

  // An action that the offline proxy does not know is answered with STATUS 10000.
  EXPECT_EQ(status(offline.send("CAREER/NOPE", SUVarValues())), "10000");
  // A known career action leaves the reply untouched.
  EXPECT_EQ(offline.send("CAREER/GETSTATE", SUVarValues(), "", "as passed"), "as passed");
}

TEST(ProxyTest, OfflineStatisticsRunTheParser)
{
  CWorkFolder folder;
  SOfflineProxy offline;
  offline.send("MASTER/LOGIN", body({{"login", "pilot"}, {"stId", "7"}}));
  CWorkFolder::write("missionReport(2026)[0].mlg", "part zero;");
  CWorkFolder::write("missionReport(2026)[1].mlg", "part one;");
  SUVarValues part0 = body({{"fileName", "missionReport(2026)[0].mlg"}, {"logPartId", "0"}});

  // 10031 means that there was no parser to run. The log part is held all the same: "part zero;"
  // has 10 bytes.
  EXPECT_EQ(status(offline.send("MASTER/SENDSTATOFFLINE", part0, "missionReport(2026)[0].mlg")), "10031");
  EXPECT_EQ(offline.m_Context.heldLog.GetSize(), 10);

  installProxyParser(""); // runs, leaves no result: a stale one must not count
  CWorkFolder::write("lparser/out.result", "STATUS=1&missionName=stale");
  // The parser ran but left nothing, which gives 10032. The stale file must be gone before the
  // run, or its STATUS=1 would be taken for an answer.
  EXPECT_EQ(status(offline.send("MASTER/SENDSTATOFFLINE", part0, "missionReport(2026)[0].mlg")), "10032");
  EXPECT_EQ(CWorkFolder::read("lparser/argv.txt"), "-f\n-p0\n../missionReport(2026)[0].mlg\nlparser");
  EXPECT_EQ(offline.m_Context.heldLog.GetSize(), 10); // part 0 starts afresh

  // From here on the parser reports mission 3 as won by the player's side.
  installProxyParser(parserResult("Missions/Campaign1/3_attack.mission", 1, 1));
  SProxyContext& context = offline.m_Context;
  SUVarValues& campaign = context.campaigns.addRow();
  // Differs from the mission's folder in case and in the kind of slash, and must match it
  // nevertheless.
  campaign.set("path", "missions\\CAMPAIGN1");
  campaign.set("mission", 3);
  campaign.set("state", 2);
  // finalChunk makes this the last part, so the held parts are written out as one log.
  SUVarValues part1 = body({{"logPartId", "1"}, {"finalChunk", "1"}});
  SUVarValues answer(offline.send("MASTER/SENDSTATOFFLINE", part1, "missionReport(2026)[1].mlg"));
  EXPECT_EQ(answer.getInt("STATUS"), 1);
  EXPECT_EQ(answer.getText("missionName"), "Missions/Campaign1/3_attack.mission");
  EXPECT_EQ(CWorkFolder::read("lparser/argv.txt"), "-f\n-p1\n../missionReport(2026)[1].mlg\nlparser");
  EXPECT_FALSE(std::filesystem::exists("lparser/out.result"));
  // Part 0 was held by the earlier request although that one ended in an error. The joined file
  // goes to the user's folder and loses the part number from its name.
  EXPECT_EQ(CWorkFolder::read("FlightLogs/pilot_7/missionReport(2026).mlg"), "part zero;part one;");
  EXPECT_EQ(context.campaigns[0].getInt("mission"), 3);
  // The win takes the campaign from state 2 to 1 while the mission number stays at 3.
  EXPECT_EQ(context.campaigns[0].getInt("state"), 1);
}

// Calls advanceCampaign directly, so no parser or log file is needed. Each case starts from a
// fresh campaign at mission 3 in state 2. The folder in front of the mission name has to match the
// campaign's path, and the number before the underscore is the mission.
TEST(ProxyTest, AdvancesCampaigns)
{
  struct SCase
  {
    const char* m_pMission;
    int m_iResult;
    int m_iMission, m_iState;
  };
  const SCase cases[] = {
    {"campaign1/3_a", 1, 3, 1}, // state 2 and a win
    {"campaign1/2_a", 2, 3, 2}, // an earlier mission changes nothing
    {"campaign1/4_a", 2, 4, 2}, // a later one moves on
    {"3_a", 1, 3, 2},           // no folder part
    {"other/3_a", 1, 3, 2},
  };
  for (const SCase& c : cases)
  {
    SOfflineProxy offline;
    SUVarValues& campaign = offline.m_Context.campaigns.addRow();
    campaign.set("path", "Campaign1");
    campaign.set("mission", 3);
    campaign.set("state", 2);
    offline.m_Proxy.advanceCampaign(parserResult(c.m_pMission, 1, c.m_iResult));
    EXPECT_EQ(offline.m_Context.campaigns[0].getInt("mission"), c.m_iMission) << c.m_pMission;
    EXPECT_EQ(offline.m_Context.campaigns[0].getInt("state"), c.m_iState) << c.m_pMission;
  }
}

// Keeps one web server for the suite and gives each test a new proxy and context, so that held log
// parts do not leak from one test into the next.
class OnlineProxyTest : public testing::Test
{
protected:
  static void SetUpTestSuite() { s_pServer = new CWebServerProcess("https", PROXY_BODY_KEY_TEXT); }
  static void TearDownTestSuite() { delete s_pServer; }

  // The CA file and the body key are put into the context before open(), which already talks to
  // the server. The key is made from the same text that the server was started with, so that both
  // ends agree on the request bodies.
  void SetUp() override
  {
    ASSERT_NE(s_pServer->port(), 0);
    m_Context.client.m_sCaFile = s_pServer->file("ca.pem");
    InetService::parseBodyKey(PROXY_BODY_KEY_TEXT, m_Context.client.m_BodyKey);
    m_pProxy = std::make_unique<CQAVProxyOnline>("127.0.0.1", "A", s_pServer->portText(), true);
    m_pProxy->setContext(&m_Context);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m_pProxy->open(false, true, true));
    testing::internal::GetCapturedStdout();
  }

  // Captures the output of this one call, so m_sOutput holds the text of the latest send alone.
  bool send(const std::string& action, const SUVarValues& values, const std::string& logPath, std::string& reply)
  {
    testing::internal::CaptureStdout();
    bool sent = m_pProxy->sendRequest(action, values.getString(), reply, logPath);
    m_sOutput = testing::internal::GetCapturedStdout();
    return sent;
  }

  static CWebServerProcess* s_pServer;
  SProxyContext m_Context;
  std::unique_ptr<CQAVProxyOnline> m_pProxy;
  std::string m_sOutput;
};

CWebServerProcess* OnlineProxyTest::s_pServer = nullptr;

TEST_F(OnlineProxyTest, ReadsProxyLists)
{
  CWorkFolder::write(s_pServer->file("proxylist.txt"), "127.0.0.1:8443;A\nlocalhost;B\nx;y;z");
  testing::internal::CaptureStdout();
  // Two of the three lines count; x;y;z has a part too many and is reported instead.
  EXPECT_EQ(m_pProxy->updateProxyList(), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: wrong format [x;y;z]\n");
  const auto& list = m_pProxy->getProxyList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->getHostName(), "127.0.0.1");
  EXPECT_EQ(list[1]->getHostName(), "localhost");
  EXPECT_EQ(list[1]->getName(), "B");
  EXPECT_EQ(list[0]->getPort(), "8443");
  // The second line names no port and ends up with the 8443 of the line above it, not with this
  // proxy's own port.
  EXPECT_EQ(list[1]->getPort(), "8443");
  EXPECT_EQ(list[1]->getAddress(), ::inet_addr("127.0.0.1"));
  // Proxies made from the list share the context of the one that read it.
  EXPECT_EQ(list[0]->context(), &m_Context);
}

// A hostile or broken list: binary and very long bad lines are shown short, a few of them, and
// no more proxies are taken than can be probed.
TEST_F(OnlineProxyTest, AHugeProxyListIsCutAndItsBadLinesAreShownShortAndEscaped)
{
  std::string listing;
  // The addresses repeat after 250 lines, but each line has its own name and counts as a proxy of
  // its own.
  for (int i = 0; i < 20000; ++i)
    listing += "127.0.0." + std::to_string(i % 250 + 1) + ";P" + std::to_string(i) + "\n";
  listing += std::string("bin\x01\x7f") + "\n" + std::string(100000, 'a') + "\n";
  for (int i = 0; i < 7; ++i)
    listing += "bad" + std::to_string(i) + "\n";
  CWorkFolder::write(s_pServer->file("proxylist.txt"), listing);
  testing::internal::CaptureStdout();
  EXPECT_EQ(m_pProxy->updateProxyList(), CQAVProxyOnline::MAX_PROXIES);
  // Of the nine bad lines five are shown and four just counted. They stand behind the 20000 good
  // ones, so reading goes on after the limit of 64 is reached, and 19936 are left out. Unprintable
  // bytes appear as \x codes, and a long line is cut after 80 characters.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: wrong format [bin\\x01\\x7F]\n"
            "ERROR: wrong format [" + std::string(80, 'a') + "...]\n"
            "ERROR: wrong format [bad0]\n"
            "ERROR: wrong format [bad1]\n"
            "ERROR: wrong format [bad2]\n"
            "ERROR: 4 more lines of wrong format\n"
            "ERROR: 19936 proxies past the first 64 left out\n");
  EXPECT_EQ(m_pProxy->getProxyList().size(), 64u);
}

TEST_F(OnlineProxyTest, HoldsFailedStatisticsForTheNextUpload)
{
  CWorkFolder folder;
  std::string reply;
  for (int part = 0; part < 3; ++part)
  {
    std::string path = "part" + std::to_string(part) + ".mlg";
    CWorkFolder::write(path, "<" + std::to_string(part) + ">");
    SUVarValues values = body({{"logPartId", std::to_string(part)}, {"keepLog", "1"}});
    // The server refuses parts 0 and 1, so the held log grows to <0> and then <0><1>. Part 2 goes
    // through and takes both along in front of its own text.
    if (part < 2)
      values.set("fail", 1);
    EXPECT_EQ(send("MASTER/SENDSTAT", values, path, reply), part == 2) << part;
    EXPECT_TRUE(std::filesystem::exists(path)); // keepLog 1
  }
  // This looks at the output of part 2 alone, since each send replaces the text.
  EXPECT_EQ(m_sOutput.find("FAIL"), std::string::npos);
  EXPECT_EQ(SUVarValues(reply).getText("loghex"), "3c303e3c313e3c323e"); // <0><1><2>
  // A successful upload empties the held log; otherwise the next one would send the same parts
  // again.
  EXPECT_EQ(m_Context.heldLog.GetSize(), 0);

  // keepLog 0 deletes after a success and after a failure; NORESEND holds nothing.
  CWorkFolder::write("next.mlg", "<n>");
  EXPECT_TRUE(send("MASTER/SENDSTAT", body({{"logPartId", "0"}, {"keepLog", "0"}}), "next.mlg", reply));
  EXPECT_EQ(SUVarValues(reply).getText("loghex"), "3c6e3e");
  EXPECT_FALSE(std::filesystem::exists("next.mlg"));
  CWorkFolder::write("lost.mlg", "<l>");
  // The body has no keepLog, and the file is deleted just as with keepLog 0.
  EXPECT_FALSE(send("MASTER/SENDSTAT", body({{"logPartId", "1"}, {"NORESEND", ""}, {"fail", "1"}}), "lost.mlg",
                    reply));
  EXPECT_NE(m_sOutput.find("FAIL: response code = 500\n"), std::string::npos);
  EXPECT_EQ(m_Context.heldLog.GetSize(), 0);
  EXPECT_FALSE(std::filesystem::exists("lost.mlg"));
}

TEST_F(OnlineProxyTest, UndecodableLoginAnswer)
{
  std::string reply;
  EXPECT_TRUE(send("MASTER/LOGIN", body({{"answer", "not encoded"}}), "", reply));
  // A login answer has to be decoded first. If that fails, the send still succeeds and the error
  // shows in the reply as STATUS 10030; the answer to the other action below is passed on as it
  // came.
  EXPECT_EQ(status(reply), "10030");
  EXPECT_TRUE(send("DATA/CHECKMISSIONCRC", body({{"answer", "crcOk=1"}}), "", reply));
  EXPECT_EQ(reply, "crcOk=1");
}
