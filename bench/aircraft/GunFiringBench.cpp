// The eight-gun fighter firing with its pilot holding "All_Guns_Fire" in a world with a batch
// factory. One aircraft step of the gun code (gunsMove, five sub-steps of gunsControl and
// gunsMoving, gunsShooting) with the flight-model guns stepped between (target: 1 µs beyond the
// flight-model guns alone, projectile creation excluded: the shots a step are counted, and their
// cost is the gunShot bench's); beside it the same flight-model guns alone. One gunShot (target:
// 200 ns) beside a plain push of the same fields into a structure of arrays. The eight-gun fighter's
// network image replaying a burst (target: 1 µs a step) in a client's world, which makes the
// projectiles and cases, and in a server's, which makes none.
#include "BenchWorld.h"
#include "aircraft/network/NetImageState.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/net/NetPacket.h"
#include "objects/BatchObject.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
using namespace AircraftBench;

constexpr const char* GUN_FIRING_EIGHT_GUNS = "LuaScripts/WorldObjects/Planes/fighter_c.txt";
constexpr const char* BATCH_FACTORY = "LuaScripts/WorldObjects/BatchFactory.txt";
constexpr double GUN_FIRING_STEP = 0.02;
constexpr int SUB_STEPS = 5;
constexpr int LOW_ROUNDS = 40;
constexpr std::int32_t LIVE_LIMIT = 4096;

struct SFiringWorld
{
  SWorld setup;
  CBatchFactory* batches = nullptr;
  CPlane* plane = nullptr;
  long rearms = 0;

  SFiringWorld()
  {
    TVK::CDebugInfo::setLogSink([](const std::string&) {});
    SObjectAttr attr;
    batches = dynamic_cast<CBatchFactory*>(setup.world.createObject(BATCH_FACTORY, 0, &attr));
    if (batches)
      rearm();
  }

  // A fresh fighter (cold barrels, full belts), every gun cocked through the aircraft's service,
  // the live projectiles dropped, and half a second of the burst so every trigger is down.
  void rearm()
  {
    if (plane)
      setup.world.removeObject(plane);
    press(setup, "All_Guns_Fire", false);
    setup.world.getInputBuffer()->update(float(GUN_FIRING_STEP));
    plane = pilotedPlane(setup, GUN_FIRING_EIGHT_GUNS);
    if (!plane)
      return;
    plane->setWeaponMods(1);
    plane->initGunsAndAmmunition();
    plane->setPayloadVariant(0);
    ++rearms;
    for (int i = 0; i < CPlane::MAX_GUNS; ++i)
      if (plane->getGun(i).m_pGun)
        plane->gunCocking(i);
    for (int step = 0; step < 2000 && !idle(); ++step)
    {
      plane->gunsControl(GUN_FIRING_STEP);
      flightModelGuns(GUN_FIRING_STEP);
    }
    // A gun the service left uncocked (its cocking is manual) is cocked by its flight model.
    for (int i = 0; i < CPlane::MAX_GUNS; ++i)
      if (TVK::CGun* gun = plane->getGun(i).m_pGun.get(); gun && !gun->isReadyForFire())
        gun->setCockingTimeCommand(0.0);
    for (int step = 0; step < 100; ++step)
      flightModelGuns(GUN_FIRING_STEP);
    press(setup, "All_Guns_Fire", true);
    setup.world.getInputBuffer()->update(float(GUN_FIRING_STEP));
    for (int step = 0; step < 25; ++step)
      this->step();
    if (liveProjectiles() == 0)
      plane = nullptr;
    clearProjectiles();
  }

  // One aircraft step of the gun code with the flight-model guns between its sub-steps.
  void step()
  {
    plane->gunsMove();
    for (int k = 0; k < SUB_STEPS; ++k)
    {
      plane->gunsControl(GUN_FIRING_STEP / SUB_STEPS);
      plane->gunsMoving(GUN_FIRING_STEP / SUB_STEPS);
      flightModelGuns(GUN_FIRING_STEP / SUB_STEPS);
    }
    plane->gunsShooting(GUN_FIRING_STEP);
  }

  bool idle() const
  {
    for (int i = 0; i < CPlane::MAX_GUNS; ++i)
      if (plane->getGun(i).m_iServiceState != -1)
        return false;
    return true;
  }

  // A gun that stopped (jammed hot, misfired), a belt or the aircraft's round count near its end
  // (a lone gunShot counts rounds without the belt): time for fresh guns.
  bool worn() const
  {
    for (int i = 0; i < CPlane::MAX_GUNS; ++i)
    {
      const SPlaneGun& g = plane->getGun(i);
      const TVK::CGun* gun = g.m_pGun.get();
      if (gun && (!gun->m_pAmmunitionBelt || g.m_iRounds < LOW_ROUNDS ||
                  gun->m_pAmmunitionBelt->getRoundsLeft(gun->m_iAmmunitionBeltPosition) < LOW_ROUNDS ||
                  gun->isJammed() || gun->isMisfire()))
        return true;
    }
    return false;
  }

  std::int32_t liveProjectiles() const
  {
    std::int32_t live = 0;
    for (std::int32_t h = 0; h < batches->getHandlerCount(); ++h)
      live += batches->getHandler(h)->getObjectCount();
    return live;
  }

  void clearProjectiles()
  {
    for (std::int32_t h = 0; h < batches->getHandlerCount(); ++h)
      batches->getHandler(h)->clearObjects();
  }

  // The flight model's part of a sub-step: each carriage and its gun, as the aircraft model runs them.
  void flightModelGuns(double dt)
  {
    for (int i = 0; i < CPlane::MAX_GUNS; ++i)
    {
      const SPlaneGun& g = plane->getGun(i);
      if (g.m_pCarriage)
        g.m_pCarriage->simulate(dt);
      if (g.m_pGun)
        g.m_pGun->simulation(dt);
    }
  }

  // Outside the timing: belts refilled and projectiles dropped before they run out.
  void upkeep(benchmark::State& state)
  {
    if (!worn() && liveProjectiles() < LIVE_LIMIT)
      return;
    state.PauseTiming();
    if (worn())
      rearm();
    else
      clearProjectiles();
    state.ResumeTiming();
  }
};

void BM_EightGunFighterGunSteps(benchmark::State& state)
{
  SFiringWorld firing;
  if (!firing.plane || !firing.batches)
  {
    state.SkipWithError("no fighter whose pilot fires its guns into a world with batch projectiles");
    return;
  }
  long shots = 0;
  long steps = 0;
  for (auto _ : state)
  {
    const std::int32_t live = firing.liveProjectiles();
    firing.step();
    shots += firing.liveProjectiles() - live;
    ++steps;
    firing.upkeep(state);
  }
  state.counters["shots/step"] = double(shots) / double(steps);
  state.counters["rearms"] = double(firing.rearms);
}
BENCHMARK(BM_EightGunFighterGunSteps);

// The reference: the same aircraft's flight-model guns alone, firing, over the same five sub-steps.
void BM_EightGunFighterFlightModelGuns(benchmark::State& state)
{
  SFiringWorld firing;
  if (!firing.plane || !firing.batches)
  {
    state.SkipWithError("no fighter whose pilot fires its guns into a world with batch projectiles");
    return;
  }
  // The triggers stay where the pilot's burst put them.
  CPlane& plane = *firing.plane;
  long released = 0;
  for (auto _ : state)
  {
    for (int k = 0; k < SUB_STEPS; ++k)
      firing.flightModelGuns(GUN_FIRING_STEP / SUB_STEPS);
    for (int i = 0; i < CPlane::MAX_GUNS; ++i)
      if (TVK::CGun* gun = plane.getGun(i).m_pGun.get())
        released += gun->getReleasedBullets();
    if (firing.worn())
    {
      state.PauseTiming();
      firing.rearm();
      state.ResumeTiming();
    }
  }
  state.counters["shots/step"] = double(released) / double(state.iterations());
}
BENCHMARK(BM_EightGunFighterFlightModelGuns);

// One projectile of a cowling gun through the real path: the pool's record, dispersion, launch,
// recoil, the shot's command bytes, tracer, ground and flash.
void BM_GunShot(benchmark::State& state)
{
  SFiringWorld firing;
  if (!firing.plane || !firing.batches)
  {
    state.SkipWithError("no fighter whose pilot fires its guns into a world with batch projectiles");
    return;
  }
  press(firing.setup, "All_Guns_Fire", false);
  CPlane& plane = *firing.plane;
  for (auto _ : state)
  {
    if (plane.gunShot(0, GUN_FIRING_STEP) != TVK::RESULT_OK)
    {
      state.SkipWithError("the shot was refused");
      break;
    }
    // A lone gunShot spends only the aircraft's round count: it is filled again, as a long burst
    // would find it, rather than a fresh aircraft made.
    if (plane.getGun(0).m_iRounds < LOW_ROUNDS || firing.liveProjectiles() >= LIVE_LIMIT)
    {
      state.PauseTiming();
      plane.setAmmunitionMass(0, false);
      plane.setAmmunitionMass(0, true);
      firing.clearProjectiles();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_GunShot);

// The image of the eight-gun fighter whose owner fires all guns at 1200 rounds a minute: one step
// of its per-step slot (bounds, the guns' replay, flashes). Argument: the world's network mode,
// 2 a client's (projectiles and cases made), 1 the server's (none).
void BM_MirroredEightGunReplay(benchmark::State& state)
{
  constexpr std::int32_t CMD_PAYLOAD = 2043;
  constexpr std::int32_t CMD_GUN_SHOT = 2045;
  constexpr int WATCHDOG_STEPS = 400;
  SWorld setup(std::int32_t(state.range(0)));
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SObjectAttr attr;
  auto* batches = dynamic_cast<CBatchFactory*>(setup.world.createObject(BATCH_FACTORY, 0, &attr));
  CPlane* plane = networkImage(setup, GUN_FIRING_EIGHT_GUNS);
  if (!batches || !plane)
  {
    state.SkipWithError("no image of the eight-gun fighter in a world with batch projectiles");
    return;
  }
  plane->setPosition(0.0, 1000.0, 0.0);
  plane->setCommandByte(CMD_PAYLOAD, 0, 0.0f, 2);
  plane->setCommandByte(CMD_PAYLOAD, 1, 0.1f, 2);
  plane->setNetworkActive(true);
  plane->setCommandI(NET_CMD_WEAPON_MODES, 1, 2);
  plane->CPhysicsBody::update(float(GUN_FIRING_STEP));
  int guns = 0;
  for (int i = 0; i < CPlane::MAX_GUNS; ++i)
    if (plane->getGun(i).m_bExists)
    {
      ++guns;
      plane->setCommandByte(CMD_GUN_SHOT + i, 0, 0.12f, 4);
      plane->setCommandByte(CMD_GUN_SHOT + i, 1, 750.0f / 1300.0f, 4);
      plane->setCommandByte(CMD_GUN_SHOT + i, 2, 0.01f, 4);
    }
  // Counters: the burst's, then one per gun the image has; odd means firing.
  std::vector<std::uint8_t> counters(std::size_t(1 + guns), 1);
  auto deliver = [&] {
    CNetPacket packet(SNetPacketHeader{}, counters.data(), counters.size());
    return plane->receiveShotCounters(&packet);
  };
  if (guns != 8 || !deliver())
  {
    state.SkipWithError("the image's eight guns take no firing counters");
    return;
  }
  auto live = [&] {
    std::int32_t count = 0;
    for (std::int32_t h = 0; h < batches->getHandlerCount(); ++h)
      count += batches->getHandler(h)->getObjectCount();
    return count;
  };
  long shots = 0;
  long steps = 0;
  for (auto _ : state)
  {
    const std::int32_t before = live();
    plane->simulateNetImage(float(GUN_FIRING_STEP));
    shots += live() - before;
    if (++steps % WATCHDOG_STEPS == 0 || live() >= LIVE_LIMIT)
    {
      state.PauseTiming();
      // The owner's heartbeat: the summary moves, the image's watchdog starts again.
      for (int beat = 0; beat < 2; ++beat)
      {
        ++counters[0];
        deliver();
      }
      for (std::int32_t h = 0; h < batches->getHandlerCount(); ++h)
        batches->getHandler(h)->clearObjects();
      state.ResumeTiming();
    }
  }
  state.counters["objects/step"] = double(shots) / double(steps);
  state.counters["rate"] = plane->getGun(2).m_dNetRate;

}
BENCHMARK(BM_MirroredEightGunReplay)->Arg(2)->Arg(1);

// The reference: the fields a shot sets, pushed into a structure of arrays.
void BM_PlainShotRecordPush(benchmark::State& state)
{
  struct SShots
  {
    std::vector<std::int32_t> shooter, owner, flags;
    std::vector<double> x, y, z;
    std::vector<float> vx, vy, vz;
    std::vector<std::int16_t> ground;
    void reserve(std::size_t n)
    {
      for (auto* v : {&shooter, &owner, &flags})
        v->reserve(n);
      for (auto* v : {&x, &y, &z})
        v->reserve(n);
      for (auto* v : {&vx, &vy, &vz})
        v->reserve(n);
      ground.reserve(n);
    }
    void clear()
    {
      for (auto* v : {&shooter, &owner, &flags})
        v->clear();
      for (auto* v : {&x, &y, &z})
        v->clear();
      for (auto* v : {&vx, &vy, &vz})
        v->clear();
      ground.clear();
    }
  } shots;
  shots.reserve(LIVE_LIMIT);
  std::int32_t n = 0;
  for (auto _ : state)
  {
    const double t = double(++n);
    shots.shooter.push_back(0x7001);
    shots.owner.push_back(3);
    shots.flags.push_back(n & 3);
    shots.x.push_back(t);
    shots.y.push_back(1000.0);
    shots.z.push_back(-t);
    shots.vx.push_back(820.0f);
    shots.vy.push_back(1.0f);
    shots.vz.push_back(-2.0f);
    shots.ground.push_back(std::int16_t(n));
    benchmark::ClobberMemory();
    if (shots.shooter.size() >= std::size_t(LIVE_LIMIT))
      shots.clear();
  }
}
BENCHMARK(BM_PlainShotRecordPush);
} // namespace
