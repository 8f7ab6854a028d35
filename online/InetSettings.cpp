/*
 * Loads the web-service settings from one configuration file into a single value. Each read passes
 * its fallback along with the key, and the two hexadecimal keys are checked after reading, so a
 * malformed one is reported and replaced by the built-in key instead of failing the load. The
 * proxy text is split last into host and port lists that match index by index, because both grow
 * in the same step.
 */
#include "online/InetSettings.h"

#include "interfaces/common/CfgReader.h"

#include <cstdio>
#include <cstdlib>

namespace InetService
{

// A trailing semicolon adds no entry, but an empty piece between two semicolons gives an empty
// host. "a:" gives host "a" with an empty port, not "443".
void splitProxyNames(const std::string& text, std::vector<std::string>& hosts, std::vector<std::string>& ports)
{
  hosts.clear();
  ports.clear();
  std::string rest = text;
  while (!rest.empty())
  {
    std::string entry;
    std::size_t semicolon = rest.find(';');
    if (semicolon != std::string::npos)
    {
      entry = rest.substr(0, semicolon);
      rest = rest.substr(semicolon + 1);
    }
    else
    {
      entry = rest;
      rest.clear();
    }
    std::size_t colon = entry.find(':');
    hosts.push_back(colon == std::string::npos ? entry : entry.substr(0, colon));
    ports.push_back(colon == std::string::npos ? "443" : entry.substr(colon + 1));
  }
}

bool parseBodyKey(const std::string& text, SBodyKey& key)
{
  // The whole text is checked before the first byte is written, so a refused key leaves the
  // caller's default untouched.
  if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = std::uint8_t(std::strtoul(text.substr(2 * i, 2).c_str(), nullptr, 16));
  return true;
}

SInetSettings readInetSettings(const char* path)
{
  SInetSettings settings;
  CFGREADER file(path, true, false);
  settings.m_iUseProxy = file.GetVarInt("\\iservice\\use_proxy", settings.m_iUseProxy);
  settings.m_iTryWebPort = file.GetVarInt("\\iservice\\try_web_port", settings.m_iTryWebPort);
  settings.m_iTryPing = file.GetVarInt("\\iservice\\try_ping", settings.m_iTryPing);
  settings.m_sServerDebug = file.GetVarString("\\iservice\\server_debug", "");
  settings.m_sProxyName = file.GetVarString("\\iservice\\proxy_name", "");
  // Only the exact value 1 selects HTTPS; 0 or 2 turns it off.
  settings.m_bUseHttps = file.GetVarInt("\\iservice\\use_https", 1) == 1;
  settings.m_sCaFile = file.GetVarString("\\iservice\\ca_file", "");
  settings.m_sReplyKey = file.GetVarString("\\iservice\\reply_key", DEFAULT_REPLY_KEY);
  if (settings.m_sReplyKey.size() != 64 ||
      settings.m_sReplyKey.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
  {
    std::printf("ERROR: \\iservice\\reply_key must be 64 hexadecimal digits; the built-in key is used\n");
    settings.m_sReplyKey = DEFAULT_REPLY_KEY;
  }
  std::string bodyKey = file.GetVarString("\\iservice\\body_key", "");
  // An empty text counts as not configured and keeps the default without a message.
  if (!bodyKey.empty() && !parseBodyKey(bodyKey, settings.m_BodyKey))
    std::printf("ERROR: \\iservice\\body_key must be 8 hexadecimal digits; the built-in key is used\n");
  splitProxyNames(settings.m_sProxyName, settings.m_vHosts, settings.m_vPorts);
  return settings;
}

} // namespace InetService
