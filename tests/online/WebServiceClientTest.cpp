/*
 * Tests the web service client against local HTTPS and HTTP servers, along with the body
 * scrambler, base64 and mission log packing it is used with. The two servers start once for the
 * fixture's suite and are shared by its tests, which reach them by port and take certificate files
 * from the HTTPS server's folder. A request usually goes through quietRequest(), which captures
 * what the client prints; the server echoes what it received as lines that fields() turns into a
 * map. The other tests need no server.
 */
#include "WebServerProcess.h"
#include "tests/support/BoxLog.h"

#include "online/Base64.h"
#include "online/WebServiceClient.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace InetService;

namespace
{

const char* const WEB_SERVICE_CLIENT_BODY_KEY_TEXT = "5a3c9621";

std::string hexOf(const std::string& bytes)
{
  static const char digits[] = "0123456789abcdef";
  std::string text;
  // The unsigned type keeps bytes from 0x80 up from becoming negative indexes; 0xAF gives "af".
  for (unsigned char c : bytes)
  {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

// The server's answer to an echo action: one "key=value" per line.
std::map<std::string, std::string> fields(const std::string& text)
{
  // A line is split at its first '=', so later ones stay in the value. A line without '=' becomes
  // both key and value, since npos + 1 wraps to 0, and a repeated key keeps its last value.
  std::map<std::string, std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    out[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  return out;
}

SWebClientSettings settings(bool https, const std::string& caFile)
{
  SWebClientSettings out;
  out.m_bHttps = https;
  // With ping off, the check at creation rests on the web port alone, so the tests do not depend
  // on ping being permitted.
  out.m_bTryPing = false;
  out.m_bTryWebPort = true;
  out.m_sCaFile = caFile;
  return out;
}

class WebServiceClientTest : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    s_pHttps = new CWebServerProcess("https", WEB_SERVICE_CLIENT_BODY_KEY_TEXT);
    s_pHttp = new CWebServerProcess("http", WEB_SERVICE_CLIENT_BODY_KEY_TEXT);
  }
  static void TearDownTestSuite()
  {
    // Deleting a server also removes its folder, so files such as ca.pem must not be used after
    // this point.
    delete s_pHttps;
    delete s_pHttp;
  }
  void SetUp() override
  {
    // The port stays 0 when the server did not report one in time. A failed ASSERT here keeps the
    // test body from running against nothing.
    ASSERT_NE(s_pHttps->port(), 0) << "the HTTPS test server did not start";
    ASSERT_NE(s_pHttp->port(), 0) << "the HTTP test server did not start";
  }

  static std::unique_ptr<CWebServiceClient> httpsClient(const std::string& caFile)
  {
    // The second argument asks for the host check at creation. Its warning is printed here, before
    // quietRequest() starts capturing, and so is not part of a request's output.
    return std::make_unique<CWebServiceClient>(settings(true, caFile), true, "127.0.0.1", s_pHttps->portText());
  }

  static std::unique_ptr<SActionReply> quietRequest(CWebServiceClient& client, const SActionRequest& request,
                                                    std::string* output = nullptr)
  {
    // GoogleTest allows one stdout capture at a time, so this helper must not be called while a
    // test holds its own.
    testing::internal::CaptureStdout();
    auto reply = client.WebServiceRequest(request);
    std::string printed = testing::internal::GetCapturedStdout();
    if (output)
      *output = printed;
    return reply;
  }

  static CWebServerProcess* s_pHttps;
  static CWebServerProcess* s_pHttp;
};

CWebServerProcess* WebServiceClientTest::s_pHttps = nullptr;
CWebServerProcess* WebServiceClientTest::s_pHttp = nullptr;

} // namespace

TEST(BodyScramblerTest, ScramblesInWholeGroups)
{
  const std::uint8_t body[] = {'a', 'b', 'c', 'd', 0};
  std::vector<std::uint8_t> scrambled = scrambleBody(body, sizeof(body), DEFAULT_BODY_KEY);
  // Five bytes are filled up to two groups of four; the 8 bytes then make 12 base64 characters.
  ASSERT_EQ(scrambled.size(), 8u);
  EXPECT_EQ(base64Encode(scrambled.data(), scrambled.size()).size(), 12u);
  // out1 = (K0 ^ d0) + 10 for the first group.
  EXPECT_EQ(scrambled[1], std::uint8_t((DEFAULT_BODY_KEY[0] ^ 'a') + 10));
  std::vector<std::uint8_t> plain;
  // The original length is not kept: the three padding zeros come back with the text.
  ASSERT_TRUE(unscrambleBody(scrambled.data(), scrambled.size(), DEFAULT_BODY_KEY, plain));
  EXPECT_EQ(plain, (std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 0, 0, 0, 0}));
  // Seven bytes are not whole groups. The refused call must leave the two old elements in place.
  plain.assign(2, 7);
  EXPECT_FALSE(unscrambleBody(scrambled.data(), 7, DEFAULT_BODY_KEY, plain));
  EXPECT_EQ(plain.size(), 2u);
}

TEST(BodyScramblerTest, Base64Table)
{
  const std::string text = "any carnal pleas";
  // 16 bytes are five groups of three and one byte over, hence the two '=' at the end.
  EXPECT_EQ(base64EncodeText(text), "YW55IGNhcm5hbCBwbGVhcw==");
  EXPECT_EQ(base64EncodeText(""), "");
  std::uint8_t out[32];
  std::size_t count = base64Decode("YW55IGNhcm5hbCBwbGVhcw==", out, sizeof(out));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), count), text);
  // Three characters are not a whole group of four, so nothing is decoded.
  EXPECT_EQ(base64Decode("YW5", out, sizeof(out)), 0u);
  EXPECT_EQ(base64Decode("YW55IGNh", out, 4), 4u); // stops at the end of its buffer
}

TEST(PackMissionLogTest, DeflatesWholeFile)
{
  TestSupport::CBoxLog boxes;
  testing::internal::CaptureStdout();
  EXPECT_EQ(packMissionLog("/nonexistent/missionReport.mlg"), "");
  std::string path = testing::TempDir() + "empty_part.mlg";
  // Opening and closing the stream leaves an empty file, which fails differently from a missing
  // one: by a printed error, not a message box.
  std::ofstream(path).close();
  EXPECT_EQ(packMissionLog(path), "");
  std::string data;
  for (int i = 0; i < 3000; ++i)
    data += "T:" + std::to_string(i) + " AType:10 \n";
  std::ofstream(path, std::ios::binary) << data;
  std::string packed = packMissionLog(path);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(boxes.lines(), std::vector<std::string>{"wclib: Can not open file: /nonexistent/missionReport.mlg"});
  // The missing file prints nothing, the empty one prints the error, and the good one prints its
  // packed text.
  EXPECT_EQ(printed, "ERROR: failed to read data\n" + packed + "\n");

  std::vector<std::uint8_t> compressed(packed.size());
  compressed.resize(base64Decode(packed, compressed.data(), compressed.size()));
  // The 16 spare bytes let a slightly overlong result inflate and show up in the comparison.
  // uncompress() takes the capacity in size and leaves the real length there.
  std::string inflated(data.size() + 16, '\0');
  uLongf size = uLongf(inflated.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size, compressed.data(), compressed.size()), Z_OK);
  EXPECT_EQ(inflated.substr(0, size), data);
  // The lines add up to 49890 bytes, so the packed data must stay below 12472.
  EXPECT_LT(compressed.size(), data.size() / 4);
}

TEST_F(WebServiceClientTest, PostsTheActionOverVerifiedTls)
{
  auto client = httpsClient(s_pHttps->file("ca.pem"));
  ASSERT_TRUE(client->isReady());
  std::string log = "missionReport part\n";
  // All 256 byte values, zero and line ends included, show that the log travels as binary data.
  for (int i = 0; i < 256; ++i)
    log += char(i);
  std::string logPath = s_pHttps->file("missionReport(2026-12-13_11-40-00)[0].mlg");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // request reads it.
  std::ofstream(logPath, std::ios::binary) << log;

  std::string output;
  auto reply = quietRequest(*client, {"ECHO/SENDSTAT", "login=pilot\nsessionId=7", logPath}, &output);
  ASSERT_TRUE(reply);
  EXPECT_STREQ(reply->m_pTag, "REPLY");
  EXPECT_EQ(client->responseCode(), 200);
  ASSERT_TRUE(reply->m_sText);
  EXPECT_EQ(reply->m_iLength, int(reply->m_sText->size()));
  auto answer = fields(*reply->m_sText);
  EXPECT_EQ(answer["path"], "/HttpFrontend/AsyncFrontendHandler.ashx");
  EXPECT_EQ(answer["agent"], "Qav-ssl(libcurl)/1.0");
  EXPECT_EQ(answer["expect"], "0");
  EXPECT_EQ(answer["parts"], "ACTIONNAME,ACTIONBODY,MISSIONLOG");
  // The terminating zero is sent too: 23 characters and the zero make 24 bytes, which is whole
  // groups of four.
  EXPECT_EQ(answer["body"], hexOf(std::string("login=pilot\nsessionId=7") + '\0'));
  EXPECT_EQ(answer["log"], hexOf(log));
  // The login must not show up in what the client prints.
  EXPECT_EQ(output.find("pilot"), std::string::npos);

  // A field left as nullopt is not sent as an empty part; it is missing from the form.
  reply = quietRequest(*client, {"ECHO/KEEPALIVE", std::nullopt, std::nullopt});
  ASSERT_TRUE(reply && reply->m_sText);
  EXPECT_EQ(fields(*reply->m_sText)["parts"], "ACTIONNAME");
}

TEST_F(WebServiceClientTest, RefusesServersOfOtherAuthorities)
{
  // One file holds a different authority, the other path is empty; an empty path must not switch
  // the certificate check off.
  for (const std::string& caFile : {s_pHttps->file("other-ca.pem"), std::string()})
  {
    auto client = httpsClient(caFile);
    // The check at creation does not judge the certificate, so the client is ready and the refusal
    // comes with the request.
    ASSERT_TRUE(client->isReady());
    std::string output;
    EXPECT_FALSE(quietRequest(*client, {"ECHO", "x=1", std::nullopt}, &output));
    // Searching from position 0 makes this a test of the beginning only, which leaves the error
    // text after the bracket free.
    EXPECT_EQ(output.rfind("ERROR: failed to get 'https://127.0.0.1:" + s_pHttps->portText() +
                             "/HttpFrontend/AsyncFrontendHandler.ashx' [",
                           0),
              0u)
      << output;
    EXPECT_EQ(client->responseCode(), 0);
  }
}

TEST_F(WebServiceClientTest, FollowsRedirectsOnlyToItsScheme)
{
  auto client = httpsClient(s_pHttps->file("ca.pem"));
  auto reply = quietRequest(*client, {"REDIRECT_SAME", std::nullopt, std::nullopt});
  ASSERT_TRUE(reply && reply->m_sText);
  EXPECT_EQ(fields(*reply->m_sText)["path"], "/HttpFrontend/AsyncFrontendHandler.ashx?again");
  // A redirect from HTTPS to plain HTTP ends the request with no reply at all.
  EXPECT_FALSE(quietRequest(*client, {"REDIRECT_HTTP", std::nullopt, std::nullopt}));
}

TEST_F(WebServiceClientTest, JudgesAnswers)
{
  auto client = httpsClient(s_pHttps->file("ca.pem"));
  // A reply without text means the server answered but gave nothing usable; a null reply means the
  // request itself failed.
  auto reply = quietRequest(*client, {"SHORT", std::nullopt, std::nullopt});
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->m_sText);
  EXPECT_EQ(reply->m_iLength, 0);

  reply = quietRequest(*client, {"EMPTY", std::nullopt, std::nullopt});
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->m_sText);

  reply = quietRequest(*client, {"FAIL500", std::nullopt, std::nullopt});
  // An HTTP error status does not discard the answer: the text is handed over and the caller reads
  // the status from responseCode().
  ASSERT_TRUE(reply && reply->m_sText);
  EXPECT_EQ(*reply->m_sText, "STATUS=0");
  EXPECT_EQ(client->responseCode(), 500);

  EXPECT_FALSE(quietRequest(*client, {"HUGE", std::nullopt, std::nullopt}));
  EXPECT_EQ(client->responseCode(), 500);
  EXPECT_FALSE(quietRequest(*client, {"", "x=1", std::nullopt}));
}

TEST_F(WebServiceClientTest, PlainHttpClient)
{
  CWebServiceClient client(settings(false, ""), true, "127.0.0.1", s_pHttp->portText());
  ASSERT_TRUE(client.isReady());
  auto reply = quietRequest(client, {"ECHO", "a=b", std::nullopt});
  ASSERT_TRUE(reply && reply->m_sText);
  // The agent name differs from the HTTPS client's, which has "-ssl" in it.
  EXPECT_EQ(fields(*reply->m_sText)["agent"], "Qav(libcurl)/1.0");
  // An HTTPS client never speaks plain HTTP, whatever the port.
  CWebServiceClient tls(settings(true, s_pHttps->file("ca.pem")), false, "127.0.0.1", s_pHttp->portText());
  EXPECT_FALSE(quietRequest(tls, {"ECHO", "a=b", std::nullopt}));
}

TEST_F(WebServiceClientTest, ProbesTheHostAtCreation)
{
  struct SCase
  {
    const char* m_pHost;
    bool m_bTryPing, m_bTryWebPort;
    bool m_bReady;
    std::string m_sOutput;
  };
  // The first row stops at the host name, before any ping warning, as 300 is no valid address
  // part. The second has both checks off and so cannot become ready; the third is saved by the
  // open web port.
  const SCase cases[] = {
    {"300.1.1.1", true, true, false, "ERROR: unknown host '300.1.1.1'\n"},
    {"127.0.0.1", false, false, false, "WARNING: ping '127.0.0.1' ignored, trying web port check\n"},
    {"127.0.0.1", false, true, true, "WARNING: ping '127.0.0.1' ignored, trying web port check\n"},
  };
  for (const SCase& c : cases)
  {
    SWebClientSettings options = settings(true, s_pHttps->file("ca.pem"));
    options.m_bTryPing = c.m_bTryPing;
    options.m_bTryWebPort = c.m_bTryWebPort;
    // The checks print from the constructor, so the capture has to surround the creation of the
    // client.
    testing::internal::CaptureStdout();
    CWebServiceClient client(options, true, c.m_pHost, s_pHttps->portText());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.m_sOutput) << c.m_pHost;
    EXPECT_EQ(client.isReady(), c.m_bReady) << c.m_pHost;
  }
  // With the check turned off even an impossible host counts as ready. After close() the client
  // refuses requests with a null reply.
  CWebServiceClient unchecked(settings(true, ""), false, "300.1.1.1", "443");
  EXPECT_TRUE(unchecked.isReady());
  unchecked.close();
  EXPECT_FALSE(unchecked.isReady());
  EXPECT_FALSE(unchecked.WebServiceRequest({"ECHO", std::nullopt, std::nullopt}));
}
