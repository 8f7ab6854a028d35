#pragma once
// HTTP or HTTPS client of one online proxy: web-service actions as multipart posts on one
// libcurl handle, with a scrambled body, a deflated mission log and a scrambled answer.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace InetService
{

using SBodyKey = std::array<std::uint8_t, 4>;
// The body key the web service expects unless master.cfg names another.
constexpr SBodyKey DEFAULT_BODY_KEY = {0x5A, 0x3C, 0x96, 0x21};
// Largest answer kept; a longer one fails the request.
constexpr std::size_t MAX_REPLY_BYTES = 16u << 20;

struct SWebClientSettings
{
  bool m_bHttps = true;
  bool m_bTryPing = true;
  bool m_bTryWebPort = true;
  std::string m_sCaFile; // trusted besides the system's authorities
  SBodyKey m_BodyKey = DEFAULT_BODY_KEY;
};

struct SActionRequest
{
  std::string m_sAction;
  std::optional<std::string> m_sBody;
  std::optional<std::string> m_sMissionLogPath;
};

struct SActionReply
{
  const char* m_pTag = "REPLY";
  std::optional<std::string> m_sText;
  int m_iLength = 0;
};

std::vector<std::uint8_t> scrambleBody(const std::uint8_t* data, std::size_t length, const SBodyKey& key);
// False (nothing written) for a length that is not a multiple of 4.
bool unscrambleBody(const std::uint8_t* data, std::size_t length, const SBodyKey& key,
                    std::vector<std::uint8_t>& plain);
// Base64 of the zlib stream (level 6) of the whole file; empty when it cannot be read.
std::string packMissionLog(const std::string& path);

class CWebServiceClient
{
public:
  static constexpr const char* PATH = "/HttpFrontend/AsyncFrontendHandler.ashx";

  // With `check`, the host must answer a probe first; otherwise the client stays not ready.
  CWebServiceClient(const SWebClientSettings& settings, bool check, const std::string& host,
                    const std::string& port);
  ~CWebServiceClient();
  CWebServiceClient(const CWebServiceClient&) = delete;
  CWebServiceClient& operator=(const CWebServiceClient&) = delete;

  bool isReady() const { return m_bReady; }
  bool probeHost(const std::string& host);
  // Milliseconds until a TCP connect to the port succeeded, -1 when it failed or took over 4 s.
  static int measureWebPort(std::uint32_t address, int port);
  bool initCurl();
  std::unique_ptr<SActionReply> WebServiceRequest(const SActionRequest& request);
  long responseCode() const { return m_lResponseCode; }
  void close();

private:
  std::unique_ptr<SActionReply> buildReply();

  SWebClientSettings m_Settings;
  bool m_bReady = false;
  std::string m_sBaseUrl;
  std::string m_sPath;
  std::string m_sPort;
  void* m_pCurl = nullptr;
  std::array<char, 256> m_ErrorText{};
  std::string m_sReply;
  std::vector<std::uint8_t> m_vDecoded;
  std::vector<std::uint8_t> m_vPlain;
  long m_lResponseCode = 0;
};

} // namespace InetService
