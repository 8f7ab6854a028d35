/*
 * Drives a test client from text lines. run cuts standard input into lines for line, which serves
 * the common verbs itself and passes the rest to the derived class's command; between reads it
 * pumps the client, so network events are reported too. The global packet depot must exist before
 * a peer is constructed, since the constructor registers handlers there and the destructor removes
 * them.
 */
#include "tests/interfaces/net/peer/PeerBase.h"

#include "interfaces/net/NetPacketDepot.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

void say(const std::string& line)
{
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

CPeerBase::CPeerBase(const char* name) : m_Client(SNetInfo(name, "", 0))
{
  CGNetPacketDepot::sm_p->init(&m_Missing);
  CGNetPacketDepot::sm_p->init(&m_Deleted, m_Client.getObjController());
  m_Client.initConnectionLostFunc(new TCFunctor0<CPeerBase, bool>(this, &CPeerBase::onLost));
  m_Client.initDisconnectionFunc(new TCFunctor0<CPeerBase, bool>(this, &CPeerBase::onKicked));
}

CPeerBase::~CPeerBase()
{
  // The handlers are members of this object, so the depot must let go of them before they are
  // destroyed. The cast selects the overload that takes the packet handler.
  CGNetPacketDepot::sm_p->init(static_cast<TIFunctor1<bool, CNetPacket*>*>(nullptr));
  CGNetPacketDepot::sm_p->init(nullptr, nullptr);
}

int CPeerBase::run()
{
  std::string pending;
  for (;;)
  {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    // The wait is at most 2 ms, so a peer without input still gets to recv.
    if (::poll(&in, 1, 2) > 0)
    {
      char buffer[4096];
      ssize_t got = read(STDIN_FILENO, buffer, sizeof(buffer));
      if (got <= 0)
        return 0;
      pending.append(buffer, std::size_t(got));
      std::size_t end;
      // One read may bring several lines or part of one; an unfinished tail waits in pending for
      // its newline.
      while ((end = pending.find('\n')) != std::string::npos)
      {
        std::string text = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line(text))
          return 0;
      }
    }
    m_Client.recv(0.02f);
  }
}

bool CPeerBase::onKicked()
{
  say("kicked");
  return true;
}

bool CPeerBase::line(const std::string& text)
{
  std::istringstream in(text);
  std::string verb;
  in >> verb;
  if (verb == "connect")
  {
    std::string address, password;
    in >> address >> password;
    // A missing password is passed as null, not as an empty string.
    if (m_Client.connect(address.c_str(), password.empty() ? nullptr : password.c_str()))
      say("index " + std::to_string(m_Client.getIndex()));
    else
      say("refused");
  }
  else if (verb == "activate")
  {
    m_Client.activate();
    onActivated();
  }
  else if (verb == "request")
  {
    int id = 0;
    std::string password;
    in >> id >> password;
    const SNetUserCommand* answer = m_Client.requestUserData(id, password.empty() ? nullptr : password.c_str());
    std::uint32_t first = 0;
    // An answer shorter than four bytes is reported with 0 as its first word.
    if (answer->m_uLength >= 4)
      std::memcpy(&first, answer->m_Data, 4);
    say("answer " + std::to_string(answer->m_uAnswered) + " " + std::to_string(answer->m_uLength) + " " +
        std::to_string(first));
  }
  else if (verb == "quit")
    return false;
  else
    command(verb, in);
  return true;
}

bool CPeerBase::onLost()
{
  say("lost");
  return true;
}
