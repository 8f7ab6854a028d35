#pragma once
// The hub on a thread of its own, steered through its inbox:
//   3  kick: int16 net index
//   5  resume ping measurement (no data)
//   6  send limit: int16 net index (-1 every client), int32 bytes per second
//   7  receive limit: same layout
#include "base/Thread.h"
#include "base/ThreadBuffer.h"
#include "interfaces/net/Server.h"

enum EServerInbox
{
  SRVMSG_KICK = 3,
  SRVMSG_RESUME_PING = 5,
  SRVMSG_SEND_LIMIT = 6,
  SRVMSG_RECV_LIMIT = 7,
};

class CServerThread : public CServer, public CThreadBuffer, private CThread
{
public:
  CServerThread(const SNetInfo& info, const char* password);
  ~CServerThread() override;

  // Opens the ports and starts the thread; false when either fails.
  bool start(int port, std::uint16_t maxClients);
  // Stops the thread, then tells the clients and closes the ports.
  void stop();
  bool isThreadRunning() const { return isLoopRunning(); }

protected:
  bool update() override;
  bool onBeginRun() override;
  void onStopRequested() override;
  void onPosted() override;

private:
  void processMessages();
};
