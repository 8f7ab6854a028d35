// Static bodies in a world whose mission library holds a landscape and a damageable static:
// placement on the ground, and the damaged part named in the damage and kill records.
#include "DamageWorld.h"

#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionObject.h"
#include "objects/StaticBody.h"

#include <cmath>
#include <numbers>

namespace DamageTest
{
namespace
{
constexpr const char* STATICS_MISSION = "statics.mission";
constexpr const char* HANGAR = "LuaScripts/WorldObjects/Blocks/hangar.txt";
constexpr const char* STATIC_BODY = "LuaScripts/WorldObjects/Blocks/static.txt";

// Adds static bodies and a second mission library to the damage world. The world is pointed at
// m_Manager, so the bodies look up the landscape and the numbered mission objects in the mission
// written here, not in the flat one the base fixture loaded.
class StaticBodyWorldTest : public DamageWorldTest
{
protected:
  void SetUp() override
  {
    DamageWorldTest::SetUp();
    std::filesystem::create_directories(m_Root / "LuaScripts/WorldObjects/Blocks");
    writeConfig(HANGAR, "class_name = \"CStaticBody\"\nobject_name = \"hangar\"\n");
    writeConfig(STATIC_BODY, "class_name = \"CStaticBody\"\n");
    // Objects 17 and 18 share script and position and differ in kind, so a name that comes out
    // different for them depends on the kind. The path is relative and resolves because the base
    // SetUp has already moved into the temporary folder.
    writeConfig(STATICS_MISSION, "[Options]\n  Name = \"Statics\"\n  Type = 0\n  Date = 1942 8 15\n"
                                 "  Time = 12 0 0\n  Season = su\n  Country = 101 1\n[end]\n"
                                 "[Landscape]\n  Size = 10000 10000\n  PixelSize = 10\n  BaseHeight = 20\n"
                                 "  Hill = 3000 7000 1500 120\n[end]\n"
                                 "[Object 17]\n  Kind = 1\n  Name = \"Hangar\"\n"
                                 "  Script = \"LuaScripts/WorldObjects/Blocks/hangar.txt\"\n"
                                 "  Position = 100 20 100\n[end]\n"
                                 "[Object 18]\n  Kind = 3\n  Name = \"Plane\"\n"
                                 "  Script = \"LuaScripts/WorldObjects/Blocks/hangar.txt\"\n"
                                 "  Position = 100 20 100\n[end]\n");
    ASSERT_TRUE(m_Manager.openMission(STATICS_MISSION));
    m_World.m_pManager = &m_Manager;
  }

  void TearDown() override
  {
    // The base fixture cleans up just its own bodies and the mission, so the statics have to leave
    // the world first, while it is still loaded. As in the base, deinit runs before the world lock
    // is taken.
    for (auto& body : m_Statics)
    {
      body->deinit();
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
      m_World.unregisterObject(body.get());
    }
    // From here the world falls back to the loaded mission's own library, which the base TearDown
    // then unloads.
    m_World.m_pManager = nullptr;
    DamageWorldTest::TearDown();
  }

  CStaticBody* makeStatic(std::int32_t index, const char* config = STATIC_BODY)
  {
    // Ids start at 1024 * 40, above those of makeBody (1024 * 10) for the small indices used here;
    // index 1 gives 41985. Within a test each index may be used once.
    m_Statics.push_back(std::make_unique<CStaticBody>(1024 * (40 + index) + 1, 0, &m_World));
    CStaticBody* body = m_Statics.back().get();
    // The body is registered and in the world before init runs, the same order as in makeBody.
    add(body);
    SObjectAttr attr;
    EXPECT_TRUE(body->init(m_Factory->getConfig(config), &attr));
    return body;
  }

  std::vector<std::unique_ptr<CStaticBody>> m_Statics;
};

template <class T>
T fieldAt(const SMissionEvent& event, std::size_t offset)
{
  T value{};
  // Copies the bytes out, so the offset need not be aligned for T. The offset counts from the
  // start of the record, and offset + sizeof(T) must stay within it.
  std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&event) + offset, sizeof(T));
  return value;
}
} // namespace

TEST_F(StaticBodyWorldTest, PlacedWithAHeadingStandsOnTheLandscape)
{
  CStaticBody* body = makeStatic(1);
  body->setOrientation(0.0f, float(std::numbers::pi / 2), 0.0f, 0.0f);
  ASSERT_TRUE(body->setPosition(3000.0, -500.0, 7000.0));
  const SStaticPlacement& placement = body->getPlacement();
  // The expected height is asked of the landscape itself; the check against 100 then proves that
  // the point is on the hill and not on the base height of 20.
  const double ground = m_Manager.getDBLandscape()->getHeight(3000.0, 7000.0, nullptr, 6);
  EXPECT_GT(ground, 100.0); // the hill, not the given y
  EXPECT_EQ(placement.m_Matrix[12], 3000.0);
  EXPECT_EQ(placement.m_Matrix[13], ground);
  EXPECT_EQ(placement.m_Matrix[14], 7000.0);
  // A quarter turn about y, given as a float, has a cosine close to zero but not exactly zero,
  // hence the tolerance here and at element 10.
  EXPECT_NEAR(placement.m_Matrix[0], 0.0, 1e-6);
  EXPECT_EQ(placement.m_Matrix[2], 1.0);
  EXPECT_EQ(placement.m_Matrix[8], -1.0);
  EXPECT_NEAR(placement.m_Matrix[10], 0.0, 1e-6);
  // A quaternion holds half the angle: sin 45° and cos 45° are both 0.7071, in y and w.
  const float expected[4] = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(placement.m_Quaternion[i], expected[i], 1e-6f) << i;

  // The world state of a step: there, still and of an unmovable mass.
  m_World.deliverBodyReports();
  SWorldState state;
  body->getWorldState(state);
  EXPECT_EQ(state.m_Position.y, ground);
  EXPECT_EQ(state.m_Velocity.x + state.m_Velocity.y + state.m_Velocity.z, 0.0f);
  EXPECT_NEAR(state.m_Orientation.y, 0.70710677f, 1e-6f);
  EXPECT_EQ(state.m_fMass, 1e15f);
  EXPECT_EQ(state.m_Inertia.x, 1e15f);
  EXPECT_EQ(body->getContactMask(), 8);
  EXPECT_EQ(body->getControlState(), 0);
  EXPECT_EQ(body->getDamage(), static_cast<CDamage*>(body));
}

TEST_F(StaticBodyWorldTest, SubObjectNamesOfDamageableStatics)
{
  CStaticBody* body = makeStatic(1);
  // The body's own name is the fallback whenever the object number does not lead to a damageable
  // static.
  const std::string own = body->getName();
  struct SCase
  {
    std::int32_t m_iObject;
    std::int16_t m_iPart;
    std::string m_sName;
  };
  // The prefix is the object_name from the object's script, not the Name in the mission, which is
  // "Hangar" with a capital.
  const SCase cases[] = {
    {17, 3, "hangar[17,3]"},
    {18, 3, own}, // an aircraft, no damageable static
    {99, 0, own}, // no such object
  };
  for (const SCase& c : cases)
    EXPECT_EQ(body->getSubObjectName(c.m_iObject, c.m_iPart), c.m_sName) << c.m_iObject;

  // The longest suffix fits whole.
  auto wide = std::make_unique<MissionManagerSpace::MDamageableStatic>();
  // The largest 32-bit id and the lowest 16-bit part make the longest suffix, 19 characters with
  // brackets and comma. The name must not be cut to fit.
  wide->setId(2147483647);
  wide->setScript(HANGAR);
  ASSERT_EQ(m_Manager.addObject(std::move(wide), m_Manager.getMission(), false), 2147483647);
  EXPECT_EQ(body->getSubObjectName(2147483647, -32768), "hangar[2147483647,-32768]");
}

TEST_F(StaticBodyWorldTest, KillAndHitRecordsNameThePart)
{
  CDamagedBody* attacker = makeBody(1);
  attacker->setName("fighter");
  CStaticBody* body = makeStatic(2);
  const double at[3] = {1.0, 2.0, 3.0};
  body->logEvent(attacker->getId(), body->getId(), at, 17, 3);
  body->sendHitEvent(attacker->getId(), body->getId(), 0.25f, at, 17, 3);
  // The object and part are valid here too, yet both names become "unknown" because the body ids
  // lead nowhere.
  body->logEvent(-1, 12345, at, 17, 3); // neither resolves
  m_World.deliverBodyReports();

  const std::vector<SMissionEvent> kills = eventsOf(MLE_KILL);
  ASSERT_EQ(kills.size(), 2u);
  // In a kill record m_Reserved1 carries the attacker's name and m_Reserved2 the victim's, here
  // with the damaged part.
  EXPECT_STREQ(reinterpret_cast<const char*>(kills[0].m_Kill.m_Reserved1), "fighter");
  EXPECT_STREQ(reinterpret_cast<const char*>(kills[0].m_Kill.m_Reserved2), "hangar[17,3]");
  EXPECT_EQ(fieldAt<std::int32_t>(kills[0], 164), body->getId());
  EXPECT_EQ(fieldAt<std::int32_t>(kills[0], 296), 17);
  EXPECT_EQ(fieldAt<std::int16_t>(kills[0], 300), 3);
  // The two bytes between the part number and the position at 304 must be zero, so that no
  // leftover memory ends up in the record.
  EXPECT_EQ(fieldAt<std::int16_t>(kills[0], 302), 0);
  // The position is three doubles from 304 on: x at 304, y at 312, z at 320.
  EXPECT_EQ(fieldAt<double>(kills[0], 304), 1.0);
  EXPECT_EQ(fieldAt<double>(kills[0], 320), 3.0);
  EXPECT_STREQ(reinterpret_cast<const char*>(kills[1].m_Kill.m_Reserved1), "unknown");
  EXPECT_STREQ(reinterpret_cast<const char*>(kills[1].m_Kill.m_Reserved2), "unknown");

  const std::vector<SMissionEvent> hits = eventsOf(MLE_DAMAGE);
  ASSERT_EQ(hits.size(), 1u);
  // The damage record has a layout of its own: object and part sit at 40 and 44, followed by the
  // damage amount at 48.
  EXPECT_EQ(fieldAt<std::int32_t>(hits[0], 32), attacker->getId());
  EXPECT_EQ(fieldAt<std::int32_t>(hits[0], 40), 17);
  EXPECT_EQ(fieldAt<std::int16_t>(hits[0], 44), 3);
  EXPECT_EQ(fieldAt<float>(hits[0], 48), 0.25f);
}
} // namespace DamageTest
