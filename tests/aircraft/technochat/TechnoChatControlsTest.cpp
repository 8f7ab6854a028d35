// The control-system reports of the technical chat: control links cut by hits, the air brakes,
// the stabiliser and the flap lever of type 12.
#include "tests/aircraft/technochat/TechnoChatWorld.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/HitRecords.h"

namespace PlaneTest
{
namespace
{
using Pairs = std::vector<std::pair<int, float>>;

// A hit through a convex that takes the whole life of every link there.
void cut(TVK::CControlSystem& controls, const char* convex)
{
  TVK::SUnitPart part;
  part.m_ConvexName.setName(convex);
  TVK::SDirectHitToArmored hit;
  hit.m_dDamage = TVK::CControlSystem::SYSTEM_STRENGTH;
  ASSERT_EQ(controls.directHit(part, hit), TVK::RESULT_OK) << convex;
}

// A link of the surface through a convex of the aircraft's first items.
void link(TVK::CControlSystem& controls, int surface, const char* convex)
{
  TVK::CControlSystem::SControlLinkSpecification spec;
  spec.m_sConvexName = convex;
  spec.m_iItem = 1;
  spec.m_iControlSurface = surface;
  ASSERT_EQ(controls.addDamageableLink(spec), TVK::RESULT_OK);
}

// The damage items of a pass: the trimmers' and the linkage and surface items.
Pairs damageItems(const std::vector<STechnoChatItem>& items)
{
  Pairs out;
  for (const STechnoChatItem& item : items)
    if (item.m_iCode == 479 || item.m_iCode == 482 || item.m_iCode == 484 || item.m_iCode == 486 ||
        item.m_iCode == 488 || (item.m_iCode >= 561 && item.m_iCode <= 570))
      out.emplace_back(item.m_iCode, item.m_fValue);
  return out;
}
} // namespace

// The shipped fighter's links: each aileron through its wing, elevators and rudder by two lines
// through the fuselage. A side lost reports its surface; the channel lost reports its linkage and the trimmer
// that acts through it; each once.
TEST_F(TechnoChatTest, CutControlLinksReportTheSurfaceThenTheChannelOnce)
{
  CPlane* plane = airborne("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  TVK::CControlSystem& controls = *plane->getAeroplane()->getPointerToControlSystem();
  ASSERT_GT(controls.getLinksCount(), 0);
  EXPECT_TRUE(damageItems(pass(plane)).empty());
  cut(controls, "WingL_Mid_0");
  EXPECT_EQ(damageItems(pass(plane)), (Pairs{{568, 1.0f}}));
  EXPECT_TRUE(damageItems(pass(plane)).empty());
  cut(controls, "WingR_Mid_0");
  EXPECT_EQ(damageItems(pass(plane)), (Pairs{{486, 1.0f}, {567, 1.0f}, {569, 1.0f}}));
  cut(controls, "Fuse_Ctl_5");
  EXPECT_TRUE(damageItems(pass(plane)).empty()) << "the second line still holds";
  cut(controls, "Fuse_Ctl_8");
  // The single rudder is side 0 of the pedal channel: 564 for a type without two rudders.
  EXPECT_EQ(damageItems(pass(plane)),
            (Pairs{{482, 1.0f}, {484, 1.0f}, {561, 1.0f}, {564, 1.0f}, {565, 1.0f}, {566, 1.0f}}));
  controls.setTrimmerPosition(TVK::CHANNEL_PITCH, 0.5);
  const std::vector<STechnoChatItem> after = pass(plane);
  EXPECT_TRUE(damageItems(after).empty());
  EXPECT_TRUE(codes(after, 481, 486).empty()) << "a cut trimmer reports no value";
}

// Types with two rudders (here 7) report the rudder side as 562.
TEST_F(TechnoChatTest, ARudderOfATwinTailedTypeIsItem562)
{
  ASSERT_EQ(registerFighterTypes({7}), 1);
  CPlane* plane = seatedOfType(7);
  ASSERT_NE(plane, nullptr);
  TVK::CControlSystem& controls = *plane->getAeroplane()->getPointerToControlSystem();
  pass(plane);
  cut(controls, "Fuse_Ctl_5");
  cut(controls, "Fuse_Ctl_8");
  const Pairs items = damageItems(pass(plane));
  EXPECT_EQ(codes(pass(plane), 561, 570).size(), 0u);
  EXPECT_NE(std::find(items.begin(), items.end(), std::pair{562, 1.0f}), items.end());
  EXPECT_EQ(std::find(items.begin(), items.end(), std::pair{564, 1.0f}), items.end());
}

// The twin's air brakes: out while moving 0.75, then 1; in 0.25, then 0. Their links cut, they
// stop where they are and 479 is reported once instead.
TEST_F(TechnoChatTest, AirBrakesReportTheirTravelUntilTheirLinkIsCut)
{
  CPlane* plane = airborne("twin_a.txt");
  ASSERT_NE(plane, nullptr);
  TVK::CControlSystem& controls = *plane->getAeroplane()->getPointerToControlSystem();
  ASSERT_TRUE(controls.isAirBrakes());
  link(controls, TVK::CONTROL_SURFACE_AIR_BRAKES, "Fuse_Ctl_8");
  pass(plane);
  ASSERT_EQ(controls.switchAirBrakesCommand(), TVK::RESULT_OK);
  EXPECT_EQ(pairs(codes(pass(plane), 478, 479)), (Pairs{{478, 0.75f}}));
  for (int i = 0; i < 200 && controls.getAirBrakesPosition() < 1.0; ++i)
    step(plane);
  EXPECT_EQ(pairs(codes(pass(plane), 478, 479)), (Pairs{{478, 1.0f}}));
  ASSERT_EQ(controls.switchAirBrakesCommand(), TVK::RESULT_OK);
  EXPECT_EQ(pairs(codes(pass(plane), 478, 479)), (Pairs{{478, 0.25f}}));
  cut(controls, "Fuse_Ctl_8");
  EXPECT_FALSE(controls.isAirBrakesCorrectMovement());
  const double stuck = controls.getAirBrakesPosition();
  EXPECT_EQ(pairs(codes(pass(plane), 478, 479)), (Pairs{{479, 1.0f}}));
  EXPECT_TRUE(codes(pass(plane), 478, 479).empty());
  EXPECT_EQ(controls.getAirBrakesPosition(), stuck) << "cut air brakes stay";
}

// The twin's adjustable stabiliser with its link cut: 488 once instead of its setting.
TEST_F(TechnoChatTest, ACutStabiliserLinkIsReportedOnce)
{
  CPlane* plane = airborne("twin_a.txt");
  ASSERT_NE(plane, nullptr);
  TVK::CControlSystem& controls = *plane->getAeroplane()->getPointerToControlSystem();
  ASSERT_TRUE(controls.isStabilizerAdjustable());
  link(controls, TVK::CONTROL_SURFACE_STABILIZER, "Fuse_Ctl_8");
  EXPECT_TRUE(codes(pass(plane), 488, 488).empty());
  cut(controls, "Fuse_Ctl_8");
  EXPECT_EQ(pairs(codes(pass(plane), 487, 488)), (Pairs{{488, 1.0f}}));
  EXPECT_TRUE(codes(pass(plane), 487, 488).empty());
}

// Type 12 reports where its flap lever is set: 3 past half travel, else 2, each once.
TEST_F(TechnoChatTest, Type12ReportsItsFlapLever)
{
  ASSERT_EQ(registerFighterTypes({12}), 1);
  CPlane* plane = seatedOfType(12);
  ASSERT_NE(plane, nullptr);
  TVK::CControlSystem& controls = *plane->getAeroplane()->getPointerToControlSystem();
  ASSERT_TRUE(controls.isFlaps());
  EXPECT_EQ(pairs(codes(pass(plane), 473, 473)), (Pairs{{473, 2.0f}}));
  EXPECT_TRUE(codes(pass(plane), 473, 473).empty());
  controls.flapsDnCommand(true);
  EXPECT_EQ(pairs(codes(pass(plane), 473, 473)), (Pairs{{473, 3.0f}}));
  EXPECT_TRUE(codes(pass(plane), 473, 473).empty());
  controls.flapsUpCommand(true);
  EXPECT_EQ(pairs(codes(pass(plane), 473, 473)), (Pairs{{473, 2.0f}}));
}
} // namespace PlaneTest
