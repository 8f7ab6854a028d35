// The external client of the simulation network tests: reads commands on standard input and
// reports events on standard output, one line each. It can also host a hub of its own whose
// in-process client answers the "Mission CRC" user command, as another server would.
#include "interfaces/net/Client.h"
#include "interfaces/net/NetIndex.h"
#include "interfaces/net/NetObject.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetPacketDepot.h"
#include "interfaces/net/ServerThread.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace
{
void say(const std::string& line)
{
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// A replicated body with one position channel (slot 0) of three floats.
class CPeerBody : public CNetObject
{
public:
  CPeerBody(unsigned gid, unsigned typeId) : CNetObject(gid, typeId)
  {
    m_Header = init(NETMODE_POSITION, true, 0, false, &m_Handler, nullptr);
  }
  ~CPeerBody() override { deinit(); }

  bool sendPosition(float x, float y, float z)
  {
    CNetPacket* packet = getPacket(m_Header);
    if (!packet)
      return false;
    const float values[3] = {x, y, z};
    packet->open();
    packet->add(sizeof(values), values);
    packet->close();
    return send(packet, NET_TARGET_ALL, 500);
  }

private:
  bool onPosition(CNetPacket*) { return true; }

  TCFunctor1<CPeerBody, bool, CNetPacket*> m_Handler{this, &CPeerBody::onPosition};
  SNetPacketHeader m_Header;
};

class CPeer
{
public:
  CPeer() : m_Client(SNetInfo("Sim test peer", "", 0))
  {
    CGNetPacketDepot::sm_p->init(&m_Missing);
    CGNetPacketDepot::sm_p->init(&m_Deleted, m_Client.getObjController());
    m_Client.initConnectionLostFunc(new TCFunctor0<CPeer, bool>(this, &CPeer::onLost));
    m_Client.initDisconnectionFunc(new TCFunctor0<CPeer, bool>(this, &CPeer::onKicked));
  }
  ~CPeer()
  {
    m_Bodies.clear();
    CGNetPacketDepot::sm_p->init(static_cast<TIFunctor1<bool, CNetPacket*>*>(nullptr));
    CGNetPacketDepot::sm_p->init(nullptr, nullptr);
  }

  bool command(const std::string& line)
  {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "connect")
    {
      std::string address, password;
      in >> address >> password;
      if (m_Client.connect(address.c_str(), password.empty() ? nullptr : password.c_str()))
        say("index " + std::to_string(m_Client.getIndex()));
      else
        say("refused");
    }
    else if (verb == "activate")
    {
      m_Client.activate();
      say("active");
    }
    else if (verb == "position")
    {
      unsigned sequence = 0, typeId = 0;
      float x = 0, y = 0, z = 0;
      in >> sequence >> typeId >> x >> y >> z;
      unsigned gid = (sequence << 10) | unsigned(CGNetIndex::sm_p->get());
      auto& body = m_Bodies[gid];
      if (!body)
        body = std::make_unique<CPeerBody>(gid, typeId);
      bool sent = body->sendPosition(x, y, z);
      m_Client.flush();
      say(sent ? "sent" : "unsent");
    }
    else if (verb == "remove")
    {
      unsigned sequence = 0;
      in >> sequence;
      m_Bodies.erase((sequence << 10) | unsigned(CGNetIndex::sm_p->get()));
      m_Client.flush();
      say("removed");
    }
    else if (verb == "disconnect")
    {
      m_Bodies.clear();
      m_Client.disconnect();
      say("disconnected");
    }
    else if (verb == "request")
    {
      int id = 0;
      std::string password;
      in >> id >> password;
      say(answerLine(m_Client.requestUserData(id, password.empty() ? nullptr : password.c_str())));
    }
    else if (verb == "host")
    {
      std::string password, reply, commandPassword;
      std::uint32_t crc = 0;
      in >> password >> reply >> crc >> commandPassword;
      if (password == "-")
        password.clear();
      host(password, reply, crc, commandPassword.empty() ? password : commandPassword);
    }
    else if (verb == "quit")
      return false;
    return true;
  }

  void poll() { m_Client.recv(0.02f); }

private:
  static std::string answerLine(const SNetUserCommand* answer)
  {
    std::uint32_t first = 0;
    if (answer->m_uLength >= 4)
      std::memcpy(&first, answer->m_Data, 4);
    return "answer " + std::to_string(answer->m_uAnswered) + " " + std::to_string(answer->m_uLength) + " " +
           std::to_string(first);
  }

  // reply: "crc" answers the 4-byte value, "short" three bytes; the command asks for its own
  // password, which may differ from the hub's.
  void host(const std::string& password, const std::string& reply, std::uint32_t crc,
            const std::string& commandPassword)
  {
    m_Server = std::make_unique<CServerThread>(SNetInfo("Peer host", "127.0.0.1", 0), password.c_str());
    m_Server->setLocalIP("127.0.0.1");
    if (!m_Server->start(0, 8))
    {
      say("host-failed");
      return;
    }
    std::string address = "127.0.0.1:" + std::to_string(m_Server->getTcpPort());
    if (!m_Client.connect(address.c_str(), nullptr))
    {
      say("host-failed");
      return;
    }
    m_Reply.assign(&crc, reply == "short" ? 3 : 4);
    const char* key = commandPassword.empty() ? nullptr : commandPassword.c_str();
    m_Client.initUserCommand("Mission CRC", 10, &m_ReplyFunc, nullptr, key);
    // Our own request proves the hub took the registration in.
    m_Client.requestUserData(10, key);
    m_Client.activate();
    m_Client.flush();
    say("hosting " + std::to_string(m_Server->getTcpPort()));
  }

  SNetBuffer* onReply() { return &m_Reply; }
  bool onMissing(CNetPacket* packet)
  {
    say("missing " + std::to_string(packet->header().getGid()));
    return false;
  }
  bool onDeleted(unsigned gid)
  {
    say("deleted " + std::to_string(gid));
    return true;
  }
  bool onLost()
  {
    say("lost");
    return true;
  }
  bool onKicked()
  {
    m_Bodies.clear();
    say("kicked");
    return true;
  }

  CClient m_Client;
  std::unique_ptr<CServerThread> m_Server;
  SNetBuffer m_Reply;
  TCFunctor0<CPeer, SNetBuffer*> m_ReplyFunc{this, &CPeer::onReply};
  TCFunctor1<CPeer, bool, CNetPacket*> m_Missing{this, &CPeer::onMissing};
  TCFunctor1<CPeer, bool, unsigned> m_Deleted{this, &CPeer::onDeleted};
  std::map<unsigned, std::unique_ptr<CPeerBody>> m_Bodies;
};
} // namespace

int main()
{
  auto peer = std::make_unique<CPeer>();
  std::string pending;
  for (;;)
  {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, 2) > 0)
    {
      char buffer[4096];
      ssize_t got = read(STDIN_FILENO, buffer, sizeof(buffer));
      if (got <= 0)
        return 0;
      pending.append(buffer, std::size_t(got));
      std::size_t end;
      while ((end = pending.find('\n')) != std::string::npos)
      {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!peer->command(line))
          return 0;
      }
    }
    peer->poll();
  }
}
