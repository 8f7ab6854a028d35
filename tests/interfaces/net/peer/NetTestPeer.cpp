// An external client for the loopback tests: reads commands on standard input, reports
// events on standard output, one line each.
#include "interfaces/net/NetIndex.h"
#include "peer/TestObject.h"
#include "tests/interfaces/net/peer/PeerBase.h"

#include <map>
#include <memory>
#include <string>

namespace
{
// Keeps the objects by gid and turns text commands into object traffic. An object enters m_Objects
// through create, send, foreign or onMissing and leaves through delete or onDeleted; erasing it
// runs its deinit.
class CPeer : public CPeerBase
{
public:
  CPeer() : CPeerBase("Test peer")
  {
    m_Client.initRemoteDisconnectionFunc(new TCFunctor0<CPeer, bool>(this, &CPeer::onRemote));
  }

private:
  void command(const std::string& verb, std::istringstream& in) override
  {
    if (verb == "create")
    {
      unsigned sequence = 0;
      in >> sequence;
      // Sequence 3 on net index 2 gives 3 * 1024 + 2 = 3074.
      unsigned gid = (sequence << 10) | unsigned(CGNetIndex::sm_p->get());
      m_Objects[gid] = std::make_unique<CTestObject>(gid, sink());
      say("created " + std::to_string(gid));
    }
    else if (verb == "send" || verb == "foreign")
    {
      unsigned gid = 0, value = 0;
      // An omitted target stays 0xFFFF, because a read at the end of the stream stores nothing.
      int slot = 0, target = 0xFFFF;
      in >> gid >> slot >> value >> target;
      // "send" names one of this peer's own objects by sequence, while "foreign" passes a complete
      // gid and so can address another peer's object.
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
    else if (verb == "udp")
      say("udp " + std::to_string(m_Client.isUdpBound() ? 1 : 0));
  }

  CTestObject::Sink sink()
  {
    // The lambda captures nothing, so it stays valid however long an object keeps it.
    return [](unsigned gid, int slot, std::uint32_t value) {
      say("recv " + std::to_string(gid) + " " + std::to_string(slot) + " " + std::to_string(value));
    };
  }
  bool onMissing(CNetPacket* packet) override
  {
    unsigned gid = packet->header().getGid();
    say("missing " + std::to_string(gid) + " " + std::to_string(packet->header().getSlot()));
    auto& object = m_Objects[gid];
    // This replaces any object already held under the gid. The packet that revealed the object is
    // then parsed by it, so its value is not lost.
    object = std::make_unique<CTestObject>(gid, sink());
    return object->parse(packet);
  }
  bool onDeleted(unsigned gid) override
  {
    say("deleted " + std::to_string(gid));
    m_Objects.erase(gid);
    return true;
  }
  bool onRemote()
  {
    say("remote " + std::to_string(m_Client.getCurrRemouteIndex()));
    return true;
  }

  std::map<unsigned, std::unique_ptr<CTestObject>> m_Objects;
};
} // namespace

int main()
{
  CPeer peer;
  return peer.run();
}
