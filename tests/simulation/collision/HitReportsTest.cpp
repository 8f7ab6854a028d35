// Hits across machines: message 12 out and back in, the damage report, friendly fire, and the
// explosion stream of message 51.
#include "HitWorld.h"

#include "interfaces/common/UVarValues.h"
#include "objects/PackedHit.h"
#include "simulation/ExplosionHits.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace HitTest;

namespace
{
std::string textAt(const std::vector<std::uint8_t>& data, std::size_t offset)
{
  return std::string(reinterpret_cast<const char*>(data.data() + offset));
}

template <class T>
T valueAt(const std::vector<std::uint8_t>& data, std::size_t offset)
{
  T value;
  std::memcpy(&value, data.data() + offset, sizeof(value));
  return value;
}

class HitReports : public ::testing::Test
{
protected:
  // The world's mission is loaded in the net mode.
  explicit HitReports(std::int32_t netMode = SNM_SINGLE)
    : m_Files(m_World, {{"Bullet.txt", "MG 17 bullet"}, {"Target.txt", "Target box"}, {"Plane.txt", "Bf 109"}},
              netMode)
  {
  }
  CDamagedHitBody* configured(std::int32_t gid, const char* file, double x = 1000)
  {
    CDamagedHitBody* body = m_World.damaged(gid, m_Files.config(file), x, 0, 1000);
    body->init(m_Files.config(file), nullptr);
    return body;
  }

  std::vector<std::string> notices()
  {
    std::vector<std::string> texts;
    std::vector<SStructMessage> posted = m_World.take(34);
    for (const SStructMessage& m : posted)
      texts.push_back(
        SUVarValues(std::string(reinterpret_cast<const char*>(m.m_pData), std::size_t(m.m_iSize)).c_str())
          .getText("chatString"));
    freeAll(posted);
    return texts;
  }

  // The shooter's peer 2 joins as "Rookie", the name its friendly-fire notices carry.
  void joinShootersPlayer()
  {
    SPlayerRecord player;
    player.m_iClientId = 2;
    std::strcpy(player.m_sName, "Rookie");
    SStructMessage join;
    join.m_iType = GMM_JOIN;
    join.m_pData = reinterpret_cast<std::uint8_t*>(&player);
    join.m_iSize = sizeof(player);
    m_World.m_Mission.receiveMissionMessage(2, join);
  }

  CHitWorld m_World;
  CCatalogue m_Files;
  const std::uint32_t m_BulletType = m_Files.typeOf("Bullet.txt");
};
} // namespace

TEST(PackedHit, GoldenBytes)
{
  SPackedHit hit;
  Math::Vector<3, float> velocity{1.0f, -2.0f, 0.0f};
  hit.setOffset(velocity);
  hit.setNormal({0.0f, 1.0f, 0.0f});
  hit.m_Sequence = std::uint16_t(0x12345 >> 10);
  hit.m_ShooterId = 0x2C07;
  std::uint8_t bytes[40];
  std::memcpy(bytes, &hit, sizeof(bytes));
  const std::uint8_t head[16] = {20, 0, 0xD8, 0xFF, 0, 0, 0, 127, 0, 0, 0x48, 0, 0xFF, 0xFF, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, head, sizeof(head)), 0);
  EXPECT_EQ(hit.getProjectileGid(), std::int32_t((0x48u << 10) | 7u));

  // A velocity of 0.01 along x is lengthened to 0.05 (the caller's vector too); zero stays zero.
  Math::Vector<3, float> slow{0.01f, 0.0f, 0.0f};
  hit.setOffset(slow);
  EXPECT_EQ(hit.m_Velocity[0], 1);
  EXPECT_FLOAT_EQ(slow[0], 0.05f);
  Math::Vector<3, float> zero{};
  hit.setOffset(zero);
  EXPECT_EQ(hit.m_Velocity[0], 0);
  // Clamped to ±32767 and ±127.
  Math::Vector<3, float> fast{5000.0f, -5000.0f, 0.0f};
  hit.setOffset(fast);
  hit.setNormal({1.0f, 0.0f, -2.0f});
  EXPECT_EQ(hit.m_Velocity[0], 32767);
  EXPECT_EQ(hit.m_Velocity[1], -32767);
  EXPECT_EQ(hit.m_Normal[0], 127);
  EXPECT_EQ(hit.m_Normal[2], -127);
}

TEST(ExplosionStream, RoundTripAndTruncation)
{
  std::vector<SExplosionHits> explosions(2);
  explosions[0] = {0x11223344u, 7u, {{0x805, {1.0f, 2.0f, 3.0f}, {}}, {0xC05, {0.0f, -1.0f, 0.0f}, {}}}};
  explosions[0].m_Bodies[1].m_Hits = {{{0.5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 2}, {{0, 0, 0}, {0, 1, 0}, -1}};
  explosions[1] = {0x55u, 0x405u, {}};
  const std::vector<std::uint8_t> stream = writeExplosionHits(explosions);
  // 10 per explosion, 18 per body, 26 per hit.
  ASSERT_EQ(stream.size(), 2u * 10 + 2u * 18 + 2u * 26);
  // Hits go last first.
  EXPECT_EQ(valueAt<std::int16_t>(stream, 10 + 18 + 18 + 24), -1);

  std::vector<SExplosionHits> read;
  ASSERT_TRUE(readExplosionHits(2, stream.data(), std::int32_t(stream.size()), read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].m_HandlerTypeId, 0x11223344u);
  EXPECT_EQ(read[0].m_Owner, 7u);
  ASSERT_EQ(read[0].m_Bodies.size(), 2u);
  EXPECT_EQ(read[0].m_Bodies[1].m_iGid, 0xC05);
  EXPECT_EQ(read[0].m_Bodies[1].m_Centre, (Vec3f{0.0f, -1.0f, 0.0f}));
  ASSERT_EQ(read[0].m_Bodies[1].m_Hits.size(), 2u);
  EXPECT_EQ(read[0].m_Bodies[1].m_Hits[0].m_iPart, -1);
  EXPECT_EQ(read[0].m_Bodies[1].m_Hits[1].m_iPart, 2);
  EXPECT_EQ(read[1].m_Owner, 0x405u);

  // Every cut, a count beyond the stream, bytes beyond the count and a negative count are refused.
  for (std::size_t cut = 0; cut < stream.size(); ++cut)
  {
    read.clear();
    EXPECT_FALSE(readExplosionHits(2, stream.data(), std::int32_t(cut), read)) << cut;
  }
  EXPECT_FALSE(readExplosionHits(3, stream.data(), std::int32_t(stream.size()), read));
  EXPECT_FALSE(readExplosionHits(1, stream.data(), std::int32_t(stream.size()), read));
  EXPECT_FALSE(readExplosionHits(-1, stream.data(), std::int32_t(stream.size()), read));
  // A body count far beyond the bytes is refused before anything is made for it.
  std::vector<std::uint8_t> lying(stream.begin(), stream.begin() + 10);
  lying[8] = lying[9] = 0xFF;
  EXPECT_FALSE(readExplosionHits(1, lying.data(), std::int32_t(lying.size()), read));
}

TEST_F(HitReports, AHitReachesTheOwnerAsMessage12AndIsAppliedThere)
{
  CDamagedHitBody* shooter = configured(0x801, "Plane.txt");
  CDamagedHitBody* target = configured(0xC00, "Target.txt", 1200);
  SBodyContact hit;
  hit.m_Point = {1200.25, 1.5, 999.75};
  hit.m_Normal = {0.0f, 1.0f, 0.0f};
  hit.m_Velocity = {-300.0f, 0.0f, 0.0f};
  hit.m_iFlags = SPackedHit::FLAG_HIT_MARK;
  hit.m_pOther = target;
  m_World.sendHitReports(m_BulletType, 0x21, &hit, 1, shooter->getId(), true);

  const std::vector<SSent> reports = m_World.m_Mission.of(GMM_HIT_REPORT);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].m_iTarget, 0);
  EXPECT_EQ(reports[0].m_iParam1, target->getId());
  EXPECT_EQ(reports[0].m_iParam2, -1);
  ASSERT_EQ(reports[0].m_Data.size(), sizeof(SPackedHit));
  SPackedHit record;
  std::memcpy(&record, reports[0].m_Data.data(), sizeof(record));
  EXPECT_EQ(record.m_Velocity[0], -6000);
  EXPECT_EQ(record.m_Normal[1], 127);
  EXPECT_EQ(record.m_Flags, SPackedHit::FLAG_HIT_MARK);
  EXPECT_EQ(record.m_Sequence, 0x21);
  EXPECT_EQ(record.m_iPart, -1);
  EXPECT_EQ(record.m_TypeId, m_BulletType);
  EXPECT_EQ(record.m_TargetGid, std::uint32_t(target->getId()));
  EXPECT_EQ(record.m_ShooterId, std::uint32_t(shooter->getId()));

  // Without a part the position is in world coordinates; the receiver puts it back within 1 mm.
  Vec3d position;
  Vec3f direction;
  Collision::CConvexInstance* part = nullptr;
  ASSERT_TRUE(CSimulationThread::unpackHit(record, target, position, direction, &part));
  EXPECT_LT(Math::length(position - hit.m_Point), 0.001);
  EXPECT_EQ(part, nullptr);
  // Taken in from the shooter's peer: the target's damage takes the hit at that point, from the shooter.
  m_World.applyPackedHit(1, record);
  EXPECT_EQ(target->getLastHitter(), shooter->getId());
  ASSERT_EQ(target->feedbackEvents(), std::vector<std::int32_t>{7});
  const std::vector<float>& feedback = target->m_Feedback[0].m_Data;
  EXPECT_NEAR(feedback[0], 0.25f, 0.001f);
  EXPECT_NEAR(feedback[1], 1.5f, 0.001f);
  EXPECT_NEAR(feedback[2], -0.25f, 0.001f);

  // The report's damage record: the bullet's name, the shooter, the target.
  const std::vector<SSent> damage = m_World.m_Mission.of(GMM_DAMAGE_REPORT);
  ASSERT_EQ(damage.size(), 1u);
  ASSERT_EQ(damage[0].m_Data.size(), 2080u);
  EXPECT_EQ(valueAt<std::int32_t>(damage[0].m_Data, 0), 1);
  EXPECT_EQ(textAt(damage[0].m_Data, 32), "MG 17 bullet");
  EXPECT_EQ(valueAt<std::int32_t>(damage[0].m_Data, 160), shooter->getId());
  EXPECT_EQ(textAt(damage[0].m_Data, 164), "Bf 109");
  EXPECT_EQ(textAt(damage[0].m_Data, 292), "0");
  EXPECT_EQ(valueAt<std::int32_t>(damage[0].m_Data, 420), target->getId());
  EXPECT_EQ(valueAt<std::int32_t>(damage[0].m_Data, 424), -1);
  EXPECT_EQ(valueAt<std::int16_t>(damage[0].m_Data, 428), -1);
  EXPECT_EQ(textAt(damage[0].m_Data, 430), "Target box");
  EXPECT_EQ(textAt(damage[0].m_Data, 558), "0");
}

TEST_F(HitReports, HitsOnTwoBodiesGoOutAsOneMessagePerBody)
{
  CHitBody* shooter = configured(0x801, "Plane.txt");
  CHitBody* first = configured(0xC00, "Target.txt");
  CHitBody* second = configured(0x1003, "Target.txt");
  SBodyContact hits[3];
  hits[0].m_pOther = first;
  hits[1].m_pOther = second;
  hits[2].m_pOther = first;
  m_World.sendHitReports(m_BulletType, 1, hits, 3, shooter->getId(), false);
  const std::vector<SSent> reports = m_World.m_Mission.of(GMM_HIT_REPORT);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].m_iParam1, first->getId());
  EXPECT_EQ(reports[0].m_Data.size(), 2 * sizeof(SPackedHit));
  // The second body belongs to net index 3.
  EXPECT_EQ(reports[1].m_iTarget, 3);
  EXPECT_EQ(reports[1].m_Data.size(), sizeof(SPackedHit));
  EXPECT_TRUE(m_World.m_Mission.of(GMM_DAMAGE_REPORT).empty());
}

TEST_F(HitReports, AppliedRecordsMustCarryTheirSendersIndexAKnownTypeAndAPartOfTheBody)
{
  CDamagedHitBody* target = configured(0xC00, "Target.txt");
  CHitBody* plain = m_World.body(0x1000);
  plain->init(m_Files.config("Target.txt"), nullptr);
  SPackedHit record;
  record.m_TypeId = m_BulletType;
  record.m_TargetGid = std::uint32_t(target->getId());
  record.m_Sequence = 9;
  record.m_ShooterId = 0x802;
  Vec3f velocity{-300.0f, 0.0f, 0.0f};
  record.setOffset(velocity);
  struct
  {
    const char* m_Name;
    std::int32_t m_iSender;
    std::uint32_t m_TypeId;
    std::int16_t m_iPart;
    CHitBody* m_pTarget;
    bool m_bApplied;
  } cases[] = {
    {"another peer's shooter", 3, m_BulletType, -1, target, false},
    {"an unknown type", 2, 0x1234, -1, target, false},
    {"a part beyond the shapes", 2, m_BulletType, 0, target, false},
    {"a body without damage", 2, m_BulletType, -1, plain, false},
    {"its own", 2, m_BulletType, -1, target, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_Name);
    c.m_pTarget->setFlags(false, true, false);
    record.m_TypeId = c.m_TypeId;
    record.m_TargetGid = std::uint32_t(c.m_pTarget->getId());
    record.m_iPart = c.m_iPart;
    m_World.applyPackedHit(c.m_iSender, record);
    // An applied hit wakes the body, and its damage takes it from the shooter.
    EXPECT_EQ(!c.m_pTarget->isFrozen(), c.m_bApplied);
  }
  EXPECT_EQ(target->getLastHitter(), 0x802);
}

TEST_F(HitReports, Message12FromAPeerReachesTheWorldPerWholeRecord)
{
  CHitBody* target = configured(0xC00, "Target.txt");
  SPackedHit records[2];
  for (SPackedHit& record : records)
  {
    record.m_TypeId = m_BulletType;
    record.m_TargetGid = std::uint32_t(target->getId());
    record.m_ShooterId = 0x805;
  }
  std::uint8_t payload[2 * sizeof(SPackedHit) + 7] = {};
  std::memcpy(payload, records, sizeof(records));
  SStructMessage message;
  message.m_iType = GMM_HIT_REPORT;
  message.m_iParam1 = target->getId();
  message.m_iParam2 = -1;
  message.m_pData = payload;
  message.m_iSize = std::int32_t(sizeof(payload));
  // Forged by peer 4 for a shooter of peer 5: nothing; from peer 5: applied.
  target->setFlags(false, true, false);
  m_World.m_Mission.receiveMissionMessage(4, message);
  EXPECT_TRUE(target->isFrozen());
  m_World.m_Mission.receiveMissionMessage(5, message);
  EXPECT_FALSE(target->isFrozen());
  EXPECT_EQ(target->m_iWakes, 2);
}

// A hit on the image of a body whose owner's world takes two steps to the image's one, as on a
// loaded machine: message 12 carries the owner's tick as the image's newest packet gives it, and
// the owner takes the hits at its own count. The filtered tick offset trails that count by
// hundreds of steps, and stamped with it the hits were dropped as outdated.
TEST_F(HitReports, AHitOnAnImageOfAFasterWorldIsNotOutdatedOnItsOwner)
{
  CDamagedHitBody* shooter = configured(0x801, "Plane.txt");
  CDamagedHitBody* target = configured(0xC02, "Target.txt", 1200);
  target->setFlags(false, false, true);
  // The owner sends every tenth of its steps; the image takes each packet at its next step.
  SNetIntake& intake = target->getIntake();
  constexpr int IMAGE_STEPS = 1500;
  for (int step = 1; step <= IMAGE_STEPS; ++step)
  {
    target->setUpdateCount(step);
    // The owner's counts in this step are 2 × step − 1 and 2 × step; it sends at 1, 11, 21 ...
    if ((2 * step - 1) % 10 != 1)
      continue;
    intake.m_Received.m_iUpdateCount = 2 * step - 1;
    intake.m_Received.m_Pending = 1;
    target->takeNetState();
  }
  SBodyContact hit;
  hit.m_Point = {1200.25, 1.5, 999.75};
  hit.m_Normal = {0.0f, 1.0f, 0.0f};
  hit.m_Velocity = {-300.0f, 0.0f, 0.0f};
  hit.m_pOther = target;
  m_World.sendHitReports(m_BulletType, 0x21, &hit, 1, shooter->getId(), false);
  const std::vector<SSent> reports = m_World.m_Mission.of(GMM_HIT_REPORT);
  ASSERT_EQ(reports.size(), 1u);
  // The newest packet, of count 2991, came at the image's step 1496; four steps on, and no delay.
  EXPECT_EQ(reports[0].m_iParam2, 2995);

  // The owner, at its count of 3000, takes the hit from the shooter's peer.
  target->setFlags(false, false, false);
  target->setUpdateCount(2 * IMAGE_STEPS);
  SStructMessage message;
  message.m_iType = GMM_HIT_REPORT;
  message.m_iParam1 = reports[0].m_iParam1;
  message.m_iParam2 = reports[0].m_iParam2;
  std::vector<std::uint8_t> payload = reports[0].m_Data;
  message.m_pData = payload.data();
  message.m_iSize = std::int32_t(payload.size());
  m_World.m_Mission.receiveMissionMessage(1, message);
  EXPECT_EQ(target->getLastHitter(), shooter->getId());
  EXPECT_EQ(target->feedbackEvents(), std::vector<std::int32_t>{7});
}

// A server's world.
class HitReportsOnServer : public HitReports
{
protected:
  HitReportsOnServer() : HitReports(SNM_SERVER) {}
};

TEST_F(HitReportsOnServer, FriendlyFireNoticesAreThrottledAndGiveTheDamageBack)
{
  CHitBody* shooter = configured(0x802, "Plane.txt");
  CHitBody* target = configured(0xC00, "Target.txt");
  CHitBody* own = configured(0x1002, "Target.txt");
  shooter->setInfo(1);
  // Attached to the shooter: the same root body.
  ASSERT_TRUE(shooter->insertAttachSite(SAttachSite{}));
  ASSERT_TRUE(shooter->attachChild(own, 0));
  joinShootersPlayer();
  notices();

  EXPECT_FALSE(m_World.checkFriendlyFire(own->getId(), shooter->getId(), false));
  EXPECT_FALSE(m_World.checkFriendlyFire(target->getId(), -1, false));
  ASSERT_TRUE(m_World.checkFriendlyFire(target->getId(), shooter->getId(), false));
  EXPECT_EQ(notices(), std::vector<std::string>{"sysReturnFriendlyFireNote;Rookie"});
  const std::vector<SSent> requests = m_World.m_Mission.of(GMM_DAMAGE_REQUEST);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].m_iTarget, 2);
  EXPECT_EQ(requests[0].m_iParam1, shooter->getId());
  EXPECT_EQ(requests[0].m_iParam2, -1);
  std::vector<std::uint8_t> expected(152, 0);
  expected[4] = 42;
  expected[8] = 1;
  expected[21] = 1;
  EXPECT_EQ(requests[0].m_Data, expected);
  // Throttled: nothing until 250 frames have passed since the notice.
  EXPECT_FALSE(m_World.checkFriendlyFire(target->getId(), shooter->getId(), true));
  EXPECT_EQ(m_World.getLastFriendlyFireFrame(), m_World.getFrameCount());
  shooter->detachChild(own);
}

// Message 34 is another machine's word that a body of its own was hit: the notice follows, with
// its throttle, only when this machine, the host or the hit body's own peer says it.
TEST_F(HitReportsOnServer, AFriendlyFireReportIsTakenOnlyFromTheHitBodysPeer)
{
  CHitBody* shooter = configured(0x802, "Plane.txt");
  CHitBody* target = configured(0xC03, "Target.txt");
  shooter->setInfo(1);
  joinShootersPlayer();
  // A server world: a single one pauses itself after its first frames.
  m_World.begin();
  // Past the throttle of the first notice, frames back to back.
  while (m_World.getFrameCount() <= 251)
    m_World.simulateFrame(float(FRAME_STEP));
  notices();
  SStructMessage report;
  report.m_iType = 34;
  report.m_iParam1 = target->getId();
  report.m_iParam2 = shooter->getId();
  m_World.m_Mission.receiveMissionMessage(4, report);
  EXPECT_TRUE(notices().empty());
  m_World.m_Mission.receiveMissionMessage(3, report);
  EXPECT_EQ(notices(), std::vector<std::string>{"sysReturnFriendlyFireNote;Rookie"});
}
