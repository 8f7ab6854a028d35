// The block damage rules on the blocks of an array: projectile hits, explosions and contacts find
// their block and part among the gathered slots, damage waits in pending records for the due run,
// a crossing waits the crash delay and hides the part, and the emitters keep within their budget.
#include "BlocksWorld.h"

#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "effects/batch/BatchExplosion.h"
#include "interfaces/common/CfgReader.h"
#include "mission/GameMission.h"
#include "objects/Damage.h"
#include "interfaces/flightmodel/Bullet.h"
#include "objects/PackedHit.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace BlocksTest;

namespace
{
constexpr const char* SHELL = "LuaScripts/WorldObjects/Ammo/shell_20mm.txt";
// A 400-damage shell defeating 40 at 800 m/s, at 300 m/s through the shield of 10, on the weak
// durability of 500.
constexpr float SHELL_ON_ROOF = 400.0f * (1.0f - 10.0f / 15.0f) / 500.0f;
// The same on the house's walls of durability 1000.
constexpr float SHELL_ON_WALLS = 400.0f * (1.0f - 10.0f / 15.0f) / 1000.0f;
const float WESTWARD[3] = {-300.0f, 0.0f, 0.0f};
const float UP[3] = {0.0f, 1.0f, 0.0f};

class BlocksDamageTest : public BlocksWorldTest
{
protected:
  void SetUp() override
  {
    BlocksWorldTest::SetUp();
    m_pArray->update(0.02);
    m_Ground = ground(VILLAGE_X, VILLAGE_Z);
  }

  // A shell flying west that meets the house's east face at x (the walls' 5, the roof's 5.5) and y.
  void shootHouse(double x, double y)
  {
    const double point[3] = {VILLAGE_X + x, m_Ground + y, VILLAGE_Z};
    m_pArray->processHit(0x401, SHELL, nullptr, point, UP, WESTWARD, 0);
  }
  const SPendingPartDamage* pending(std::int32_t object, std::int32_t part)
  {
    auto parts = m_pArray->getPendingDamage().find(object);
    if (parts == m_pArray->getPendingDamage().end())
      return nullptr;
    auto record = parts->second.find(part);
    return record == parts->second.end() ? nullptr : &record->second;
  }
  CBlocksArray::SSlot* gatherHouse()
  {
    m_pArray->gatherSlots(Vec3d{VILLAGE_X, m_Ground + 3.0, VILLAGE_Z}, 1.0f);
    return gathered(HOUSE);
  }
  void steps(int count)
  {
    for (int i = 0; i < count; ++i)
      m_pArray->update(0.02);
  }

  double m_Ground = 0.0;
};
} // namespace

TEST_F(BlocksDamageTest, HitsWaitForTheNextRunAndACrossingWaitsTheCrashDelayHidingThePart)
{
  // A hit on the walls is applied at the next run, with its attacker.
  shootHouse(5.0, 3.0);
  ASSERT_NE(pending(HOUSE, 0), nullptr);
  EXPECT_FLOAT_EQ(pending(HOUSE, 0)->m_fAmount, SHELL_ON_WALLS);
  EXPECT_EQ(pending(HOUSE, 0)->m_iAttacker, 0x401);
  steps(1);
  EXPECT_TRUE(m_pArray->getPendingDamage().empty());
  EXPECT_FLOAT_EQ(block(HOUSE).getDamageLevel(0), SHELL_ON_WALLS);
  EXPECT_FLOAT_EQ(m_World.getMission()->getStaticDamage().at({HOUSE, std::int16_t(0)}), SHELL_ON_WALLS);
  EXPECT_EQ(m_pArray->getLevelCopy().at(HOUSE),
            (std::map<std::int16_t, std::uint8_t>{{0, std::uint8_t(block(HOUSE).getDamageLevel(0) * 255.0f)}}));
  EXPECT_EQ(m_pArray->getAttr().m_CountryID, block(HOUSE).getCountry());

  // Three more reach the threshold: due after the crash delay, the slot placed again, the walls
  // hidden and the roof, which depends on them, falling too.
  shootHouse(5.0, 3.0);
  shootHouse(5.0, 3.0);
  ASSERT_NE(gatherHouse(), nullptr);
  shootHouse(5.0, 3.0);
  const std::int32_t now = m_pArray->getUpdateCount();
  ASSERT_NE(pending(HOUSE, 0), nullptr);
  EXPECT_EQ(pending(HOUSE, 0)->m_iDueStep, now + m_pArray->getCrashDelay());
  ASSERT_NE(pending(HOUSE, 1), nullptr);
  EXPECT_FLOAT_EQ(pending(HOUSE, 1)->m_fAmount, 1.0f);
  EXPECT_EQ(gathered(HOUSE), nullptr) << "forgotten";
  CBlocksArray::SSlot* slot = gatherHouse();
  ASSERT_NE(slot, nullptr);
  EXPECT_FALSE(slot->m_pObject->getInstance(0)->isCollidable());
  EXPECT_TRUE(slot->m_pObject->getInstance(1)->isCollidable()) << "the roof is no destructible part";
  EXPECT_FLOAT_EQ(pending(HOUSE, 0)->m_fAmount, 3 * SHELL_ON_WALLS);

  steps(m_pArray->getCrashDelay());
  EXPECT_FLOAT_EQ(block(HOUSE).getDamageLevel(0), SHELL_ON_WALLS);
  steps(1);
  EXPECT_FLOAT_EQ(block(HOUSE).getDamageLevel(0), 4 * SHELL_ON_WALLS);
  EXPECT_FLOAT_EQ(block(HOUSE).getDamageLevel(1), 1.0f);
  EXPECT_TRUE(m_pArray->getPendingDamage().empty());
  EXPECT_EQ(m_pArray->getLevelCopy().at(HOUSE),
            (std::map<std::int16_t, std::uint8_t>{{0, std::uint8_t(block(HOUSE).getDamageLevel(0) * 255.0f)}, {1, 255}}));
  EXPECT_TRUE(m_pArray->isPlacementDirty());
}

TEST_F(BlocksDamageTest, AWeakPartTakesItsOwnDurabilityAndWhatTheArrayIgnores)
{
  // The roof's top metre: the shell on the weak durability.
  shootHouse(5.5, 6.5);
  ASSERT_NE(pending(HOUSE, 1), nullptr);
  EXPECT_FLOAT_EQ(pending(HOUSE, 1)->m_fAmount, SHELL_ON_ROOF);
  EXPECT_EQ(pending(HOUSE, 0), nullptr);

  // No repair, no empty damage, nothing more for a destroyed part, nothing past part 127.
  const Collision::CConvexInstance* walls = gatherHouse()->m_pObject->getInstance(0);
  m_pArray->damagePart(HOUSE, 0, -0.5f, -1, true, walls);
  m_pArray->damagePart(HOUSE, 0, 0.0f, -1, true, walls);
  m_pArray->damagePart(HOUSE, 128, 0.5f, -1, true, walls);
  EXPECT_EQ(pending(HOUSE, 0), nullptr);
  EXPECT_EQ(pending(HOUSE, 128), nullptr);
  m_World.getMission()->setStaticDamageLevel(HOUSE, 0, 1.0f);
  m_pArray->damagePart(HOUSE, 0, 0.5f, -1, true, walls);
  EXPECT_EQ(pending(HOUSE, 0), nullptr);

  // A hit without a speed has no direction; a removed block takes nothing.
  const double point[3] = {VILLAGE_X + 5.5, m_Ground + 6.5, VILLAGE_Z};
  const float still[3] = {0.0f, 0.0f, 0.0f};
  m_pArray->processHit(0x401, SHELL, nullptr, point, UP, still, 0);
  EXPECT_FLOAT_EQ(pending(HOUSE, 1)->m_fAmount, SHELL_ON_ROOF);
  m_pArray->markObjectRemoved(HOUSE);
  m_pArray->update(0.02);
  shootHouse(5.5, 6.5);
  EXPECT_EQ(pending(HOUSE, 1), nullptr);
}

TEST_F(BlocksDamageTest, AnExplosionDamagesThePartAtItsExposedPoint)
{
  const Collision::CConvexInstance* walls = gatherHouse()->m_pObject->getInstance(0);
  const Math::Vector3d& centre = walls->getWorldCentre();
  // Blast only, reaching 10 m.
  const TVK::ArmorParameters blastArmor[TVK::CBullet::ARMOR_PARAMETERS] = {{400.0f, 40.0f, 0.0f, 10.0f}};
  SExplosionInfo explosion;
  explosion.m_fRadius = 8.0f;
  explosion.m_pBlastArmor = blastArmor;
  const double blast[3] = {centre.x + 6.0, centre.y, centre.z};
  const double far[3] = {centre.x, centre.y + 0.6, centre.z};
  const double exposed[3] = {centre.x, centre.y + 0.4, centre.z};
  const float normal[3] = {1.0f, 0.0f, 0.0f};
  m_pArray->applyExplosion(&explosion, blast, 0x401, nullptr, far, normal);
  EXPECT_TRUE(m_pArray->getPendingDamage().empty()) << "no part centre within 0.5 m";
  m_pArray->applyExplosion(&explosion, blast, 0x401, nullptr, exposed, normal);
  // The exposure is the exposed point's, the durability the part's.
  const float distance = std::sqrt(6.0f * 6.0f + 0.4f * 0.4f);
  ASSERT_NE(pending(HOUSE, 0), nullptr);
  EXPECT_FLOAT_EQ(pending(HOUSE, 0)->m_fAmount, TVK::CBullet::getDamageByDistance(blastArmor, distance, 10.0f) / 1000.0f);
  EXPECT_GT(pending(HOUSE, 0)->m_fAmount, 0.0f);
}

TEST_F(BlocksDamageTest, AContactBreaksAPartByDepthOrForceAndGivesTheBreakableCoefficient)
{
  CBlocksArray::SSlot* slot = gatherHouse();
  ASSERT_NE(slot, nullptr);
  CProbeBody* other = box(Vec3d{VILLAGE_X + 20.0, m_Ground + 3.0, VILLAGE_Z});
  SBodyContact contact;
  contact.m_pPart = slot->m_pObject->getInstance(0);
  contact.m_pOther = other;
  contact.m_Normal = {1.0f, 0.0f, 0.0f};
  contact.m_fDepth = 0.1f;
  // Shallow and slow: the walls (200 kN) hold.
  EXPECT_FALSE(m_pArray->handleContact(contact, 1));
  EXPECT_TRUE(m_pArray->getPendingDamage().empty());
  contact.m_pOther = nullptr;
  contact.m_fDepth = 0.6f;
  m_pArray->handleContact(contact, 1);
  EXPECT_TRUE(m_pArray->getPendingDamage().empty());
  // Deeper than 0.5 m destroys whatever the force.
  contact.m_pOther = other;
  m_pArray->handleContact(contact, 1);
  ASSERT_NE(pending(HOUSE, 0), nullptr);
  EXPECT_FLOAT_EQ(pending(HOUSE, 0)->m_fAmount, 1.0f);

  float out[2] = {};
  m_pArray->getContactCoefficients(slot->m_pObject->getInstance(0), contact, out);
  EXPECT_FLOAT_EQ(out[0], 0.5f - 1.0f);
  EXPECT_FLOAT_EQ(out[1], 0.9f);
  m_pArray->getContactCoefficients(slot->m_pObject->getInstance(2), contact, out);
  EXPECT_FLOAT_EQ(out[0], 0.1f) << "the chimney is no destructible part";
}

TEST_F(BlocksDamageTest, SixteenEmittersAtMostWithOneBackEvery500Steps)
{
  // The array's own list (the bundled smoke) serves the parts without a list of their own.
  CBlocksArray* own = m_pArray;
  ASSERT_EQ(own->getEmitters().size(), 1u);
  own->update(0.02);
  // Seventeen towers fall; each crossing spawns from the array's own list while the budget lasts.
  for (int i = 0; i < 17; ++i)
  {
    own->gatherSlots(Vec3d{VILLAGE_X + 5 * i, ground(VILLAGE_X + 5 * i, 3000) + 5.0, 3000}, 0.5f);
    const Collision::CConvexInstance* tower = nullptr;
    for (CBlocksArray::SSlot* slot : own->getGathered())
      if (slot->m_iObject == TOWERS + i)
        tower = slot->m_pObject->getInstance(0);
    ASSERT_NE(tower, nullptr) << i;
    own->damagePart(TOWERS + i, 0, 1.0f, -1, true, tower);
    EXPECT_EQ(own->getEmitterBudget(), std::min(i + 1, 16)) << i;
  }
  while (own->getUpdateCount() < 500)
    own->update(0.02);
  EXPECT_EQ(own->getEmitterBudget(), 16);
  own->update(0.02);
  EXPECT_EQ(own->getEmitterBudget(), 15);
}

TEST_F(BlocksDamageTest, Message12AppliesHitsUnder200TicksAndDropsOlderOnesWithAChatLine)
{
  std::uint32_t shell = 0;
  for (const auto& [id, path] : m_World.getFactory()->getTypePaths())
    if (path.find("shell_20mm") != std::string::npos)
      shell = id;
  ASSERT_NE(shell, 0u);
  // This world has no personage: its nickname is empty.
  systemNotices(m_World);
  steps(250);

  SPackedHit hit;
  Math::Vector<3, float> velocity{-300.0f, 0.0f, 0.0f};
  hit.setOffset(velocity);
  hit.m_TypeId = shell;
  hit.m_TargetGid = std::uint32_t(m_pArray->getId());
  hit.m_ShooterId = (0x40 << 10) | 3;
  hit.m_Position[0] = float(VILLAGE_X + 5.5);
  hit.m_Position[1] = float(m_Ground + 6.5);
  hit.m_Position[2] = float(VILLAGE_Z);
  const auto sendAt = [&](std::int32_t sender, std::int32_t tick, std::int32_t size) {
    SStructMessage message;
    message.m_iType = GMM_HIT_REPORT;
    message.m_iParam1 = m_pArray->getId();
    message.m_iParam2 = tick;
    message.m_pData = reinterpret_cast<std::uint8_t*>(&hit);
    message.m_iSize = size;
    m_World.getMission()->receiveMissionMessage(sender, message);
  };
  const auto send = [&](std::int32_t sender, std::int32_t age, std::int32_t size) {
    sendAt(sender, age < 0 ? -1 : m_pArray->getUpdateCount() - age, size);
  };
  const auto roof = [&]() -> float {
    const SPendingPartDamage* record = pending(HOUSE, 1);
    return record ? record->m_fAmount : 0.0f;
  };

  send(3, 200, sizeof(hit));
  EXPECT_EQ(roof(), 0.0f);
  EXPECT_EQ(systemNotices(m_World), (std::vector<std::string>{"Outdated data hit recieved: ??? -> ,4.0 sec"}));
  send(3, 199, sizeof(hit));
  EXPECT_FLOAT_EQ(roof(), SHELL_ON_ROOF);
  send(3, -1, sizeof(hit));
  EXPECT_FLOAT_EQ(roof(), 2 * SHELL_ON_ROOF);
  // Only the shooter's owner reports its hits.
  send(4, 10, sizeof(hit));
  EXPECT_FLOAT_EQ(roof(), 2 * SHELL_ON_ROOF);
  // Part of a record is no hit, and names nobody.
  send(3, 10, sizeof(hit) - 1);
  EXPECT_FLOAT_EQ(roof(), 2 * SHELL_ON_ROOF);
  send(3, 250, sizeof(hit) - 1);
  EXPECT_EQ(systemNotices(m_World), (std::vector<std::string>{"Outdated data hit recieved: ??? -> ,5.0 sec"}));
  EXPECT_FLOAT_EQ(roof(), 2 * SHELL_ON_ROOF);

  // Every peer reads the notices: a sender has five at once, then one every 250 steps; another
  // sender has its own.
  for (int i = 0; i < 6; ++i)
    send(3, 250, sizeof(hit));
  EXPECT_EQ(systemNotices(m_World).size(), std::size_t(CGameMission::NOTICE_BURST - 2));
  send(4, 250, sizeof(hit));
  EXPECT_EQ(systemNotices(m_World).size(), 1u);
  // The budget counts the mission's steps.
  for (std::uint32_t i = 0; i < CGameMission::NOTICE_STEPS; ++i)
    m_World.getMission()->update(0.02);
  send(3, 250, sizeof(hit));
  send(3, 250, sizeof(hit));
  EXPECT_EQ(systemNotices(m_World).size(), 1u);
  // The lowest tick a peer can send is no tick, like any negative one.
  sendAt(3, std::numeric_limits<std::int32_t>::min(), sizeof(hit));
  EXPECT_FLOAT_EQ(roof(), 3 * SHELL_ON_ROOF);
  EXPECT_TRUE(systemNotices(m_World).empty());
}

// The report is a mission event of the owner: the mission logs it.
TEST_F(BlocksDamageTest, AnExplosionsReportNamesTheBlockItsPartAndTheBlocksCountry)
{
  // An array with a name of its own, so that its reports go out, in the world as the factory's are.
  CFGREADER config;
  ASSERT_TRUE(config.LoadFromText("class_name = CBlocksArray\nobject = OT_BLOCK\nobject_name = Village\n",
                                  "NamedArray.txt"));
  CBlocksArray own(0x400 * 62 + 1, 0, &m_World);
  ASSERT_TRUE(own.init(&config, nullptr));
  m_World.join(&own);
  struct SLeave
  {
    CMissionWorld& m_World;
    CBlocksArray& m_Array;
    ~SLeave() { m_World.leave(&m_Array); }
  } leave{m_World, own};
  CBlocksArray* named = &own;
  named->update(0.02);
  block(HOUSE).setCountry(201);
  ASSERT_NE(named->getAttr().m_CountryID, 201);

  struct SCase
  {
    const char* name;
    Vec3d centre; // from the house
    std::int32_t block;
    std::int16_t part;
  };
  const SCase cases[] = {{"the walls", {0, 3, 0}, HOUSE, 0}, {"the roof", {0, 6.5, 0}, HOUSE, 1}};
  CBatchExplosion blast(nullptr, nullptr);
  CFGREADER blastConfig;
  ASSERT_TRUE(blastConfig.LoadFromText("class_name = CBatchExplosion\nRadius = 3\nTNT_equ = 1\n", "Blast.txt"));
  ASSERT_TRUE(blast.initFromConfig(&blastConfig));
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    const Vec3d centre{VILLAGE_X + c.centre.x, m_Ground + c.centre.y, VILLAGE_Z + c.centre.z};
    SBodyContact hits[4];
    const int count = named->intersectSphere(centre, 0.2f, hits, 4);
    ASSERT_EQ(count, 1);
    m_World.m_Events.clear();
    m_World.applyExplosionDamage(blast, centre, hits, count, m_pArray->getId());
    std::vector<std::vector<std::uint8_t>> reports;
    for (const SMissionEvent& event : m_World.m_Events)
      if (event.m_iAType == 1)
        reports.emplace_back(reinterpret_cast<const std::uint8_t*>(&event),
                             reinterpret_cast<const std::uint8_t*>(&event) + SMissionEvent::SIZE);
    ASSERT_EQ(reports.size(), 1u);
    const std::uint8_t* report = reports[0].data();
    std::int32_t reportedBlock = 0;
    std::int16_t reportedPart = 0;
    std::memcpy(&reportedBlock, report + 424, sizeof(reportedBlock));
    std::memcpy(&reportedPart, report + 428, sizeof(reportedPart));
    EXPECT_EQ(reportedBlock, c.block);
    EXPECT_EQ(reportedPart, c.part);
    EXPECT_STREQ(reinterpret_cast<const char*>(report + 430), "Village");
    EXPECT_STREQ(reinterpret_cast<const char*>(report + 558), "201");
    EXPECT_EQ(named->getAttr().m_CountryID, 201);
  }
}
