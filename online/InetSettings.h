#pragma once
// The web-service settings of master.cfg (keys under "\iservice\").
#include "online/WebServiceClient.h"

#include <string>
#include <vector>

namespace InetService
{

// Key text with which the web service encodes its login and personage answers.
constexpr const char* DEFAULT_REPLY_KEY = "76DD3FEE1B8279E16C472B93200E07DD2D1FEFD5BFFBD0107118D8A266A41C8D";

struct SInetSettings
{
  int m_iUseProxy = 1;
  int m_iTryWebPort = 1;
  int m_iTryPing = 0;
  std::string m_sServerDebug;
  std::string m_sProxyName; // no host unless configured: the services then work offline
  bool m_bUseHttps = true;
  std::string m_sCaFile;
  std::string m_sReplyKey = DEFAULT_REPLY_KEY;
  SBodyKey m_BodyKey = DEFAULT_BODY_KEY;
  std::vector<std::string> m_vHosts;
  std::vector<std::string> m_vPorts;
};

// Reads the file (a missing file or key keeps the default) and splits the proxy names.
SInetSettings readInetSettings(const char* path);
// "a;b:8080" gives hosts a, b and ports "443", "8080".
void splitProxyNames(const std::string& text, std::vector<std::string>& hosts, std::vector<std::string>& ports);
bool parseBodyKey(const std::string& text, SBodyKey& key);

} // namespace InetService
