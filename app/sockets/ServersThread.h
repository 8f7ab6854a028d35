#pragma once
// Takes new connections on the listening sockets of a manager, one per listener per pass.
#include "base/Thread.h"

#include <mutex>
#include <vector>

namespace NetConsoleSpace
{
class CBaseSocket;
class CSocketMan;

class CServersThread : public CThread
{
public:
  static constexpr int ADDRESS_SIZE = 128;

  explicit CServersThread(CSocketMan* manager);
  ~CServersThread() override;

  virtual void removeListener(CBaseSocket* socket);
  virtual void addListener(CBaseSocket* socket);

protected:
  bool update() override;
  bool onBeginRun() override;
  bool onEndRun() override;

private:
  std::mutex m_Lock;
  CSocketMan* m_pManager;
  std::vector<CBaseSocket*> m_Listeners;
  CBaseSocket* m_pSpare = nullptr;
};
} // namespace NetConsoleSpace
