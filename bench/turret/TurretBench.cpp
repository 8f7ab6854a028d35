// The per-step permission queries of a gunner's controller beside the same answers from plain
// fields.
// A whole turret step with the aiming of a crossing target beside the flight model's gun steps,
// and a position's axis update (steady and changing commands) beside a plain chain of the same
// matrix products.
// The making of the bomber's dorsal gunner station (one position, two joints, two guns built from
// their gun type, three damage groups) beside parsing the same configuration text alone; the
// station's two guns firing, a turret step beside the flight model's two gun steps alone, and a
// shot into the batch pools beside a plain push of the same record into arrays. A four-gun
// station's crew-state record written and read back beside a copy of its bytes. A replica's image
// step of the station (with and without a rifle body) and the status commands of the station and
// of the four-gun one beside writing the same commands to a flat array.
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/common/MemStream.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Gun.h"
#include "turrets/Turret.h"
#include "turrets/TurretAiming.h"
#include "turrets/TurretRiffle.h"
#include "turrets/TurretsMachineGun.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

constexpr const char* TURRET = "LuaScripts/WorldObjects/Turrets/bomber_a_dorsal.txt";
constexpr const char* GUN = "LuaScripts/WorldObjects/Guns/MG_7_92mm.txt";
constexpr const char* BULLET = "LuaScripts/WorldObjects/Ballistics/Bullet_7_92mm.txt";
constexpr const char* FLASH = "LuaScripts/WorldObjects/Effects/muzzle_flash_mg.txt";
constexpr const char* BATCHES = "LuaScripts/WorldObjects/BatchFactory.txt";
constexpr float STEP = 0.02f;
constexpr const char* FOUR_GUNS = "LuaScripts/WorldObjects/Turrets/four_gun_station.txt";
constexpr const char* RIFLED = "LuaScripts/WorldObjects/Turrets/rifled_station.txt";
constexpr const char* RIFLE = "LuaScripts/WorldObjects/Turrets/rifle.txt";

// The station with two more guns of the same kind, each gun with two sets of the belt.
std::string fourGunText(std::string text)
{
  const std::size_t first = text.find("[TurretsGun]");
  const std::size_t ammunition = text.find("[ammunition0]");
  if (first == std::string::npos || ammunition == std::string::npos)
    return text;
  const std::size_t end = text.find("[end]", ammunition) + 5;
  text.replace(ammunition, end - ammunition,
               "[ammunition0]\ngunammunition0 = 0, 0\ngunammunition1 = 0, 0\ngunammunition2 = 0, 0\n"
               "gunammunition3 = 0, 0\n[end]");
  text.insert(first, text.substr(first, text.find("//", first) - first));
  return text;
}

struct STurretWorld
{
  fs::path root = fs::temp_directory_path() / ("kalvex_turret_bench_" + std::to_string(::getpid()));
  TestSupport::TLoadedWorld<CSimulationThread> world{nullptr, false, true};
  // The loaded mission's.
  CGameObjectFactory* factory = nullptr;
  std::string text;

  STurretWorld()
  {
    for (const char* file : {TURRET, GUN, BULLET, FLASH, BATCHES})
    {
      fs::create_directories((root / file).parent_path());
      fs::copy_file(fs::path(KALVEX_DATA_DIR) / file, root / file, fs::copy_options::overwrite_existing);
    }
    fs::current_path(root);
    std::ifstream in(TURRET);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::ofstream(FOUR_GUNS) << fourGunText(text);
    // The station with a site for its rifle body.
    std::ofstream(RIFLED) << text << "\n[attach 1]\n[end]\n";
    std::ofstream(RIFLE) << "class_name = CTurretRiffle\n";
    TVK::CAtmosphere::createInstance();
    CCFGPool::inst()->free();
    world.loadEmptyMission();
    factory = world.getFactory();
    factory->registerCreator("CPlaneTurret", new CNetCreator<CPlaneTurret>);
    factory->registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
    factory->registerCreator("CTurretRiffle", new CNetCreator<CTurretRiffle>);
  }
  ~STurretWorld()
  {
    world.unloadMission();
    CCFGPool::inst()->free();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root);
  }
};

STurretWorld& turretWorld()
{
  static STurretWorld w;
  return w;
}

// Made by the factory as the attach path makes it: construction and init; removal untimed.
void BM_TurretInit(benchmark::State& state)
{
  STurretWorld& w = turretWorld();
  std::int64_t guns = 0;
  for (auto _ : state)
  {
    auto* turret = dynamic_cast<CTurret*>(w.world.createObject(TURRET, 0, nullptr));
    state.PauseTiming();
    if (!turret)
    {
      state.SkipWithError("no turret");
      break;
    }
    guns += std::int64_t(turret->getGunCount());
    w.world.removeObject(turret);
    state.ResumeTiming();
  }
  state.counters["guns"] = benchmark::Counter(double(guns), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TurretInit)->Unit(benchmark::kMicrosecond);

// The reference: parsing the same text into a reader, nothing built from it.
void BM_ReadTurretText(benchmark::State& state)
{
  STurretWorld& w = turretWorld();
  for (auto _ : state)
  {
    CFGREADER reader;
    benchmark::DoNotOptimize(reader.LoadFromText(w.text, TURRET));
  }
}
BENCHMARK(BM_ReadTurretText)->Unit(benchmark::kMicrosecond);

// The questions a gunner's controller asks the station every step: may it aim, is the position
// ready, is the line of fire clear (the cached answer between two tests).
void BM_TurretPermissionQueries(benchmark::State& state)
{
  STurretWorld& w = turretWorld();
  auto* turret = dynamic_cast<CTurret*>(w.world.createObject(TURRET, 0, nullptr));
  if (!turret)
  {
    state.SkipWithError("no turret");
    return;
  }
  // Up at the gun, as under a gunner who has stood up.
  turret->requestStandingPos(false);
  for (int i = 0; i < 100; ++i)
    turret->simulate(STEP);
  std::int64_t yes = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(turret);
    yes += turret->isAimingAllowed() + turret->isPositionReady() + turret->isLineOfFireClear();
  }
  state.counters["ready"] = turret->isPositionReady() ? 1 : 0;
  state.counters["yes"] = benchmark::Counter(double(yes), benchmark::Counter::kAvgIterations);
  w.world.removeObject(turret);
}
BENCHMARK(BM_TurretPermissionQueries);

// The reference: the same three answers from plain fields, the guns' damages in an array.
struct SPlainStation
{
  float canopy = 1.0f;
  float hatch = 1.0f;
  bool noAimingWhenOpened = false;
  bool noAimingWhenClosed = false;
  bool noAimIfGunsDamaged = false;
  std::int32_t pending = -1;
  bool changeRequested = false;
  std::int32_t selected = -1;
  float seat = 0.0f;
  std::int32_t seatArg = -1;
  std::int32_t step = 0;
  std::int32_t lastTest = 0;
  bool clear = false;
  std::vector<float> gunDamage = {0.0f, 0.0f};

  bool anyGunIntact() const
  {
    for (float damage : gunDamage)
      if (damage < 1.0f)
        return true;
    return false;
  }
  bool aimingAllowed() const
  {
    if (noAimingWhenOpened && double(canopy) > 0.05 && hatch > 0.05f)
      return false;
    if (noAimingWhenClosed && double(canopy) < 0.94)
      return false;
    return !noAimIfGunsDamaged || gunDamage.empty() || anyGunIntact();
  }
  bool positionReady() const
  {
    if (pending >= 0 || changeRequested || gunDamage.empty())
      return false;
    if (noAimIfGunsDamaged && !anyGunIntact())
      return false;
    if (selected >= 0 && selected < std::int32_t(gunDamage.size()) && gunDamage[std::size_t(selected)] >= 1.0f)
      return false;
    return !(seatArg >= 0 && seat > 0.01f);
  }
  bool lineOfFireClear() const { return step - lastTest > 10 ? !clear : clear; }
};

void BM_PlainPermissionQueries(benchmark::State& state)
{
  SPlainStation station;
  station.clear = true;
  station.lastTest = 1;
  station.step = 5;
  std::int64_t yes = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(&station);
    yes += station.aimingAllowed() + station.positionReady() + station.lineOfFireClear();
  }
  state.counters["yes"] = benchmark::Counter(double(yes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlainPermissionQueries);

// The station with both guns cocked and their triggers held.
CTurret* firingStation(STurretWorld& w)
{
  auto* turret = dynamic_cast<CTurret*>(w.world.createObject(TURRET, 0, nullptr));
  if (!turret)
    return nullptr;
  turret->reloadGuns();
  for (int i = 0; i < 50; ++i)
    turret->simulateGuns(STEP);
  turret->pullTrigger(true);
  return turret;
}

// A gun that runs low or jams from its heat: a fresh station, outside the timing.
void keepFiring(benchmark::State& state, STurretWorld& w, CTurret*& turret)
{
  auto firing = [turret](int g) {
    const CTurretsGun* gun = turret->getGun(g);
    return gun->getRounds(true, -1) > 50 && !gun->getGunModel()->isJammed();
  };
  if (firing(0) && firing(1))
    return;
  state.PauseTiming();
  w.world.removeObject(turret);
  turret = firingStation(w);
  state.ResumeTiming();
}

// One turret step of its two firing guns: air state, gun model, heat, band and fire cycle. The
// world has no batch pools yet, so projectile creation is left out.
void BM_TurretGunsFiringStep(benchmark::State& state)
{
  STurretWorld& w = turretWorld();
  CTurret* turret = firingStation(w);
  if (!turret)
    return state.SkipWithError("no turret");
  std::int64_t shots = 0;
  for (auto _ : state)
  {
    turret->simulateGuns(STEP);
    shots += turret->getGun(0)->takeShotFlag() + turret->getGun(1)->takeShotFlag();
    keepFiring(state, w, turret);
    if (!turret)
      return state.SkipWithError("no turret");
  }
  state.counters["shots"] = benchmark::Counter(double(shots), benchmark::Counter::kAvgIterations);
  w.world.removeObject(turret);
}
BENCHMARK(BM_TurretGunsFiringStep);

// The reference: the same two flight-model guns stepped alone.
void BM_TwoGunModelSteps(benchmark::State& state)
{
  STurretWorld& w = turretWorld();
  CTurret* turret = firingStation(w);
  if (!turret)
    return state.SkipWithError("no turret");
  constexpr int BELT = 50000;
  std::vector<std::unique_ptr<TVK::CGun>> guns;
  std::vector<std::unique_ptr<TVK::CAmmunitionBelt>> belts;
  auto fill = [](TVK::CAmmunitionBelt& belt) {
    for (int i = 0; i < belt.getElementsCount(); ++i)
      belt.loadElement(i, TVK::CAmmunitionBelt::STATUS_ROUND, true, false);
  };
  const TVK::SGunPerformance performance = turret->getGun(0)->getGunModel()->getPerformance();
  // A cocked gun of the station's type on a full belt, its trigger held.
  auto armed = [&](TVK::CAmmunitionBelt& belt) {
    auto gun = std::make_unique<TVK::CGun>();
    gun->init(performance, 0, false);
    fill(belt);
    gun->loadAmmunitionBelt(&belt, 0);
    gun->setCockingTimeCommand(0.0);
    for (int i = 0; i < 50; ++i)
      gun->simulation(STEP);
    gun->setTriggerMoveTimeCommand(0.1);
    return gun;
  };
  for (int g = 0; g < 2; ++g)
  {
    belts.push_back(std::make_unique<TVK::CAmmunitionBelt>());
    belts.back()->init(7.92, BELT);
    guns.push_back(armed(*belts.back()));
  }
  w.world.removeObject(turret);
  std::int64_t shots = 0;
  for (auto _ : state)
    for (int g = 0; g < 2; ++g)
    {
      TVK::CGun& gun = *guns[std::size_t(g)];
      gun.simulation(STEP);
      shots += gun.getReleasedBullets();
      if (gun.m_iAmmunitionBeltPosition >= BELT - 10 || gun.isJammed())
      {
        state.PauseTiming();
        guns[std::size_t(g)] = armed(*belts[std::size_t(g)]);
        state.ResumeTiming();
      }
    }
  state.counters["shots"] = benchmark::Counter(double(shots), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TwoGunModelSteps);

// A single shot through the fire cycle into the batch pools (projectile and muzzle flash); the
// pools are emptied outside the timing.
void BM_TurretShot(benchmark::State& state)
{
  STurretWorld& w = turretWorld();
  auto* batches = dynamic_cast<CBatchFactory*>(w.world.createObject(BATCHES, 0, nullptr));
  auto* turret = dynamic_cast<CTurret*>(w.world.createObject(TURRET, 0, nullptr));
  if (!batches || !turret)
    return state.SkipWithError("no turret or batch pools");
  CTurretsGun* gun = turret->getGun(0);
  gun->setCarrier(turret);
  std::int64_t shots = 0;
  for (auto _ : state)
  {
    gun->triggerShot();
    gun->updateFireCycle(STEP);
    if (++shots % 4096 == 0)
    {
      state.PauseTiming();
      for (std::int32_t h = 0; h < batches->getHandlerCount(); ++h)
        batches->getHandler(h)->clearObjects();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(shots);
  w.world.removeObject(turret);
  w.world.removeObject(batches);
}
BENCHMARK(BM_TurretShot);

// The reference: the same values a shot stores pushed into a structure of arrays.
void BM_ShotRecordPushReference(benchmark::State& state)
{
  struct SShots
  {
    std::vector<double> x, y, z;
    std::vector<float> vx, vy, vz;
    std::vector<std::int32_t> shooter, owner;
    std::vector<std::int16_t> ground;
    std::vector<std::uint8_t> flags;
    void clear()
    {
      x.clear(), y.clear(), z.clear(), vx.clear(), vy.clear(), vz.clear();
      shooter.clear(), owner.clear(), ground.clear(), flags.clear();
    }
  } shots;
  std::int64_t count = 0;
  for (auto _ : state)
  {
    const double t = double(count);
    shots.x.push_back(t), shots.y.push_back(t + 1.0), shots.z.push_back(t + 2.0);
    shots.vx.push_back(760.0f), shots.vy.push_back(1.0f), shots.vz.push_back(2.0f);
    shots.shooter.push_back(7), shots.owner.push_back(9), shots.ground.push_back(0);
    shots.flags.push_back(std::uint8_t(count & 1));
    benchmark::ClobberMemory();
    if (++count % 4096 == 0)
    {
      state.PauseTiming();
      shots.clear();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(count);
}
BENCHMARK(BM_ShotRecordPushReference);
} // namespace

namespace
{
// The whole turret step with its two guns firing and the aiming at a target crossing at 300 m.
void BM_TurretStepWithAiming(benchmark::State& state)
{
  STurretWorld& w = turretWorld();
  CTurret* turret = firingStation(w);
  if (!turret)
    return state.SkipWithError("no turret");
  auto aiming = std::make_unique<CTurretAiming>(turret);
  double z = -100.0;
  std::int64_t shots = 0;
  for (auto _ : state)
  {
    z = z > 100.0 ? -100.0 : z + 50.0 * STEP;
    aiming->setTarget({-300.0, 20.0, z}, {0.0f, 0.0f, 50.0f}, 1);
    aiming->aim(STEP);
    turret->simulate(STEP);
    shots += turret->getGun(0)->takeShotFlag() + turret->getGun(1)->takeShotFlag();
    CTurret* before = turret;
    keepFiring(state, w, turret);
    if (!turret)
      return state.SkipWithError("no turret");
    if (turret != before)
      aiming = std::make_unique<CTurretAiming>(turret);
  }
  state.counters["shots"] = benchmark::Counter(double(shots), benchmark::Counter::kAvgIterations);
  w.world.removeObject(turret);
}
BENCHMARK(BM_TurretStepWithAiming);

// Two axes turning back and forth between the first axis' limits: their values, rotations and
// the chain into the gun matrix. `commands` sets both axes' speed commands for a step.
template <class Commands>
void runTwoAxes(benchmark::State& state, const Commands& commands)
{
  STurretWorld& w = turretWorld();
  auto* turret = dynamic_cast<CTurret*>(w.world.createObject(TURRET, 0, nullptr));
  CTurretsPos* pos = turret ? turret->getCurrentPos() : nullptr;
  if (!pos || pos->getAxes().size() != 2)
    return state.SkipWithError("no two-axis position");
  double sign = 1.0;
  int step = 0;
  for (auto _ : state)
  {
    if (pos->getAxes()[0].m_dValue > 0.9 || pos->getAxes()[0].m_dValue < 0.1)
      sign = -sign;
    commands(*pos, sign, step++);
    pos->update(STEP);
    benchmark::DoNotOptimize(pos->getWorldGunMatrix());
  }
  w.world.removeObject(turret);
}

// Steady commands: full speed one way, then the other.
void BM_TwoAxisUpdate(benchmark::State& state)
{
  runTwoAxes(state, [](CTurretsPos& pos, double sign, int) {
    pos.m_SpeedCommands[0] = sign;
    pos.m_SpeedCommands[1] = sign;
  });
}
BENCHMARK(BM_TwoAxisUpdate);

// Commands that change at every step, as an aiming that closes on its target gives: no step
// repeats the one before.
void BM_TwoAxisUpdateVaryingCommands(benchmark::State& state)
{
  runTwoAxes(state, [](CTurretsPos& pos, double sign, int step) {
    const double share = 0.5 + 0.001 * double(step % 400);
    pos.m_SpeedCommands[0] = sign * share;
    pos.m_SpeedCommands[1] = sign * (1.2 - share);
  });
}
BENCHMARK(BM_TwoAxisUpdateVaryingCommands);

// The reference: the two 4x4 products of the chain alone.
void BM_PlainTwoMatrixChain(benchmark::State& state)
{
  Matrix4d world = rotationMatrix4FromAxisAngle({0.0, 1.0, 0.0}, 0.3f);
  Matrix4d first = rotationMatrix4FromAxisAngle({0.0, 1.0, 0.0}, 0.2f);
  Matrix4d second = rotationMatrix4FromAxisAngle({0.0, 0.0, 1.0}, 0.1f);
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(second);
    const Matrix4d a = Math::multiply(first, world);
    const Matrix4d b = Math::multiply(second, a);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_PlainTwoMatrixChain);

CTurret* fourGunStation(STurretWorld& w)
{
  return dynamic_cast<CTurret*>(w.world.createObject(FOUR_GUNS, 0, nullptr));
}

// The owner writes its crew-state record (a quarter of each first set spent) and its replica
// reads it back: parse, fills, damage, health and the mission's turret report.
void BM_TurretCrewStateRoundTrip(benchmark::State& state)
{
  STurretWorld& w = turretWorld();
  CTurret* owner = fourGunStation(w);
  CTurret* image = fourGunStation(w);
  if (!owner || !image || owner->getGunCount() != 4)
    return state.SkipWithError("no four-gun station");
  image->setNetworkReplica();
  owner->setLimitAmmo(true);
  image->setLimitAmmo(true);
  for (int g = 0; g < 4; ++g)
    owner->getGun(g)->setFillFraction(0.75f, 0);
  CMemStream stream;
  for (auto _ : state)
  {
    stream.Seek(0);
    owner->writeCrewState(stream);
    stream.Seek(0);
    image->readCrewState(stream);
  }
  state.counters["bytes"] = double(stream.GetSize());
  state.counters["spent"] = double(image->getGun(3)->getSpentRounds(0));
  w.world.removeObject(owner);
  w.world.removeObject(image);
}
BENCHMARK(BM_TurretCrewStateRoundTrip);

// The reference: a copy of the same record's bytes.
void BM_CrewStateBytesCopy(benchmark::State& state)
{
  STurretWorld& w = turretWorld();
  CTurret* owner = fourGunStation(w);
  if (!owner)
    return state.SkipWithError("no four-gun station");
  CMemStream stream;
  owner->writeCrewState(stream);
  std::vector<std::uint8_t> from(stream.GetDataPointer(), stream.GetDataPointer() + stream.GetSize());
  std::vector<std::uint8_t> to(from.size());
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(from.data());
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = double(from.size());
  w.world.removeObject(owner);
}
BENCHMARK(BM_CrewStateBytesCopy);

// A replica's step as the body's step runs it for the image: network data (sway, flare stores,
// command 2060), the received arguments completed, then the image (position state, seats, the
// rifle's guns replayed, sounds, the parent's state, crew loss, the published sets). Argument 0
// the shipped station (no rifle body: no gun steps, no sounds), 1 the station with a rifle.
void BM_TurretImageStep(benchmark::State& state)
{
  STurretWorld& w = turretWorld();
  const bool rifled = state.range(0) != 0;
  auto* image = dynamic_cast<CTurret*>(w.world.createObject(rifled ? RIFLED : TURRET, 0, nullptr));
  auto* rifle = rifled ? dynamic_cast<CTurretRiffle*>(w.world.createObject(RIFLE, 0, nullptr)) : nullptr;
  if (!image || (rifled && (!rifle || !image->attachChild(rifle, 1))))
    return state.SkipWithError("no station");
  image->setNetworkReplica();
  // The owner's commands as they arrive every step.
  image->setCommandI(CTurret::COMMAND_POSITION, 0, 2);
  image->setCommand(CTurret::COMMAND_SIT_AMOUNT, 1.0f, 130);
  image->setCommand(CTurret::COMMAND_PENDING_POSITION, -1.0f, 130);
  image->setCommand(2060, 73.0f, 2);
  image->setCommandI(4, 0, 2);
  CPhysicsBody::CCommandMap received;
  for (auto _ : state)
  {
    image->preProcessNetworkData(STEP);
    image->receiveNetArguments(received);
    image->simulateNetImage(STEP);
  }
  state.counters["arguments"] = double(received.size());
  w.world.removeObject(image);
  if (rifle)
    w.world.removeObject(rifle);
}
BENCHMARK(BM_TurretImageStep)->Arg(0)->Arg(1);

// The status commands of the station (argument 2: two guns of one set) or of the four-gun one
// (argument 4: four guns of two sets).
void BM_TurretPublishGunState(benchmark::State& state)
{
  STurretWorld& w = turretWorld();
  auto* turret = dynamic_cast<CTurret*>(w.world.createObject(state.range(0) == 4 ? FOUR_GUNS : TURRET, 0, nullptr));
  if (!turret || std::int64_t(turret->getGunCount()) != state.range(0))
    return state.SkipWithError("no station");
  for (auto _ : state)
    turret->publishGunState();
  std::int32_t counts = 0;
  turret->getCommandValue(3, &counts);
  state.counters["counts"] = double(counts);
  w.world.removeObject(turret);
}
BENCHMARK(BM_TurretPublishGunState)->Arg(2)->Arg(4);

// The reference: the same words from the same guns' answers, written to a flat array of commands
// instead of the body's command store.
void BM_FlatGunStateWrites(benchmark::State& state)
{
  STurretWorld& w = turretWorld();
  auto* turret = dynamic_cast<CTurret*>(w.world.createObject(state.range(0) == 4 ? FOUR_GUNS : TURRET, 0, nullptr));
  if (!turret || std::int64_t(turret->getGunCount()) != state.range(0))
    return state.SkipWithError("no station");
  const std::vector<std::int32_t>& list = turret->getPositionGuns().at(turret->getCurrentPosIndex());
  std::uint32_t commands[32] = {};
  for (auto _ : state)
  {
    std::uint32_t health = 0, counts = 0, indexes = 0;
    bool servicing = false;
    for (int k = 0; k < int(list.size()) && k < 4; ++k)
    {
      const CTurretsGun* gun = turret->getGun(list[std::size_t(k)]);
      const float life = std::clamp(1.0f - gun->getDamage(), 0.0f, 1.0f);
      health |= (std::min(std::uint32_t(life * 127.0f), 127u) | (gun->wasRecentlyHit() ? 0x80u : 0u)) << (8 * k);
      const std::int32_t n = std::min(gun->getAmmunitionSetCount(), 8);
      std::uint32_t r = 0, t = 0;
      for (std::int32_t j = 0; j < n; ++j)
      {
        r = (r << 16) | (std::uint32_t(gun->getRounds(true, j)) & 0xFFFFu);
        if (j % 2 == 1)
          commands[5 + 4 * k + j / 2] = std::exchange(r, 0u);
        t = (t << 8) | (std::uint32_t(gun->getShellType(j)) & 255u);
        if (j % 4 == 3)
          commands[21 + 2 * k + j / 4] = std::exchange(t, 0u);
      }
      if (n % 2 == 1)
        commands[5 + 4 * k + n / 2] = r << 16;
      if (n % 4 != 0)
        commands[21 + 2 * k + n / 4] = t << (8 * (4 - n % 4));
      counts = (counts << 8) | std::uint32_t(n);
      indexes = (indexes << 8) | (std::uint32_t(gun->getAmmunitionSetIndex()) & 255u);
      servicing = servicing || (gun->answersTrigger() && gun->isServicing());
    }
    commands[3] = counts;
    commands[4] = indexes;
    commands[0] = (std::uint32_t(turret->getSelectedGun()) & 255u) | (servicing ? 0x100u : 0u);
    commands[2] = health;
    benchmark::DoNotOptimize(commands);
    benchmark::ClobberMemory();
  }
  state.counters["counts"] = double(commands[3]);
  w.world.removeObject(turret);
}
BENCHMARK(BM_FlatGunStateWrites)->Arg(2)->Arg(4);
} // namespace
