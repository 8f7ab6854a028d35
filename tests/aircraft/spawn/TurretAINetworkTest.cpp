// The AI gunner over loopback on the dogfight example: the server's raid bomber has an AI gunner in
// its dorsal station; client B's fighter passes 300 m above it, the station turns toward B, fires
// once its guns lie on the solution and its rounds pass close by B's aircraft; with B gone out of
// reach the guns come back to rest. A player in his own
// bomber's station (client C) gets the station's status every step, and the station turns where
// C's gunner looks.
#include "CraftSeat.h"

#include "ai/ground/TurretAI.h"
#include "aircraft/object/Plane.h"
#include "crew/bot/Bot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace
{
// How near the rounds pass B's aircraft (m). At 300 to 600 m with the bomber at 83 m/s they pass 7 to
// 8 m off, behind along the bomber's flight: the rounds leave with the bomber's velocity, and drag
// takes that share off at a rate set by the rounds' whole air speed. They fall 5 m behind at 300 m
// and 13 m at 500 m, some fifteen times the aiming's drag shift, which counts the bomber's speed
// alone and moves the aim point back rather than ahead.
constexpr double PASS_DISTANCE = 10.0;

// What the server holds of the raid bomber's station, read on the world thread.
struct SRaidStation
{
  std::int32_t m_iBomber = -1;
  std::int32_t m_iTurret = -1;
  // The gunner's current controller is the AI gunner.
  bool m_bAI = false;
  std::int32_t m_iTarget = -1;
  double m_Values[2] = {};
  double m_Rests[2] = {};
  int m_iFiring = 0;
  // Angle between the guns and the line to B's aircraft (degrees), -1 without B.
  double m_dOffTarget = -1.0;
  double m_dDistance = -1.0;
  // Nearest pass of the raid bomber's live rounds to B's aircraft in the next 0.3 s (m).
  double m_dClosestRound = std::numeric_limits<double>::max();
};

// The point-to-segment distance of the round's straight flight relative to the aircraft.
double closestPass(const SBatchProjectileRecord& round, const Vec3d& at, const Vec3f& velocity)
{
  const Vec3d p{round.m_Position[0] - at.x, round.m_Position[1] - at.y, round.m_Position[2] - at.z};
  const Vec3d v{double(round.m_Velocity[0]) - velocity.x, double(round.m_Velocity[1]) - velocity.y,
                double(round.m_Velocity[2]) - velocity.z};
  const double vv = Math::dot(v, v);
  const double t = vv > 0.0 ? std::clamp(-Math::dot(p, v) / vv, 0.0, 0.3) : 0.0;
  return Math::length(p + v * t);
}

SRaidStation inspectRaid(CMissionWorld& world, std::int32_t fighter)
{
  SRaidStation s;
  // The raid leader: the server's first blue bomber.
  CPlane* bomber = nullptr;
  for (CPhysicsBody* body : world.getBodies())
    if (auto* plane = dynamic_cast<CPlane*>(body);
        !bomber && plane && !plane->isNetworkReplica() && plane->getAttr().m_CountryID == 201)
      bomber = plane;
  CTurret* turret = nullptr;
  for (const auto& child : bomber ? bomber->getChildren() : CPhysicsBody::CChildMap())
    if (auto* found = dynamic_cast<CTurret*>(child.first))
      turret = found;
  if (!turret || turret->getPositions().empty())
    return s;
  s.m_iBomber = bomber->getId();
  s.m_iTurret = turret->getId();
  auto* gunner = dynamic_cast<CBot*>(turret->getCrewMember());
  auto* ai = gunner ? dynamic_cast<AI::CTurretAI*>(gunner->getCurrentController()) : nullptr;
  s.m_bAI = ai != nullptr;
  s.m_iTarget = ai ? ai->getTargetId() : -1;
  const CTurretsPos& pos = turret->getPositions()[std::size_t(std::max(turret->getCurrentPosIndex(), 0))];
  for (std::size_t i = 0; i < 2 && i < pos.getAxes().size(); ++i)
  {
    s.m_Values[i] = pos.getAxes()[i].m_dValue;
    s.m_Rests[i] = pos.getAxes()[i].m_dRestValue;
  }
  for (std::size_t g = 0; g < turret->getGunCount(); ++g)
    s.m_iFiring += turret->getGun(int(g))->isFiring() ? 1 : 0;
  const auto* target = dynamic_cast<CPhysicsBody*>(world.getObject(fighter));
  if (!target)
    return s;
  const Vec3d gun = Math::normalized(pos.getWorldGunMatrix().getRow3(0));
  const Vec3d line = target->getWorldPosition() - pos.getWorldGunMatrix().getRow3(3);
  s.m_dDistance = Math::length(line);
  s.m_dOffTarget = std::acos(std::clamp(Math::dot(gun, Math::normalized(line)), -1.0, 1.0)) * 57.29577951308232;
  for (const SBatchProjectileRecord* round : liveProjectiles(world.getBatchFactory()))
    if (round->m_iOwner == s.m_iBomber && !round->hasFlag(SBatchProjectileRecord::PF_REPLICA_SHOT))
      s.m_dClosestRound =
        std::min(s.m_dClosestRound, closestPass(*round, target->getWorldPosition(), target->getWorldVelocity()));
  return s;
}

std::string describe(const SRaidStation& s)
{
  char text[300];
  std::snprintf(text, sizeof(text),
                "bomber %d turret %d ai %d target %d axes %.4f/%.4f rest %.4f/%.4f firing %d off %.2f deg at %.0f m "
                "closest round %.1f m",
                s.m_iBomber, s.m_iTurret, int(s.m_bAI), s.m_iTarget, s.m_Values[0], s.m_Values[1], s.m_Rests[0],
                s.m_Rests[1], s.m_iFiring, s.m_dOffTarget, s.m_dDistance, s.m_dClosestRound);
  return text;
}
} // namespace

class TurretAINetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  TurretAINetwork() : TDogfightClientTest("Turret AI test server") {}

  SRaidStation raid(std::int32_t fighter)
  {
    SRaidStation s;
    m_World.onThread([&] { s = inspectRaid(m_World, fighter); });
    return s;
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(TurretAINetwork, TheRaidGunnerTurnsAndFiresAtAPassingFighterThenRests)
{
  CPeerProcess& b = m_Client;
  SRaidStation s;
  ASSERT_TRUE(waitFor([&] { return (s = raid(-1)).m_iTurret >= 0; }, 15000));
  EXPECT_TRUE(s.m_bAI) << describe(s);
  EXPECT_EQ(s.m_iTarget, -1) << "nothing of the other side in reach";
  const double rest[2] = {s.m_Rests[0], s.m_Rests[1]};

  // B's red fighter starts 250 m ahead of the blue bomber along its own heading, 170 m above: a pass
  // at 300 m. Farther out B is gone from the station's reach before a round comes close.
  ASSERT_TRUE(requestRedSpawn(m_World, b));
  ASSERT_EQ(b.expect("craft", 10000), "craft");
  const std::int32_t fighter = ownPlane(b);
  ASSERT_GE(fighter, 0);
  // On a loaded machine B's image of the bomber can still stand where it was made, short of its first
  // state, when B asks (B came out 8.5 km off, 170 m over the ground): until the server sees B near
  // the bomber, B places itself again.
  ASSERT_TRUE(waitFor(
    [&] {
      b.send("behind " + std::to_string(s.m_iBomber) + " -250 170");
      return b.expect("behind", 10000) == "behind" && waitFor([&] {
               s = raid(fighter);
               return s.m_dDistance >= 0.0 && s.m_dDistance < 1000.0;
             }, 3000);
    },
    20000))
    << describe(s);

  // The gunner takes B, the station turns off its rest and lies on B within a few degrees (the
  // lead), the guns fire.
  double nearest = 180.0, closest = std::numeric_limits<double>::max();
  bool turned = false, fired = false;
  EXPECT_TRUE(waitFor(
    [&] {
      s = raid(fighter);
      if (s.m_iTarget != fighter)
        return false;
      turned = turned || (std::fabs(s.m_Values[0] - rest[0]) > 0.02 && std::fabs(s.m_Values[1] - rest[1]) > 0.02);
      nearest = std::min(nearest, s.m_dOffTarget);
      fired = fired || s.m_iFiring > 0;
      closest = std::min(closest, s.m_dClosestRound);
      return turned && fired && closest < PASS_DISTANCE;
    },
    15000))
    << describe(s);
  EXPECT_TRUE(turned) << "traverse and elevation off their rest";
  EXPECT_LT(nearest, 6.0) << "the guns on the lead point";
  EXPECT_TRUE(fired);
  EXPECT_LT(closest, PASS_DISTANCE) << "a round passes B's aircraft";

  // B far behind, out of the station's 800 m: the guns stop and come back to rest.
  b.send("behind " + std::to_string(s.m_iBomber) + " 3000 0");
  ASSERT_EQ(b.expect("behind", 10000), "behind");
  EXPECT_TRUE(waitFor(
    [&] {
      s = raid(fighter);
      return s.m_iTarget == -1 && s.m_iFiring == 0 && std::fabs(s.m_Values[0] - rest[0]) < 0.002 &&
             std::fabs(s.m_Values[1] - rest[1]) < 0.002;
    },
    15000))
    << describe(s);
}

class TurretPlayerStatusNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  TurretPlayerStatusNetwork() : TDogfightClientTest("Turret status test server") { offerOnRedField("bomber_a.txt"); }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

// Client C flies the bomber and moves to its dorsal station: C's machine gets a status record of the
// station, flagged as the local gunner's, every step.
TEST_F(TurretPlayerStatusNetwork, ThePlayersStationReportsItsStatusEveryStep)
{
  CPeerProcess& c = m_Client;
  SGunner gunner;
  ASSERT_NO_FATAL_FAILURE(takeOwnDorsalStation(m_World, c, gunner));

  // The records before the station was C's go; then each step of the station brings one.
  SStatusReports first, next;
  ASSERT_TRUE(takeStatusReports(c, first));
  long local = 0, all = 0;
  ASSERT_TRUE(waitFor(
    [&] {
      EXPECT_TRUE(takeStatusReports(c, next));
      local += next.m_iLocal;
      all += next.m_iAll;
      return next.m_iUpdates >= first.m_iUpdates + 50;
    },
    10000));
  const long steps = next.m_iUpdates - first.m_iUpdates;
  EXPECT_GE(steps, 50);
  EXPECT_EQ(local, steps) << "all " << all;
  EXPECT_EQ(all, steps);
}

// Client C flies the bomber, moves to its dorsal station and rises to the gun. C's station aims
// along the view of C's gunner: C's view held on a point ahead and to one side of the bomber turns
// the ring toward it, and onto a point on the other side turns it back across. (The head's angles
// from the head axes do not turn the head's body yet; the test client holds the view instead.)
TEST_F(TurretPlayerStatusNetwork, ThePlayersViewTurnsTheStation)
{
  CPeerProcess& c = m_Client;
  SGunner gunner;
  ASSERT_NO_FATAL_FAILURE(takeOwnDorsalStation(m_World, c, gunner));
  ASSERT_TRUE(press(c, "TC_AIMING", 1.0));
  Sleep(200);
  ASSERT_TRUE(press(c, "TC_AIMING", 0.0));
  ASSERT_TRUE(waitFor([&] { return askGunner(c, gunner) && gunner.m_iReady == 1 && gunner.m_iSit == 0; }, 10000))
    << gunner.m_iReady << " " << gunner.m_iSit;

  // The station's gun yaw in the bomber's axes (thousandths of a degree, toward the bomber's +z
  // side positive) on C's machine, its owner.
  long yaw = 0;
  std::string line;
  const auto readYaw = [&] {
    c.send("turret " + std::to_string(gunner.m_iTurret));
    line = c.expect("turret ", 10000);
    int replica = -1, skipped[5] = {};
    long values[9] = {}, pitch = 0;
    return std::sscanf(line.c_str(), "turret %d %d %d %d %d %d %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld", &replica,
                       &skipped[0], &skipped[1], &skipped[2], &skipped[3], &skipped[4], &values[0], &values[1], &values[2],
                       &values[3], &values[4], &values[5], &values[6], &values[7], &values[8], &yaw, &pitch) == 17 &&
           replica == 0;
  };
  // The view (millimetres in the bomber's axes: x ahead, y up, z to the side) 20 m ahead and 20 m
  // out on either side, a little above the ring: the ring turns past 30 degrees to that side.
  for (const int side : {1, -1})
  {
    SCOPED_TRACE(side);
    c.send("look 20000 2500 " + std::to_string(20000 * side));
    ASSERT_EQ(c.expect("look", 10000), "look 1");
    EXPECT_TRUE(waitFor([&] { return readYaw() && yaw * side > 30000 && yaw * side < 60000; }, 15000)) << line;
  }
}
