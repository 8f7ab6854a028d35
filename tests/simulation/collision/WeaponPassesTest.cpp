// The weapon passes: batch projectiles through plates, and explosions to the owners of the
// bodies they reach.
#include "HitWorld.h"

#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchExplosion.h"
#include "objects/PackedHit.h"
#include "simulation/ExplosionHits.h"
#include "tests/simulation/grid/WorldBodies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>

using namespace HitTest;

namespace
{
class WeaponPasses : public ::testing::Test
{
protected:
  WeaponPasses() { m_Batches = m_World.add(std::make_unique<CBatchFactory>(0x1C00, 0, &m_World)); }

  // A handler of the bullet's configuration outside the factory, for the contact operations alone.
  void setUpBullet(CBatchBallistics& handler, const char* file = "Bullet.txt")
  {
    handler.setHandlerId(typeOf(file));
    handler.initFromConfig(m_Files.config(file));
  }

  std::string path(const char* file) const { return m_Files.path(file); }
  std::int32_t typeOf(const char* file) const { return std::int32_t(m_Files.typeOf(file)); }

  // A projectile of 10 g along +x at the speed, from x = 0.
  static SBatchProjectileRecord projectile(float speed)
  {
    SBatchProjectileRecord record{};
    record.m_fMass = 0.01f;
    record.m_Velocity[0] = speed;
    record.m_iOwner = 0x805;
    record.m_uSerial = 3;
    std::fill(std::begin(record.m_RingIds), std::end(record.m_RingIds), -1);
    record.m_fBurstPath = SBatchProjectileRecord::NO_BURST;
    record.m_fNextStep = 0.02f;
    return record;
  }
  static Vec3f velocityOf(const SBatchProjectileRecord& record)
  {
    return {record.m_Velocity[0], record.m_Velocity[1], record.m_Velocity[2]};
  }
  // A plate of the body from x to x + thickness: its entry and exit along +x.
  static void plate(CSimulationThread::CBatchHits& hits, CHitBody* body, float x, float thickness)
  {
    for (int side = 0; side < 2; ++side)
    {
      SBodyContact hit;
      hit.m_Point = {x + side * thickness, 0.0, 0.0};
      hit.m_Normal = {side ? 1.0f : -1.0f, 0.0f, 0.0f};
      hit.m_pOther = body;
      hit.m_pOtherPart = body->getMainShape() ? body->getMainShape()->getInstance(0) : nullptr;
      hits.push_back({hit, x + side * thickness});
    }
  }

  CHitWorld m_World;
  // A body with damage whose parts neither slow nor armour a projectile.
  CDamagedHitBody* target(std::int32_t gid) { return m_World.damaged(gid, m_Files.config("Plate.txt")); }

  CCatalogue m_Files{m_World,
                     {{"Bullet.txt", "bullet", "class_name = CBatchBallistics\n"},
                      {"Deflecting.txt", "deflecting", "class_name = CBatchBallistics\nMaxRedirections = 4\n"},
                      // 10 g, as the records below: pierces 1 cm of armour at 100 m/s, in proportion to the speed.
                      {"Piercing.txt", "piercing", "class_name = CBatchBallistics\nMass = 0.01\nArmorParameters = 0, 0.01, 100, 0\n"},
                      {"Blast.txt", "blast", "class_name = CBatchExplosion\nRadius = 3\nTNT_equ = 1\n"},
                      {"Tiny.txt", "tiny", "class_name = CBatchExplosion\nRadius = 0.001\nTNT_equ = 1\n"},
                      {"Plate.txt", "plate", "energyloss = \"\", 0, 0, 0\n"},
                      // Without armour and with an exponent of 0 every surface deflects.
                      {"Glancing.txt", "glancing", "energyloss = \"\", 0, 0, 0, 0\n"},
                      {"Thin.txt", "thin", "energyloss = \"\", 0, 0.004, 0\n"},
                      {"Thick.txt", "thick", "energyloss = \"\", 0, 0.05, 0\n"},
                      {"Tough.txt", "tough", "energyloss = \"\", 0, 0.007, 0\n"},
                      {"Armour.txt", "armour", "energyloss = \"\", 1, 0.004, 500\n"},
                      {"Soft.txt", "soft", "energyloss = \"\", 0, 0.004, 500\n"}}};
  CBatchFactory* m_Batches = nullptr;
  CCubes m_Cubes;
};
} // namespace

TEST_F(WeaponPasses, EntriesCloserThanOneCentimetreSkipTheFirstSurfaceTest)
{
  // Every surface of the plate deflects: the thick plate turns the round back at its face; the thin
  // one has no face test, so the round goes in and turns back at the back as it leaves.
  CBatchBallistics handler(nullptr, nullptr);
  setUpBullet(handler, "Deflecting.txt");
  CHitBody* target = m_World.damaged(0x800, m_Files.config("Glancing.txt"));
  for (float thickness : {0.005f, 0.02f})
  {
    SCOPED_TRACE(thickness);
    SBatchProjectileRecord record = projectile(800.0f);
    CSimulationThread::CBatchHits hits;
    plate(hits, target, 1.0f, thickness);
    m_World.penetrateProjectile(handler, record, hits);
    const bool thin = thickness < 0.01f;
    EXPECT_EQ(record.m_Position[0], double(thin ? 1.0f + thickness : 1.0f));
    EXPECT_LT(record.m_Velocity[0], 0.0f);
    EXPECT_EQ(record.m_iDeflections, 1);
    EXPECT_EQ(record.m_iCrossings, thin ? 0 : 1);
    EXPECT_EQ(record.m_fBurstPath, SBatchProjectileRecord::NO_BURST);
  }
}

TEST_F(WeaponPasses, AProjectileWithoutEnergyStopsAtThePlateItReached)
{
  CBatchBallistics handler(nullptr, nullptr);
  setUpBullet(handler, "Piercing.txt");
  // 50 J at 100 m/s: the first plate's 4 mm take 20 J, the second's 5 cm all the rest.
  CHitBody* first = m_World.damaged(0x800, m_Files.config("Thin.txt"));
  CHitBody* second = m_World.damaged(0xC00, m_Files.config("Thick.txt"));
  SBatchProjectileRecord record = projectile(100.0f);
  CSimulationThread::CBatchHits hits;
  plate(hits, second, 3.0f, 0.02f);
  plate(hits, first, 1.0f, 0.01f);
  m_World.penetrateProjectile(handler, record, hits);
  EXPECT_TRUE(record.hasFlag(SBatchProjectileRecord::PF_STOPPED));
  EXPECT_EQ(velocityOf(record), (Vec3f{}));
  EXPECT_EQ((Vec3d{record.m_Position[0], record.m_Position[1], record.m_Position[2]}), (Vec3d{3.0, 0.0, 0.0}));
  // The hits walked go to their owners: entries with their velocity, the last one as final.
  const std::vector<SSent> reports = m_World.m_Mission.of(GMM_HIT_REPORT);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].m_iParam1, first->getId());
  EXPECT_EQ(reports[1].m_iParam1, second->getId());
  ASSERT_EQ(reports[0].m_Data.size(), sizeof(SPackedHit));
  SPackedHit entry;
  std::memcpy(&entry, reports[0].m_Data.data(), sizeof(entry));
  EXPECT_EQ(entry.m_Velocity[0], 2000); // 100 m/s
  EXPECT_EQ(entry.m_Sequence, 3);
  EXPECT_EQ(entry.m_ShooterId, 0x805u);
  EXPECT_EQ(record.m_iHitsReported, 3);
}

TEST_F(WeaponPasses, ARicochetRemembersItsSurfaceAndTheNextFrameIgnoresIt)
{
  // A projectile that may be deflected, at a plate that deflects: it flies back.
  CBatchBallistics handler(nullptr, nullptr);
  setUpBullet(handler, "Deflecting.txt");
  CHitBody* target = m_World.damaged(0x800, m_Files.config("Glancing.txt"));
  target->setShape(m_Cubes.make());
  SBatchProjectileRecord record = projectile(800.0f);
  CSimulationThread::CBatchHits hits;
  plate(hits, target, 1.0f, 0.02f);
  m_World.penetrateProjectile(handler, record, hits);
  EXPECT_EQ(record.m_Position[0], 1.0);
  EXPECT_LT(record.m_Velocity[0], 0.0f);
  EXPECT_EQ(record.m_iDeflections, 1);
  EXPECT_EQ(record.m_RingIds[0], target->getId());
  EXPECT_EQ(record.m_uRingPos, 1);

  // Going back out through the surface it bounced off: that crossing is dropped, and the round
  // flies on untouched.
  const float back = record.m_Velocity[0];
  const std::size_t reported = m_World.m_Mission.of(GMM_HIT_REPORT).size();
  hits.clear();
  SBodyContact again;
  again.m_Point = {1.0, 0.0, 0.0};
  again.m_Normal = {-1.0f, 0.0f, 0.0f};
  again.m_pOther = target;
  again.m_pOtherPart = target->getMainShape()->getInstance(0);
  hits.push_back({again, 0.0f});
  m_World.penetrateProjectile(handler, record, hits);
  EXPECT_TRUE(hits.empty());
  EXPECT_EQ(record.m_Velocity[0], back);
  EXPECT_EQ(record.m_iDeflections, 1);
  EXPECT_EQ(m_World.m_Mission.of(GMM_HIT_REPORT).size(), reported);
}

TEST_F(WeaponPasses, OnTheDedicatedServerProjectilesPassBodiesMarkedOnlyForBitOne)
{
  auto* handler = static_cast<CBatchBallistics*>(m_Batches->findHandlerByScript(path("Bullet.txt").c_str()));
  ASSERT_NE(handler, nullptr);
  auto* body = m_World.add(std::make_unique<TDamaged<GridTest::CPlacedBody>>(0x800, &m_World, 1010, 1000));
  body->initFromConfig(m_Files.config("Plate.txt"), body);
  body->setLocalMatrix(body->getWorldMatrix());
  m_World.getGridDB()->insertBody(body, body->getStateBlock());
  const double start[3] = {1000.0, 0.0, 1000.0};
  const float velocity[3] = {800.0f, 0.0f, 0.0f};
  for (std::int32_t mask : {2, 3})
  {
    body->setContactMask(mask);
    body->m_iRayTests = 0;
    auto* fired = static_cast<SBatchProjectileRecord*>(handler->allocateObject());
    ASSERT_NE(fired, nullptr);
    CBatchBallistics::setMotion(fired, start, velocity, nullptr);
    m_World.simulateFrame(0.02f);
    const std::int32_t index = handler->getObjectCount() - 1;
    EXPECT_EQ(body->m_iRayTests, mask == 2 ? 0 : 1) << mask;
    // The ball stops nothing: it has no damage answers beyond the base ones, so the shot goes on.
    EXPECT_EQ(handler->getRecord(index)->m_iHitsReported, mask == 2 ? 0 : 1);
    // Its life over, it leaves in the next frame.
    handler->getRecord(index)->m_fLife = 0.0f;
    m_World.simulateFrame(0.02f);
  }
}

// Another peer's aircraft whose images arrive late and out of order: from frame to frame its
// replica lies behind a round, in its way, jumps ahead into its way again, falls back behind it
// with an older image and jumps ahead once more. The round crosses the same part each time, but
// the part's owner hears of the entry, and so takes the damage, once; the next round is reported.
TEST_F(WeaponPasses, ARoundEntersAPartOfAJumpingReplicaOnce)
{
  auto* handler = static_cast<CBatchBallistics*>(m_Batches->findHandlerByScript(path("Bullet.txt").c_str()));
  ASSERT_NE(handler, nullptr);
  CDamagedHitBody* replica = target(0x805);
  replica->setShape(m_Cubes.make());
  replica->setFlags(false, false, true);
  // Each image a step of the replica.
  std::int32_t steps = 1;
  const auto placeAt = [&](double x) {
    CPhysicsBody::Mat4d at = Math::Matrix<4, double>::identity();
    at.m[3][0] = x;
    at.m[3][2] = 1000.0;
    replica->place(at);
    replica->setUpdateCount(++steps);
  };
  placeAt(990.0);
  m_World.file(replica);
  // Entries reported per (round, part).
  const auto entries = [&] {
    std::map<std::pair<unsigned, int>, int> counted;
    for (const SSent& sent : m_World.m_Mission.of(GMM_HIT_REPORT))
      for (std::size_t at = 0; at + sizeof(SPackedHit) <= sent.m_Data.size(); at += sizeof(SPackedHit))
      {
        SPackedHit hit;
        std::memcpy(&hit, sent.m_Data.data() + at, sizeof(hit));
        if (Math::lengthSquared(hit.getOffset()) != 0.0f)
          ++counted[{hit.m_Sequence, hit.m_iPart}];
      }
    return counted;
  };
  const auto fire = [&] {
    auto* round = static_cast<SBatchProjectileRecord*>(handler->allocateObject());
    const double start[3] = {1000.0, 0.0, 1000.0};
    const float velocity[3] = {800.0f, 0.0f, 0.0f};
    CBatchBallistics::setMotion(round, start, velocity, nullptr);
    round->m_iOwner = 0x402;
    return handler->getObjectCount() - 1;
  };
  const std::int32_t index = fire();
  const unsigned first = handler->getRecord(index)->m_uSerial;
  // Where each frame finds the replica from the round, which crosses 16 m a frame.
  for (double ahead : {-5.0, 10.0, 10.0, -5.0, 10.0})
  {
    placeAt(handler->getRecord(index)->m_Position[0] + ahead);
    m_World.simulateFrame(0.02f);
  }
  EXPECT_GT(handler->getRecord(index)->m_Position[0], 1040.0);
  EXPECT_EQ(entries(), (std::map<std::pair<unsigned, int>, int>{{{first, 0}, 1}}));

  placeAt(1010.0);
  const unsigned second = handler->getRecord(fire())->m_uSerial;
  m_World.simulateFrame(0.02f);
  EXPECT_EQ(entries(), (std::map<std::pair<unsigned, int>, int>{{{first, 0}, 1}, {{second, 0}, 1}}));
}

// A round that went through a plate and stops in it when it is crossed again: its owner hears
// where it stopped, without an impact velocity, so the plate takes no second hit.
TEST_F(WeaponPasses, ARoundStoppingInAPartItEnteredBeforeReportsOnlyWhereItStopped)
{
  CBatchBallistics handler(nullptr, nullptr);
  setUpBullet(handler, "Piercing.txt");
  // 50 J at 100 m/s: the 7 mm plate takes 70 % of it; at the speed kept the plate takes all.
  CHitBody* body = m_World.damaged(0x805, m_Files.config("Tough.txt"));
  SBatchProjectileRecord record = projectile(100.0f);
  for (int crossing = 0; crossing < 2; ++crossing)
  {
    CSimulationThread::CBatchHits hits;
    plate(hits, body, 1.0f, 0.02f);
    m_World.penetrateProjectile(handler, record, hits);
    if (crossing == 0)
    {
      ASSERT_NEAR(record.m_fRestoreSpeed, std::sqrt(2.0f * 15.0f / 0.01f), 0.01f);
      record.m_Velocity[0] = record.m_fRestoreSpeed;
    }
  }
  EXPECT_TRUE(record.hasFlag(SBatchProjectileRecord::PF_STOPPED));
  const std::vector<SSent> reports = m_World.m_Mission.of(GMM_HIT_REPORT);
  ASSERT_EQ(reports.size(), 2u);
  std::vector<std::int16_t> speeds;
  for (const SSent& sent : reports)
  {
    ASSERT_EQ(sent.m_Data.size(), sizeof(SPackedHit));
    SPackedHit hit;
    std::memcpy(&hit, sent.m_Data.data(), sizeof(hit));
    speeds.push_back(hit.m_Velocity[0]);
  }
  EXPECT_EQ(speeds, (std::vector<std::int16_t>{2000, 0})); // 100 m/s, then none
}

TEST_F(WeaponPasses, AnExplosionReachingThreePartsOfABodyIsReportedOnce)
{
  CCubes three(true);
  m_World.body(0x805);
  CDamagedHitBody* body = target(0x800);
  body->setShape(three.make());
  m_World.file(body);
  auto* blast = static_cast<CBatchExplosion*>(m_Batches->findHandlerByScript(path("Blast.txt").c_str()));
  auto* tiny = static_cast<CBatchExplosion*>(m_Batches->findHandlerByScript(path("Tiny.txt").c_str()));
  ASSERT_NE(blast, nullptr);
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(blast->getRadius(), 3.0f);
  // An explosion goes off at the first pass after its first step.
  const auto spawn = [&](const char* file, bool peerCopy, float delay = 0.0f) {
    auto* record = static_cast<SBatchExplosionRecord*>(m_Batches->spawnObject(path(file).c_str(), SBatchExplosionRecord::SIZE));
    ASSERT_NE(record, nullptr);
    const double at[3] = {1000.5, 0.0, 1000.0};
    setupExplosionObject(record, nullptr, at, delay, nullptr);
    record->m_iOwner = 0x805;
    if (peerCopy)
      record->m_Flags |= SBatchObject::BOF_PEER_COPY;
  };
  spawn("Tiny.txt", false);
  spawn("Blast.txt", true);
  m_World.simulateFrame(0.02f);
  m_World.simulateFrame(0.02f);
  EXPECT_TRUE(m_World.m_Mission.of(GMM_EXPLOSION_HITS).empty());

  spawn("Blast.txt", false);
  m_World.simulateFrame(0.02f);
  EXPECT_TRUE(m_World.m_Mission.of(GMM_EXPLOSION_HITS).empty());
  m_World.simulateFrame(0.02f);
  const std::vector<SSent> streams = m_World.m_Mission.of(GMM_EXPLOSION_HITS);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].m_iTarget, 0);
  EXPECT_EQ(streams[0].m_iParam1, 1);
  std::vector<SExplosionHits> read;
  ASSERT_TRUE(readExplosionHits(1, streams[0].m_Data.data(), std::int32_t(streams[0].m_Data.size()), read));
  ASSERT_EQ(read[0].m_Bodies.size(), 1u);
  EXPECT_EQ(read[0].m_Bodies[0].m_Hits.size(), 3u);
  EXPECT_EQ(read[0].m_Owner, 0x805u);
  // Taken in here: one object-hit notice to the explosion's owner and one damage report.
  const std::vector<SSent> notices = m_World.m_Mission.of(GMM_OBJECT_HIT);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].m_iTarget, 5);
  EXPECT_EQ(notices[0].m_iParam1, body->getId());
  const std::vector<SSent> reports = m_World.m_Mission.of(GMM_DAMAGE_REPORT);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(reports[0].m_Data.data() + 32), "explosion");
  // The body's damage takes the explosion three times, from its owner, centred where it went off.
  ASSERT_EQ(body->feedbackEvents(), (std::vector<std::int32_t>{8, 8, 8}));
  for (const auto& feedback : body->m_Feedback)
    EXPECT_EQ(feedback.m_Data, (std::vector<float>{0.5f, 0.0f, 0.0f, 3.0f}));
  EXPECT_EQ(body->getLastHitter(), 0x805);
  // Processed once.
  m_World.simulateFrame(0.02f);
  EXPECT_EQ(m_World.m_Mission.of(GMM_EXPLOSION_HITS).size(), 1u);

  // A delay of 0.1 s: nothing for its first five steps, then the blast once.
  spawn("Blast.txt", false, 0.1f);
  int frames = 0;
  while (frames < 20 && m_World.m_Mission.of(GMM_EXPLOSION_HITS).size() == 1u)
  {
    m_World.simulateFrame(0.02f);
    ++frames;
  }
  EXPECT_GE(frames, 6);
  EXPECT_LE(frames, 7);
  for (int i = 0; i < 10; ++i)
    m_World.simulateFrame(0.02f);
  EXPECT_EQ(m_World.m_Mission.of(GMM_EXPLOSION_HITS).size(), 2u);
}

TEST_F(WeaponPasses, APartsArmourSlowsTheProjectileAndABodyWithoutDamageIsPassed)
{
  // 50 J at 100 m/s through a plain body, then a plate of 2 cm losing 500 J/m inside: 10 J are
  // lost inside; the armour of 4 mm takes its share of the energy on the way in, and on the way out
  // only with the armour flag. The round pierces 1 cm at 100 m/s, in proportion to its speed.
  const auto armourLoss = [](float energy) {
    const float speed = std::sqrt(2.0f * energy / 0.01f);
    return energy * 0.004f / (0.01f * speed / 100.0f);
  };
  const float inside = 50.0f - armourLoss(50.0f) - 10.0f;
  std::int32_t gid = 0x1400;
  for (const char* file : {"Armour.txt", "Soft.txt"})
  {
    SCOPED_TRACE(file);
    CBatchBallistics handler(nullptr, nullptr);
    setUpBullet(handler, "Piercing.txt");
    CHitBody* plain = m_World.body(gid += 0x400);
    CHitBody* plate = m_World.damaged(gid += 0x400, m_Files.config(file));
    const std::size_t before = m_World.m_Mission.of(GMM_HIT_REPORT).size();
    SBatchProjectileRecord record = projectile(100.0f);
    CSimulationThread::CBatchHits hits;
    WeaponPasses::plate(hits, plain, 0.5f, 0.1f);
    WeaponPasses::plate(hits, plate, 1.0f, 0.02f);
    m_World.penetrateProjectile(handler, record, hits);
    const float left = file[0] == 'A' ? inside - armourLoss(inside) : inside;
    EXPECT_NEAR(record.m_fRestoreSpeed, std::sqrt(2.0f * left / 0.01f), 0.01f);
    EXPECT_EQ(record.m_fResistance, 0.0f);
    // Only the body with damage hears of the hits.
    const std::vector<SSent> reports = m_World.m_Mission.of(GMM_HIT_REPORT);
    ASSERT_EQ(reports.size(), before + 1);
    EXPECT_EQ(reports.back().m_iParam1, plate->getId());
  }
}

TEST_F(WeaponPasses, AProjectileInsideAPartMovesAndTurnsWithIt)
{
  auto* handler = static_cast<CBatchBallistics*>(m_Batches->findHandlerByScript(path("Bullet.txt").c_str()));
  ASSERT_NE(handler, nullptr);
  CHitBody* body = m_World.body(0x800, 1000.0, 0.0, 1000.0);
  body->setShape(m_Cubes.make());
  body->syncCollisionShapes(nullptr, 0.0f, nullptr);
  auto* record = static_cast<SBatchProjectileRecord*>(handler->allocateObject());
  ASSERT_NE(record, nullptr);
  const double inside[3] = {1000.25, 0.5, 1000.0};
  const float velocity[3] = {0.0f, 0.0f, 0.0f};
  CBatchBallistics::setMotion(record, inside, velocity, nullptr);
  CBatchBallistics::attachToBodyPart(*record, body, 0);
  EXPECT_EQ(record->m_iInsideBody, 0x800);
  EXPECT_EQ(record->m_iInsidePart, 0);

  // A quarter turn about y, and 10 m on along x: the part-local point (0.25, 0.5, 0) goes along.
  CPhysicsBody::Mat4d turned = Math::Matrix<4, double>::identity();
  turned.m[0][0] = turned.m[2][2] = 0.0;
  turned.m[0][2] = -1.0;
  turned.m[2][0] = 1.0;
  turned.m[3][0] = 1010.0;
  turned.m[3][2] = 1000.0;
  body->place(turned);
  handler->followBodyPart(*record);
  EXPECT_EQ(record->m_iInsideBody, -1) << "followed once";
  EXPECT_NEAR(record->m_Position[0], 1010.0, 1e-9);
  EXPECT_NEAR(record->m_Position[1], 0.5, 1e-9);
  EXPECT_NEAR(record->m_Position[2], 999.75, 1e-9);

  // A body that left the world leaves it where it is.
  CBatchBallistics::attachToBodyPart(*record, body, 0);
  record->m_iInsideBody = 0x7FFF0000;
  turned.m[3][0] = 1020.0;
  body->place(turned);
  handler->followBodyPart(*record);
  EXPECT_NEAR(record->m_Position[0], 1010.0, 1e-9);
  EXPECT_EQ(record->m_iInsideBody, -1);
}

TEST_F(WeaponPasses, TheRicochetChanceByIncidenceAndSide)
{
  // The plate has no armour: the chance is 1 - |cosine|, so grazing nearly always and head-on
  // never; a surface being left is asked with the exit strength.
  CBatchBallistics handler(nullptr, nullptr);
  setUpBullet(handler);
  CHitBody* plate = target(0x800);
  CHitBody* plain = m_World.body(0xC00);
  const float grazing = 0.01f;
  const struct
  {
    const char* name;
    CHitBody* body;
    Vec3f normal;
    float strength;
    int least, most; // ricochets of 100
  } cases[] = {
    {"grazing entry", plate, {-grazing, std::sqrt(1.0f - grazing * grazing), 0.0f}, CBatchBallistics::ENTRY_RICOCHET, 95, 100},
    {"head-on entry", plate, {-1.0f, 0.0f, 0.0f}, CBatchBallistics::ENTRY_RICOCHET, 0, 0},
    {"a surface being left, asked as an entry", plate, {grazing, std::sqrt(1.0f - grazing * grazing), 0.0f},
     CBatchBallistics::ENTRY_RICOCHET, 0, 0},
    {"grazing exit", plate, {grazing, std::sqrt(1.0f - grazing * grazing), 0.0f}, CBatchBallistics::EXIT_RICOCHET, 95, 100},
    {"a body without damage", plain, {-grazing, std::sqrt(1.0f - grazing * grazing), 0.0f}, CBatchBallistics::ENTRY_RICOCHET, 0, 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    SBatchProjectileRecord record = projectile(800.0f);
    SBodyContact hit;
    hit.m_Point = {1000.0, 0.0, 1000.0};
    hit.m_Normal = c.normal;
    hit.m_pOther = c.body;
    int ricochets = 0;
    for (int i = 0; i < 100; ++i)
      ricochets += handler.testRicochet(record, hit, c.strength) ? 1 : 0;
    EXPECT_GE(ricochets, c.least);
    EXPECT_LE(ricochets, c.most);
  }
}
