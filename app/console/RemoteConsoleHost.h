#pragma once
// Starts, keeps and replaces the remote console from its settings, as the main window does.
#include "app/sockets/SocketMan.h"

#include <functional>
#include <memory>
#include <string>

class CFGREADER;

namespace NetConsoleSpace
{
class CRemoteConsole;

// The console settings, already resolved (the SDS key, else the settings record, else these).
struct SRemoteConsoleSettings
{
  int m_iStart = 0; // "RconStart" / system\rcon_start
  std::string m_sAddress = "127.0.0.1"; // "RconIP" / system\rcon_ip
  int m_iPort = 8991; // "RconPort" / system\rcon_port; 0: a free port the system picks
  std::string m_sPortKey = "RconPort"; // where m_iPort came from, for the operator
  std::string m_sLogin; // "RconLogin" / account\login
  std::string m_sPassword; // "RconPassword" / account\password
};

// Each value from the SDS reader when it has the key, else from startup.cfg, else the default.
SRemoteConsoleSettings readRemoteConsoleSettings(const CFGREADER* sds);

enum EConsoleStart
{
  RCSTART_DISABLED = 0, // m_iStart was 0: nothing done
  RCSTART_IGNORED,      // same settings as the running console
  RCSTART_STARTED,      // a new console runs (the window sets its 500 ms poll timer)
  RCSTART_FAILED,       // no console runs now
};

class CRemoteConsoleHost
{
public:
  using TLog = std::function<void(const std::string& line)>;

  explicit CRemoteConsoleHost(TLog log, TTickClock clock = {});
  ~CRemoteConsoleHost();

  CRemoteConsoleHost(const CRemoteConsoleHost&) = delete;
  CRemoteConsoleHost& operator=(const CRemoteConsoleHost&) = delete;

  EConsoleStart startFromSettings(const SRemoteConsoleSettings& settings);
  EConsoleStart startRemoteConsole(const std::string& address, const std::string& login,
                                   const std::string& password, int port);
  // Stops and deletes the console (program exit).
  void stop();
  // The running console (its inbox and out-queue), or nullptr.
  CRemoteConsole* console() const { return m_pConsole.get(); }

private:
  void log(const char* format, const std::string& address, int port, const std::string& reason = {});

  TLog m_Log;
  TTickClock m_Clock;
  std::unique_ptr<CRemoteConsole> m_pConsole;
  std::string m_sAddress;
  std::string m_sLogin;
  std::string m_sPassword;
  int m_iPort = 0;
};
} // namespace NetConsoleSpace
