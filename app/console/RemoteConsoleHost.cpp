/*
 * Turns the console settings into one running CRemoteConsole and owns it until it is stopped or
 * replaced. Settings are read first, startFromSettings filters them, and startRemoteConsole builds
 * the console and starts its thread. The host remembers what the running console was started with,
 * so a repeated request can be told from a changed one.
 */
#include "app/console/RemoteConsoleHost.h"

#include "interfaces/registry/CommonRecord.h"
#include "app/console/RemoteConsole.h"
#include "interfaces/common/CfgReader.h"

#include <cstdio>

namespace NetConsoleSpace
{
SRemoteConsoleSettings readRemoteConsoleSettings(const CFGREADER* sds)
{
  SRemoteConsoleSettings settings;
  settings.m_iStart = getIntSetting(sds, "RconStart", SettingsKeys::kRconStart, SettingsKeys::kRconStartDefault);
  settings.m_sAddress = getStringSetting(sds, "RconIP", SettingsKeys::kRconIp, SettingsKeys::kRconIpDefault);
  settings.m_iPort = getIntSetting(sds, "RconPort", SettingsKeys::kRconPort, SettingsKeys::kRconPortDefault);
  // The key is renamed when the SDS reader gave no port, so an error line names the setting the
  // operator has to edit.
  if (!sds || !sds->GetVar("RconPort", 1))
    settings.m_sPortKey = SettingsKeys::kRconPort;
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

void CRemoteConsoleHost::log(const char* format, const std::string& address, int port, const std::string& reason)
{
  char text[768];
  // Text past 767 characters is cut. A format without a third conversion is fine: printf ignores
  // surplus arguments.
  std::snprintf(text, sizeof(text), format, address.c_str(), port, reason.c_str());
  if (m_Log)
    m_Log(text);
}

EConsoleStart CRemoteConsoleHost::startFromSettings(const SRemoteConsoleSettings& settings)
{
  if (settings.m_iStart == 0)
    return RCSTART_DISABLED;
  if (settings.m_iPort < 0 || settings.m_iPort > 65535)
  {
    if (m_Log)
      m_Log("!!! ERROR: Remote Console not started: " + settings.m_sPortKey + " = " +
            std::to_string(settings.m_iPort) + " is not a port (1..65535, or 0 for a free one)");
    return RCSTART_FAILED;
  }
  return startRemoteConsole(settings.m_sAddress, settings.m_sLogin, settings.m_sPassword, settings.m_iPort);
}

EConsoleStart CRemoteConsoleHost::startRemoteConsole(const std::string& address, const std::string& login,
                                                     const std::string& password, int port)
{
  if (m_pConsole)
  {
    // Compares the port asked for, not the one bound, so asking twice for port 0 keeps the running
    // console.
    if (address == m_sAddress && login == m_sLogin && password == m_sPassword && port == m_iPort)
    {
      if (m_Log)
        m_Log("NOTICE: Ignoring Remote Console start request, because already started.");
      return RCSTART_IGNORED;
    }
    if (m_Log)
      m_Log("NOTICE: Got new settings for Remote Console, restarting.");
    // The old console goes first, because it may hold the same address and port. If the new start
    // then fails, none is left running.
    stop();
  }
  auto console = std::make_unique<CRemoteConsole>(m_Clock);
  // The credentials are in place before the first connection can arrive.
  console->setCredentials(login, password);
  if (!console->startService(address.c_str(), port))
  {
    log("Failed to start Remote Console service on %s port %d: %s\n", address, port, console->getStartError());
    return RCSTART_FAILED;
  }
  // On failure the local pointer deletes the console and m_pConsole stays null, so the next
  // request starts afresh.
  if (!console->startRun())
  {
    log("Failed to start Remote Console service on %s port %d: %s\n", address, port, "its thread did not start");
    return RCSTART_FAILED;
  }
  m_pConsole = std::move(console);
  // Port 0 asks the system for a free port: the line names the one bound.
  log("Remote Console service started on %s port %d\n", address, m_pConsole->getListenPort());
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
  // The thread has to stop before stopService, and both come before the object is deleted.
  m_pConsole->stopRun();
  m_pConsole->stopService();
  m_pConsole.reset();
}
} // namespace NetConsoleSpace
