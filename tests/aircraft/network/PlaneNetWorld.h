#pragma once
// The aircraft world with the network library's sender recorded: owned aircraft send into the
// recorder, and network images are made the way a peer's first packet makes them.
#include "tests/aircraft/object/PlaneWorld.h"
#include "tests/objects/replication/ReplicationSupport.h"

#include <initializer_list>
#include <vector>

namespace PlaneTest
{
constexpr double STEP = 0.02;
// Channel 31 is the aircraft's ninth: seven body channels and the crew channel come first.
constexpr int SHOT_COUNTERS_SLOT = 8;
// A gun block of the bundled 13 mm type on the left wing.
#define PLANE_NET_GUN(label)                                                                                    \
  "[Gun " label "]\nGunType = \"LuaScripts/WorldObjects/Guns/MG_13mm.txt\"\nAttachToPart = \"WingL_Mid_0\"\n[end]\n"
constexpr const char* GUNS_0_3 = "[WeaponMode 0]\nGuns = 0, 3\n" PLANE_NET_GUN("0") PLANE_NET_GUN("3") "[end]\n";

class PlaneNetWorldTest : public PlaneWorldTest
{
protected:
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    // Images name their guns from the gun types.
    fs::copy(m_Source / "LuaScripts/WorldObjects/Guns", m_Root / "LuaScripts/WorldObjects/Guns",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  CPlane* image(const std::string& text) { return networkImage(text, m_iNextImageGid++); }

  // The owner's weapon-mode mask arrives; the image's next step sets up its guns.
  static void armGuns(CPlane& plane, std::uint32_t mask)
  {
    plane.setCommandI(NET_CMD_WEAPON_MODES, mask, 2);
    plane.CPhysicsBody::update(STEP);
  }

  // A channel-31 packet from the image's owner (or the peer given), through the library's parse.
  static bool deliverShots(CPlane& plane, std::initializer_list<std::uint8_t> bytes, int sender = -1)
  {
    const std::vector<std::uint8_t> payload(bytes);
    SNetPacketHeader header =
      SNetPacketHeader::make(std::uint32_t(plane.getGid()), 0, SHOT_COUNTERS_SLOT, NETMODE_MESSAGE);
    header.setSerial(std::uint16_t(sender < 0 ? plane.getMyIndex() : sender));
    CNetPacket packet(header, payload.data(), payload.size());
    return plane.parse(&packet);
  }

  ReplicationTest::CNetRecorder m_Recorder;
  std::int32_t m_iNextImageGid = 0x7001;
};
} // namespace PlaneTest
