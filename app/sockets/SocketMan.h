#pragma once
// Owns every socket of the console, moves their bytes once per millisecond on its own thread
// and takes new connections on a second one.
//
// Locks, always in this order: the accept thread's lock, the set lock, the socket lock, a
// socket's buffer lock (and last the event queues' own locks).
#include "base/Thread.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace NetConsoleSpace
{
class CBaseSocket;
class CServersThread;

// Milliseconds that wrap like GetTickCount; tests hand in their own.
using TTickClock = std::function<std::uint32_t()>;

class CSocketMan : public CThread
{
public:
  CSocketMan();
  ~CSocketMan() override;

  virtual CBaseSocket* newSocket() = 0;
  virtual bool initNetwork() { return true; }
  virtual void shutdownNetwork() {}
  virtual void addListener(CBaseSocket* socket);
  virtual CBaseSocket* createSocket();
  // Also removes the socket from its listener and destroys its own children.
  virtual void destroySocket(CBaseSocket* socket);
  virtual bool start();
  virtual void stop();
  virtual void sleep(std::uint32_t milliseconds) = 0;
  virtual std::uint32_t now() = 0;
  // False refuses the connection; report then asks for one SE_CLIENT_REFUSED on the listener.
  virtual bool acceptAddress(const char* address, bool& report)
  {
    report = false;
    return address != nullptr;
  }

  void closeAllSockets();
  std::recursive_mutex& socketLock() { return m_SocketLock; }
  std::size_t socketCount() const;
  // Whether the socket is one of the manager's (compares the address only).
  bool ownsSocket(const CBaseSocket* socket) const;

protected:
  bool update() override;
  bool onBeginRun() override { return true; }
  bool onEndRun() override;
  // Frees every socket left; the manager's thread must have ended.
  void deleteAllSockets();

private:
  struct SSocketFlags
  {
    bool m_bTimeoutReported = false;
    bool m_bConnectionReported = false;
  };

  void serviceSocket(CBaseSocket* socket, SSocketFlags& flags);
  void reportClosed();
  CBaseSocket* findParent(CBaseSocket* child) const;
  void detach(CBaseSocket* socket, std::vector<CBaseSocket*>& doomed);

  std::unique_ptr<CServersThread> m_pAcceptThread;
  mutable std::mutex m_SetLock;
  std::recursive_mutex m_SocketLock;
  std::vector<CBaseSocket*> m_Closed;
  std::map<CBaseSocket*, SSocketFlags> m_Sockets;
};

// POSIX sockets; the name is the one the rest of the server knows the manager by.
class CWinSocketMan : public CSocketMan
{
public:
  explicit CWinSocketMan(TTickClock clock = {});
  ~CWinSocketMan() override;

  CBaseSocket* newSocket() override;
  void sleep(std::uint32_t milliseconds) override;
  std::uint32_t now() override;

private:
  TTickClock m_Clock;
};

// Refuses a peer address that was accepted less than 5000 ms before; the first refusal after an
// acceptance is reported, so a flood of attempts gives one line.
class CFWWinSocketMan : public CWinSocketMan
{
public:
  static constexpr std::uint32_t RATE_WINDOW_MS = 5000;

  explicit CFWWinSocketMan(TTickClock clock = {});
  ~CFWWinSocketMan() override;

  bool acceptAddress(const char* address, bool& report) override;

private:
  struct SRecent
  {
    std::uint32_t m_uTick;
    bool m_bRefusalReported;
  };
  std::mutex m_RecentLock;
  std::map<std::string, SRecent> m_Recent;
};
} // namespace NetConsoleSpace
