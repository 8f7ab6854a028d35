// The external client of the simulation network tests: reads commands on standard input and
// reports events on standard output, one line each. It can also host a hub of its own whose
// in-process client answers the "Mission CRC" user command, as another server would.
#include "interfaces/net/NetIndex.h"
#include "interfaces/net/NetObject.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/ServerThread.h"
#include "tests/interfaces/net/peer/PeerBase.h"

#include <map>
#include <memory>
#include <string>

namespace
{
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

class CPeer : public CPeerBase
{
public:
  CPeer() : CPeerBase("Sim test peer") {}

private:
  void command(const std::string& verb, std::istringstream& in) override
  {
    if (verb == "position")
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
    else if (verb == "positions")
    {
      // count objects at once, sequences first.. (a client naming more than it may hold)
      unsigned first = 0, count = 0, typeId = 0;
      in >> first >> count >> typeId;
      for (unsigned sequence = first; sequence < first + count; ++sequence)
      {
        unsigned gid = (sequence << 10) | unsigned(CGNetIndex::sm_p->get());
        auto& body = m_Bodies[gid];
        if (!body)
          body = std::make_unique<CPeerBody>(gid, typeId);
        body->sendPosition(0, 0, float(sequence));
        if (sequence % 64 == 0)
          m_Client.flush();
      }
      m_Client.flush();
      say("sent");
    }
    else if (verb == "remove")
    {
      unsigned sequence = 0;
      in >> sequence;
      m_Bodies.erase((sequence << 10) | unsigned(CGNetIndex::sm_p->get()));
      m_Client.flush();
      say("removed");
    }
    else if (verb == "message")
    {
      // An addressed message under any GID, as a client may send one.
      unsigned gid = 0, typeId = 0;
      in >> gid >> typeId;
      CNetObject object(gid, typeId);
      SNetPacketHeader header = object.init(NETMODE_MESSAGE, false, 0, false, nullptr, nullptr);
      CNetPacket* packet = object.getPacket(header);
      const std::uint32_t value = 1;
      packet->open();
      packet->add(sizeof(value), &value);
      packet->close();
      bool sent = object.send(packet, NET_TARGET_ALL, 500);
      m_Client.flush();
      say(sent ? "sent" : "unsent");
    }
    else if (verb == "udp")
    {
      say(m_Client.isUdpBound() ? "udp bound" : "udp unbound");
    }
    else if (verb == "disconnect")
    {
      m_Bodies.clear();
      m_Client.disconnect();
      say("disconnected");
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
  }

  void onActivated() override { say("active"); }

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
  bool onMissing(CNetPacket* packet) override
  {
    say("missing " + std::to_string(packet->header().getGid()));
    return false;
  }
  bool onDeleted(unsigned gid) override
  {
    say("deleted " + std::to_string(gid));
    return true;
  }
  bool onKicked() override
  {
    m_Bodies.clear();
    return CPeerBase::onKicked();
  }

  std::unique_ptr<CServerThread> m_Server;
  SNetBuffer m_Reply;
  TCFunctor0<CPeer, SNetBuffer*> m_ReplyFunc{this, &CPeer::onReply};
  std::map<unsigned, std::unique_ptr<CPeerBody>> m_Bodies;
};
} // namespace

int main()
{
  return std::make_unique<CPeer>()->run();
}
