/*
 * Collects ports and client address from the common settings records and adds fixed transfer
 * limits. The result passes through clampNetworkDefaults before it is returned, so its ports are
 * in range and its limits positive.
 */
#include "app/settings/NetworkDefaults.h"

#include "interfaces/registry/CommonRecord.h"

namespace
{
constexpr int DEFAULT_DOWNLOADER_PORT = 28100;
constexpr int DEFAULT_GAME_PORT = 28000;
constexpr int DEFAULT_LIMIT = 50000;

// An unusable port is replaced by the default, not moved to the nearest bound: with a default of
// 28100, port 1024 becomes 28100, while 1025 and 65535 stay.
int clampPort(int port, int def)
{
  return port < 1025 || port > 65535 ? def : port;
}

int clampLimit(int limit)
{
  return limit <= 0 ? DEFAULT_LIMIT : limit;
}
} // namespace

void clampNetworkDefaults(SNetworkDefaults& defaults)
{
  defaults.m_iDownloaderPort = clampPort(defaults.m_iDownloaderPort, DEFAULT_DOWNLOADER_PORT);
  defaults.m_iUDPPort = clampPort(defaults.m_iUDPPort, DEFAULT_GAME_PORT);
  defaults.m_iTCPPort = clampPort(defaults.m_iTCPPort, DEFAULT_GAME_PORT);
  defaults.m_iDownloadLimit = clampLimit(defaults.m_iDownloadLimit);
  defaults.m_iUploadLimit = clampLimit(defaults.m_iUploadLimit);
}

SNetworkDefaults readNetworkDefaults()
{
  SNetworkDefaults defaults;
  defaults.m_iDownloaderPort =
      CCommonRecord<int>(SettingsKeys::kDownloaderPort, SettingsKeys::kDownloaderPortDefault).get();
  defaults.m_iUDPPort = CCommonRecord<int>(SettingsKeys::kUdpPort, SettingsKeys::kUdpPortDefault).get();
  defaults.m_iTCPPort = CCommonRecord<int>(SettingsKeys::kTcpPort, SettingsKeys::kTcpPortDefault).get();
  defaults.m_sClientIP =
      CCommonRecord<std::string>(SettingsKeys::kClientIp, SettingsKeys::kClientIpDefault).get();
  // The limits have no settings key here; they start from the constant.
  defaults.m_iDownloadLimit = DEFAULT_LIMIT;
  defaults.m_iUploadLimit = DEFAULT_LIMIT;
  clampNetworkDefaults(defaults);
  return defaults;
}
