// The guns of a network image: slots from the owner's modes and their gun types, the replay of
// the replicated firing, and the carriage commands it follows.
#include "tests/aircraft/network/PlaneNetWorld.h"

#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/DebugInfo.h"

namespace PlaneTest
{
namespace
{
constexpr std::int32_t CMD_PAYLOAD = 2043;
constexpr std::int32_t CMD_GUN_MOVING = 2044;

// Fixture for gun tests: each test writes its gun types to disk as text, builds an image from a
// configuration that names them, then steps the image and reads the gun slots back.
class PlaneNetGunsTest : public PlaneNetWorldTest
{
protected:
  // A gun type of the test's own with its snapping and auto-cocking times.
  std::string gunType(const char* name, const char* snapping, const char* autoCocking)
  {
    // The name is both the file's stem and the type's Name entry, so two calls with one name write
    // the same path and the later times replace the earlier ones.
    const std::string path = std::string("LuaScripts/WorldObjects/Guns/") + name + ".txt";
    write(path, std::string("Name = \"") + name + "\"\nSnappingTime = " + snapping + "\nAutoCockingTime = " +
                  autoCocking + "\n");
    return path;
  }

  // The extra lines land inside the gun's block, before its [end], so they may carry nested blocks
  // such as [AdditionalGunPosition] as long as each closes itself and ends in a newline.
  static std::string gunBlock(int label, const std::string& type, const std::string& lines = "")
  {
    return "[Gun " + std::to_string(label) + "]\nGunType = \"" + type + "\"\nAttachToPart = \"WingL_Mid_0\"\n" + lines +
           "[end]\n";
  }

  // An image of mode 0 with the blocks, its payload and convergence bytes there, its guns set up.
  CPlane* armedImage(const std::string& blocks)
  {
    CPlane* made = image(fighter("[WeaponMode 0]\n" + blocks + "[end]\n"));
    if (!made)
      return nullptr;
    // Both payload bytes are in place before the network goes active and the first update runs,
    // since that update is where the image reads its variant; byte 0 at 0 selects variant 0.
    made->setCommandByte(CMD_PAYLOAD, 0, 0.0f, 2);
    made->setCommandByte(CMD_PAYLOAD, 1, 0.1f, 2);
    made->setNetworkActive(true);
    armGuns(*made, 1);
    made->CPhysicsBody::update(STEP);
    // Reports from the setup are dropped here, so a later check for an empty list sees only what
    // the test itself caused. A test interested in setup reports has to build its image by hand.
    TVK::CDebugInfo::clearReports();
    return made;
  }
};

TEST_F(PlaneNetGunsTest, TheDefaultRateComesFromTheGunTypesTimes)
{
  struct SCase
  {
    const char* m_sSnapping;
    const char* m_sAutoCocking;
    double m_dRate;
    bool m_bReported;
  };
  int types = 0;
  // 60 / (0.05 + 0.05) = 600 rounds a minute. A zero in either time gives a rate of 0, but only
  // the zero snapping time is reported.
  for (const SCase& c : {SCase{"0.05", "0.05", 600.0, false}, SCase{"0.05", "0", 0.0, false},
                         SCase{"0", "0.05", 0.0, true}})
  {
    SCOPED_TRACE(std::string(c.m_sSnapping) + " " + c.m_sAutoCocking);
    // A new name for each case, Test_gun_0 to Test_gun_2, keeps one case's times out of the next.
    const std::string name = "Test_gun_" + std::to_string(types++);
    const std::string type = gunType(name.c_str(), c.m_sSnapping, c.m_sAutoCocking);
    TVK::CDebugInfo::clearReports();
    CPlane* made = image(fighter("[WeaponMode 0]\n" + gunBlock(0, type) + "[end]\n"));
    ASSERT_NE(made, nullptr);
    armGuns(*made, 1);
    const SPlaneGun& gun = made->getGun(0);
    EXPECT_TRUE(gun.m_bPresent);
    EXPECT_EQ(gun.m_bExists, 1);
    EXPECT_EQ(gun.m_sName, name);
    EXPECT_NEAR(gun.m_dNetDefaultRate, c.m_dRate, 1e-9);
    EXPECT_EQ(gun.m_pGun, nullptr) << "an image's gun has no flight-model gun";
    bool reported = false;
    for (const auto& report : TVK::CDebugInfo::getReports())
      reported = reported || (report.m_iLevel == 20 && report.m_sText == "The Gun 0 is not initialized properly!");
    EXPECT_EQ(reported, c.m_bReported);
  }
}

TEST_F(PlaneNetGunsTest, ACarriageOnlyForAMovingGunOrCasesFromTheGunType)
{
  struct SCase
  {
    const char* m_sName;
    std::string m_sLines;
    bool m_bCarriage;
  };
  const std::string own = "CartridgeCasesEjectionPosition = 0, 0, 0\nCartridgeCasesEjectionSpeed = 0, 1, 0\n";
  const std::string moving = "[AdditionalGunPosition]\nStage = 1\nGunPosition = 0, 0.1, 0\n[end]\n";
  // A gun with its own ejection data and a single position needs no carriage. Taking the ejection
  // from the type, or adding a second position, is each enough to create one.
  for (const SCase& c : {SCase{"own ejection", own, false}, SCase{"the type's ejection", "", true},
                         SCase{"own ejection, moving", own + moving, true}})
  {
    SCOPED_TRACE(c.m_sName);
    CPlane* made = armedImage(gunBlock(0, gunType("Test_gun", "0.05", "0.05"), c.m_sLines));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->getGun(0).m_bPresent);
    EXPECT_EQ(made->getGun(0).m_pCarriage != nullptr, c.m_bCarriage);
    // The current position is set in all three cases, so it does not depend on a carriage being
    // there.
    EXPECT_NE(made->getGun(0).m_pCurrentPosition, nullptr);
  }
}

TEST_F(PlaneNetGunsTest, ReplayedFireIsOneShotAtMostAStepAndStopsWithoutAHeartbeat)
{
  // 60 / (0.025 + 0.025) = 1200 rounds a minute: 0.4 of a round each 50 Hz step.
  CPlane* made = armedImage(gunBlock(0, gunType("Fast_gun", "0.025", "0.025")) + gunBlock(3, gunType("Slow_gun", "0.05", "0")));
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(deliverShots(*made, {1, 1, 1}));
  int shots = 0;
  int slowShots = 0;
  for (int step = 0; step < 250; ++step)
  {
    // Shots are seen only through the accumulator: a step adds 0.4 and a shot takes 1 away, so the
    // change is +0.4 without a shot and -0.6 with one. Two shots in a step would give -1.6, which
    // the bound of -1 catches.
    const double before = made->getGun(0).m_dNetShotAccumulator;
    const double slowBefore = made->getGun(3).m_dNetShotAccumulator;
    made->CPhysicsBody::update(STEP);
    const double after = made->getGun(0).m_dNetShotAccumulator;
    const bool shot = after < before;
    ASSERT_GT(after - before, -1.0) << "never two shots in a step";
    shots += shot;
    slowShots += made->getGun(3).m_dNetShotAccumulator < slowBefore;
    // Five steps of 0.4 make two whole rounds, so the count is compared at each fifth step: 2 *
    // 250 / 5 = 100 at the end, give or take the round in progress.
    if (step % 5 == 4)
    {
      ASSERT_NEAR(shots, 2 * (step + 1) / 5, 1) << step;
    }
  }
  EXPECT_DOUBLE_EQ(made->getGun(0).m_dNetRate, 1200.0);
  // A type without auto-cocking fires at the floor of a round a minute: the first step's only.
  EXPECT_DOUBLE_EQ(made->getGun(3).m_dNetRate, 1.0);
  // At one round a minute the 250 steps, 5 s, add only about 0.083 of a round, far too little for
  // a second shot.
  EXPECT_EQ(slowShots, 1);
  // The stop went missing: ten seconds without the summary moving end the replay.
  for (int step = 250; step < 520; ++step)
    made->CPhysicsBody::update(STEP);
  // 520 steps are 10.4 s since the single delivery, just past the limit; the partial round is
  // cleared along with the rate.
  EXPECT_EQ(made->getGun(0).m_dNetRate, 0.0);
  EXPECT_EQ(made->getGun(0).m_dNetShotAccumulator, 0.0);
}

TEST_F(PlaneNetGunsTest, AWorldWithoutALocalClientMakesNoProjectilesForAnImage)
{
  CPlane* made = armedImage(gunBlock(0, gunType("Test_gun", "0.05", "0.05")));
  ASSERT_NE(made, nullptr);
  // The shot is called directly instead of through the replay, so the result does not depend on a
  // rate or on delivered shots.
  EXPECT_EQ(made->gunShot(0, STEP), 5);
  EXPECT_TRUE(TVK::CDebugInfo::getReports().empty());
}

// The owner's payload variant crosses as byte 0 of command 2043 (variant / 128) and the image's
// replay reads it back; a byte that rounds to 128 goes through the setter's range check.
TEST_F(PlaneNetGunsTest, ThePayloadVariantRoundTripsThroughCommand2043)
{
  const std::string text = fighter("[WeaponMode 0]\n" + gunBlock(0, gunType("Test_gun", "0.05", "0.05")) +
                                   "[end]\n[Ammunition 64]\nname = \"far\"\n[end]\n");
  CPlane* owner = plane(text);
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(owner->setPayloadVariant(64));
  float sent = 0.0f;
  ASSERT_TRUE(owner->getCommandByte(CMD_PAYLOAD, 0, &sent));
  // 64 / 128 = 0.5, and 0.5 * 255 = 127.5 rounds up to 128. Reading it back gives 128 / 255 * 128
  // = 64.25, which still lands on 64.
  EXPECT_EQ(std::lround(sent * 255.0f), 128);
  struct SCase
  {
    float m_fByte;
    std::int32_t m_iVariant;
    bool m_bReported;
  };
  // A full byte decodes to 1.0 * 128 = 128, one past the last variant, so it is reported and the
  // image stays at variant 0.
  for (const SCase& c : {SCase{sent, 64, false}, SCase{1.0f, 0, true}})
  {
    SCOPED_TRACE(c.m_fByte);
    CPlane* made = image(text);
    ASSERT_NE(made, nullptr);
    made->setCommandByte(CMD_PAYLOAD, 0, c.m_fByte, 2);
    made->setCommandByte(CMD_PAYLOAD, 1, 0.1f, 2);
    made->setNetworkActive(true);
    armGuns(*made, 1);
    // Cleared just before the update, because the byte is decoded and range-checked there.
    TVK::CDebugInfo::clearReports();
    made->CPhysicsBody::update(STEP);
    EXPECT_EQ(made->getPayloadVariant(), c.m_iVariant);
    bool reported = false;
    // rfind with a start of 0 matches only at the beginning, so whatever follows the variant's
    // number in the report is ignored.
    for (const auto& report : TVK::CDebugInfo::getReports())
      reported = reported || report.m_sText.rfind("Payload Variant is out of range: [0...127]!\nPayloadVariant = 128", 0) == 0;
    EXPECT_EQ(reported, c.m_bReported);
  }
}

TEST_F(PlaneNetGunsTest, TheImageFollowsTheOwnersCarriageBit)
{
  // The additional position is what gives this gun a carriage to command.
  CPlane* made = armedImage(gunBlock(0, gunType("Test_gun", "0.05", "0.05"),
                                     "GunMovingTime = 0.5, 0.5, 0\n[AdditionalGunPosition]\nStage = 1\nGunPosition = 0, 0.1, 0\n[end]\n"));
  ASSERT_NE(made, nullptr);
  // A borrowed pointer: the gun slot keeps ownership, so it is good only while the image and its
  // carriage live.
  const TVK::CCarriage* carriage = made->getGun(0).m_pCarriage.get();
  ASSERT_NE(carriage, nullptr);
  EXPECT_FALSE(carriage->getGunMovingCommand());
  // Bit 0 of the mask belongs to gun 0. Setting the command alone moves nothing; the next update
  // passes it to the carriage.
  made->setCommandI(CMD_GUN_MOVING, 1u, 2);
  made->CPhysicsBody::update(STEP);
  EXPECT_TRUE(carriage->getGunMovingCommand());
  // The bit is unchanged in this step. Were the command toggled on each update instead of on a
  // change, the carriage would be sent back here.
  made->CPhysicsBody::update(STEP);
  EXPECT_TRUE(carriage->getGunMovingCommand()) << "one command for one change";
  made->setCommandI(CMD_GUN_MOVING, 0u, 2);
  made->CPhysicsBody::update(STEP);
  EXPECT_FALSE(carriage->getGunMovingCommand());
}
} // namespace
} // namespace PlaneTest
