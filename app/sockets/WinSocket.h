/*
 * Declares the CBaseSocket implementation that owns one system socket handle; the manager, the
 * accept path and the connect polling reach it through the overridden methods.
 */
#pragma once
// A socket of the console on POSIX sockets (non-blocking, IPv4).
#include "app/sockets/BaseSocket.h"

namespace NetConsoleSpace
{
class CWinSocket : public CBaseSocket
{
public:
  explicit CWinSocket(CSocketMan* manager);
  ~CWinSocket() override;

  bool accept(CBaseSocket& prepared, char* address, std::size_t size, int& port) override;
  int receive(void* buffer, int size) override;
  int send(const void* bytes, int n) override;
  void pollConnect() override;
  bool open(int port, int type, const char* address) override;
  void close() override;
  bool bind(int port, const char* address) override;
  bool listen(int backlog) override;
  bool connect(const char* address, int port, std::uint32_t timeoutMs) override;
  std::string getHostName() override;
  std::vector<SHostAddress> resolveHost(const char* name) override;

private:
  void closeHandle();

  // -1 while there is no socket; the methods test for it before they use the handle.
  int m_iHandle = -1;
  bool m_bBindFailed = false;
};
} // namespace NetConsoleSpace
