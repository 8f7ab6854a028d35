#include "app/console/RemoteConsoleHost.h"

#include "app/settings/CommonRecord.h"
#include "app/console/RemoteConsole.h"

#include <cstdio>

namespace NetConsoleSpace
{
SRemoteConsoleSettings readRemoteConsoleSettings(const CFGREADER* sds)
{
  SRemoteConsoleSettings settings;
  settings.m_iStart = getIntSetting(sds, "RconStart", SettingsKeys::kRconStart, SettingsKeys::kRconStartDefault);
  settings.m_sAddress = getStringSetting(sds, "RconIP", SettingsKeys::kRconIp, SettingsKeys::kRconIpDefault);
  settings.m_iPort = getIntSetting(sds, "RconPort", SettingsKeys::kRconPort, SettingsKeys::kRconPortDefault);
  settings.m_sLogin =
    getStringSetting(sds, "RconLogin", SettingsKeys::kAccountLogin, SettingsKeys::kAccountLoginDefault);
  settings.m_sPassword =
    getStringSetting(sds, "RconPassword", SettingsKeys::kAccountPassword, SettingsKeys::kAccountPasswordDefault);
  return settings;
}

CRemoteConsoleHost::CRemoteConsoleHost(TLog log, TTickClock clock)
  : m_Log(std::move(log))
  , m_Clock(std::move(clock))
{
}

CRemoteConsoleHost::~CRemoteConsoleHost()
{
  stop();
}

void CRemoteConsoleHost::log(const char* format, const std::string& address, int port)
{
  char text[512];
  std::snprintf(text, sizeof(text), format, address.c_str(), port);
  if (m_Log)
    m_Log(text);
}

EConsoleStart CRemoteConsoleHost::startFromSettings(const SRemoteConsoleSettings& settings)
{
  if (settings.m_iStart == 0)
    return RCSTART_DISABLED;
  return startRemoteConsole(settings.m_sAddress, settings.m_sLogin, settings.m_sPassword, settings.m_iPort);
}

EConsoleStart CRemoteConsoleHost::startRemoteConsole(const std::string& address, const std::string& login,
                                                     const std::string& password, int port)
{
  if (m_pConsole)
  {
    if (address == m_sAddress && login == m_sLogin && password == m_sPassword && port == m_iPort)
    {
      if (m_Log)
        m_Log("NOTICE: Ignoring Remote Console start request, because already started.");
      return RCSTART_IGNORED;
    }
    if (m_Log)
      m_Log("NOTICE: Got new settings for Remote Console, restarting.");
    stop();
  }
  auto console = std::make_unique<CRemoteConsole>(m_Clock);
  // The credentials are in place before the first connection can arrive.
  console->setCredentials(login, password);
  if (!console->startService(address.c_str(), port) || !console->startRun())
  {
    log("Failed to start Remote Console service on %s port %d\n", address, port);
    return RCSTART_FAILED;
  }
  m_pConsole = std::move(console);
  log("Remote Console service started on %s port %d\n", address, port);
  m_sAddress = address;
  m_sLogin = login;
  m_sPassword = password;
  m_iPort = port;
  return RCSTART_STARTED;
}

void CRemoteConsoleHost::stop()
{
  if (!m_pConsole)
    return;
  m_pConsole->stopRun();
  m_pConsole->stopService();
  m_pConsole.reset();
}
} // namespace NetConsoleSpace
