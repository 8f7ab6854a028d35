#include "interfaces/net/ServerThread.h"

#include "platform/WinTime.h"

#include <cstring>

namespace
{
constexpr std::uint16_t INBOX_SIZE = 8192;
// The longest wait of a round: traffic, posts, a stop and the hub's timers end it sooner.
constexpr int POLL_MS = 1000;

std::int32_t readInt(const std::uint8_t* at, int bytes)
{
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= std::uint32_t(at[i]) << (8 * i);
  return bytes == 2 ? std::int16_t(value) : std::int32_t(value);
}
} // namespace

CServerThread::CServerThread(const SNetInfo& info, const char* password)
  : CServer(info, password), CThreadBuffer(INBOX_SIZE), CThread("NetServer")
{
}

CServerThread::~CServerThread()
{
  stop();
}

bool CServerThread::start(int port, std::uint16_t maxClients)
{
  stop();
  if (!CServer::start(port, maxClients))
    return false;
  if (!startRun())
  {
    CServer::stop();
    return false;
  }
  return true;
}

void CServerThread::stop()
{
  stopRun();
  processMessages();
  CServer::stop();
}

bool CServerThread::onBeginRun()
{
  SetCurrentThreadName("NetServer");
  return true;
}

void CServerThread::onPosted()
{
  interruptPump();
}

void CServerThread::onStopRequested()
{
  interruptPump();
}

bool CServerThread::update()
{
  processMessages();
  pump(POLL_MS);
  return true;
}

void CServerThread::processMessages()
{
  // The first round may only swap in what was posted since the last pass; left for the next
  // pass, it would wait out the whole pump.
  for (int round = 0; round < 2; ++round)
    while (const SThreadBufferMessage* message = getMessage())
    {
      const std::uint8_t* data = message->m_pBegin;
      std::size_t size = message->size();
      switch (message->m_iType)
      {
      case SRVMSG_KICK:
        if (size >= 2)
          kick(readInt(data, 2));
        break;
      case SRVMSG_RESUME_PING:
        resumePing();
        break;
      case SRVMSG_SEND_LIMIT:
      case SRVMSG_RECV_LIMIT:
        if (size >= 6)
        {
          int index = readInt(data, 2);
          int limit = readInt(data + 2, 4);
          if (message->m_iType == SRVMSG_SEND_LIMIT)
            setSendLimit(index, limit);
          else
            setRecvLimit(index, limit);
        }
        break;
      default:
        break;
      }
    }
}
