// An external client for the loopback tests: reads commands on standard input, reports
// events on standard output, one line each.
#include "interfaces/net/Client.h"
#include "interfaces/net/NetIndex.h"
#include "interfaces/net/NetPacketDepot.h"
#include "peer/TestObject.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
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

class CPeer
{
public:
  CPeer() : m_Client(SNetInfo("Test peer", "", 0))
  {
    CGNetPacketDepot::sm_p->init(&m_Missing);
    CGNetPacketDepot::sm_p->init(&m_Deleted, m_Client.getObjController());
    m_Client.initConnectionLostFunc(new TCFunctor0<CPeer, bool>(this, &CPeer::onLost));
    m_Client.initDisconnectionFunc(new TCFunctor0<CPeer, bool>(this, &CPeer::onKicked));
    m_Client.initRemoteDisconnectionFunc(new TCFunctor0<CPeer, bool>(this, &CPeer::onRemote));
  }
  ~CPeer()
  {
    m_Objects.clear();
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
      m_Client.activate();
    else if (verb == "create")
    {
      unsigned sequence = 0;
      in >> sequence;
      unsigned gid = (sequence << 10) | unsigned(CGNetIndex::sm_p->get());
      m_Objects[gid] = std::make_unique<CTestObject>(gid, sink());
      say("created " + std::to_string(gid));
    }
    else if (verb == "send" || verb == "foreign")
    {
      unsigned gid = 0, value = 0;
      int slot = 0, target = 0xFFFF;
      in >> gid >> slot >> value >> target;
      if (verb == "send")
        gid = (gid << 10) | unsigned(CGNetIndex::sm_p->get());
      auto& object = m_Objects[gid];
      if (!object)
        object = std::make_unique<CTestObject>(gid, sink());
      object->sendValue(slot, value, std::uint16_t(target));
      m_Client.flush();
      say("sent");
    }
    else if (verb == "delete")
    {
      unsigned sequence = 0;
      in >> sequence;
      m_Objects.erase((sequence << 10) | unsigned(CGNetIndex::sm_p->get()));
      m_Client.flush();
      say("deleted-local");
    }
    else if (verb == "request")
    {
      int id = 0;
      std::string password;
      in >> id >> password;
      const SNetUserCommand* answer = m_Client.requestUserData(id, password.empty() ? nullptr : password.c_str());
      std::uint32_t first = 0;
      if (answer->m_uLength >= 4)
        std::memcpy(&first, answer->m_Data, 4);
      say("answer " + std::to_string(answer->m_uAnswered) + " " + std::to_string(answer->m_uLength) + " " +
          std::to_string(first));
    }
    else if (verb == "udp")
      say("udp " + std::to_string(m_Client.isUdpBound() ? 1 : 0));
    else if (verb == "quit")
      return false;
    return true;
  }

  void poll() { m_Client.recv(0.02f); }

private:
  CTestObject::Sink sink()
  {
    return [](unsigned gid, int slot, std::uint32_t value) {
      say("recv " + std::to_string(gid) + " " + std::to_string(slot) + " " + std::to_string(value));
    };
  }
  bool onMissing(CNetPacket* packet)
  {
    unsigned gid = packet->header().getGid();
    say("missing " + std::to_string(gid) + " " + std::to_string(packet->header().getSlot()));
    auto& object = m_Objects[gid];
    object = std::make_unique<CTestObject>(gid, sink());
    return object->parse(packet);
  }
  bool onDeleted(unsigned gid)
  {
    say("deleted " + std::to_string(gid));
    m_Objects.erase(gid);
    return true;
  }
  bool onLost()
  {
    say("lost");
    return true;
  }
  bool onKicked()
  {
    say("kicked");
    return true;
  }
  bool onRemote()
  {
    say("remote " + std::to_string(m_Client.getCurrRemouteIndex()));
    return true;
  }

  CClient m_Client;
  TCFunctor1<CPeer, bool, CNetPacket*> m_Missing{this, &CPeer::onMissing};
  TCFunctor1<CPeer, bool, unsigned> m_Deleted{this, &CPeer::onDeleted};
  std::map<unsigned, std::unique_ptr<CTestObject>> m_Objects;
};
} // namespace

int main()
{
  CPeer peer;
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
        if (!peer.command(line))
          return 0;
      }
    }
    peer.poll();
  }
}
