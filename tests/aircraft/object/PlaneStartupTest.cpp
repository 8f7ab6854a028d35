// The aircraft's start-up steps over its first updates: the head-shake level, the banner a WWI
// aircraft flies, the objects queued to be attached, and the identity of an AI pilot.
#include "crew/bot/Bot.h"
#include "effects/ordnance/AttachedObject.h"
#include "tests/aircraft/object/PlaneWorld.h"

#include <string>

using namespace PlaneTest;

namespace
{
constexpr float STEP = 0.02f;
constexpr const char* STREAMER = "LuaScripts/WorldObjects/Flags/Streamer.txt";

class PlaneStartupTest : public PlaneWorldTest
{
protected:
  // The streamer's file has to be written before load() runs, because the test that queues it
  // expects to find it in the loaded data.
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    fs::create_directories(m_Root / "LuaScripts/WorldObjects/Flags");
    write(STREAMER, "class_name = CAttachedObject\nobject_name = Streamer\n");
    load();
  }

  // The bundled fighter (or one of the lines) with its flight model, in the air.
  CPlane* placed(const std::string& lines = "")
  {
    CPlane* made = lines.empty() ? make("fighter_a.txt") : plane(fighter(lines));
    // A plane that cannot be built or has no flight model comes back as null, so callers assert on
    // the result before they use it.
    if (!made || !made->initTVK())
      return nullptr;
    made->setStartMode(0);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    // The position is set last: this call places the aircraft, using the start mode and angles
    // given before it.
    made->setPosition(0.0, 1000.0, 0.0);
    return made;
  }

  static void steps(CPlane& plane, int count)
  {
    // The qualified name calls the update of CPhysicsBody directly, without virtual dispatch.
    for (int i = 0; i < count; ++i)
      plane.CPhysicsBody::update(STEP);
  }

  // The list of reports is cleared after counting, so each call sees only what was reported since
  // the one before. Reports of other methods or levels are not counted, but they are cleared as
  // well.
  int countAssertions(const char* method)
  {
    int count = 0;
    for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
      count += report.m_iLevel == 2 && report.m_sText == "ASSERTE!" && report.m_sMethod == method;
    TVK::CDebugInfo::clearReports();
    return count;
  }
};

TEST_F(PlaneStartupTest, AHeadShakeOutsideZeroToOneIsReportedAndHeldAtTheNearerEnd)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  takeReports();
  struct SCase
  {
    double m_dLevel;
    double m_dStored;
    int m_iReports;
  };
  // Both ends belong to the valid range: 1.0 and 0.0 are stored without a report, while 1.5
  // becomes 1.0 and -0.2 becomes 0.0 with one report each.
  for (const SCase& c : {SCase{1.5, 1.0, 1}, {-0.2, 0.0, 1}, {0.3, 0.3, 0}, {1.0, 1.0, 0}, {0.0, 0.0, 0}})
  {
    SCOPED_TRACE(c.m_dLevel);
    made->setHeadShake(c.m_dLevel);
    EXPECT_EQ(made->getHeadShake(), c.m_dStored);
    EXPECT_EQ(countAssertions("SimulationSystem::CPlane::setHeadShake"), c.m_iReports);
  }
}

TEST_F(PlaneStartupTest, OnlyAWWIAircraftChoosesABannerByItsFlagsAndNumber)
{
  struct SCase
  {
    int m_iContent;
    std::int32_t m_iFlags;
    std::int8_t m_iNumber;
    bool m_bAdvanced;
    const char* m_pPath;
  };
  // Only content 2 yields a path. There bit 0x01 lets a number above zero name the banner, so 3
  // gives Banner3, and 12 with the advanced flag gives advBanner12. Bit 0x02 with number -2 gives
  // Banner5. A number without its own bit gives an empty path, as does number 0.
  const SCase cases[] = {
    {1, 0x03, -2, false, ""},
    {1, 0x03, 3, true, ""},
    {2, 0x02, -2, false, "LuaScripts/WorldObjects/Flags/Banner5.txt"},
    {2, 0x01, -2, false, ""},
    {2, 0x01, 3, false, "LuaScripts/WorldObjects/Flags/Banner3.txt"},
    {2, 0x03, 12, true, "LuaScripts/WorldObjects/Flags/advBanner12.txt"},
    {2, 0x02, 3, true, ""},
    {2, 0x01, 0, false, ""},
    {0, 0x03, -2, false, ""},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.m_iContent) + " " + std::to_string(c.m_iFlags) + " " + std::to_string(c.m_iNumber));
    EXPECT_EQ(CPlane::bannerPath(c.m_iContent, c.m_iFlags, c.m_iNumber, c.m_bAdvanced), c.m_pPath);
  }
}

TEST_F(PlaneStartupTest, AQueuedObjectIsCreatedAndAttachedAtTheFirstUpdate)
{
  // The index of the queued text is also the attach site, so the plane needs an [attach 7] block
  // for the streamer to hang on.
  CPlane* made = placed("[attach 7]\nposition = 0, 1, 0\n[end]\n");
  ASSERT_NE(made, nullptr);
  made->setIndexedText(7, STREAMER);
  // A path out of the data tree is reported once and dropped.
  made->setIndexedText(8, "../../etc/passwd");
  takeReports();
  steps(*made, 1);
  // The queue is empty after one update even though one of its two entries could not be created.
  EXPECT_TRUE(made->getPendingAttachments().empty());
  CAttachedObject* streamer = nullptr;
  for (const auto& [child, link] : made->getChildren())
    if (link.m_iAttachSiteID == 7)
      streamer = dynamic_cast<CAttachedObject*>(child);
  ASSERT_NE(streamer, nullptr);
  // The new object carries the country of the aircraft it hangs on.
  EXPECT_EQ(streamer->getAttr().m_CountryID, made->getAttr().m_CountryID);
  int dropped = 0;
  for (const auto& [level, text] : takeReports())
    dropped += level == 24 && text == "The object to attach at 8 is not in the data: \"../../etc/passwd\"";
  EXPECT_EQ(dropped, 1);
  // Not retried on the following updates.
  steps(*made, 5);
  for (const auto& [level, text] : takeReports())
    EXPECT_NE(level, 24) << text;
}

TEST_F(PlaneStartupTest, AnAIPilotWhoseMissionNameStartsWithAByteUpToThirtyTakesItsIdentity)
{
  struct SCase
  {
    std::string m_sName;
    const char* m_pIdentity;
  };
  // The identity ends in the first byte of the name in hexadecimal, followed by zeros: 0x0a gives
  // a and 0x1e, which is 30, gives 1e. The letter P is 80, above the limit, so that pilot gets no
  // identity, and neither does one with an empty name.
  const SCase cases[] = {{std::string("\x0a") + "pilot", "00000000-0000-0000-0000-a00000000000"},
                         {std::string("\x1e"), "00000000-0000-0000-0000-1e00000000000"},
                         {"Pilot", ""},
                         {"", ""}};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_pIdentity);
    CPlane* made = placed();
    ASSERT_NE(made, nullptr);
    // The counter gives each case a fresh file name, so no case picks up the bot file of another.
    const std::string botFile = fileName(m_iFiles++);
    write(PLANES + botFile, "class_name = CBot\n");
    auto* pilot = dynamic_cast<CBot*>(m_World.createObject((PLANES + botFile).c_str(), 0, nullptr));
    ASSERT_NE(pilot, nullptr);
    ASSERT_TRUE(made->attachChild(pilot, 0));
    made->setMissionObjectName(c.m_sName.c_str());
    // Fourteen updates leave the identity empty and the fifteenth sets it. Checking both sides
    // pins the exact update.
    steps(*made, 14);
    EXPECT_STREQ(pilot->getIdentityText(), "");
    steps(*made, 1);
    EXPECT_STREQ(pilot->getIdentityText(), c.m_pIdentity);
  }
}
} // namespace
