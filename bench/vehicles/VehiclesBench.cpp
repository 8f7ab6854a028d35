// A ground unit's init with two attached turret configurations from the cache, beside parsing the
// same configuration text alone; the maintenance levels collected among 50 providers filed in the
// grid, beside a plain loop over the same bodies; and the matrix-to-quaternion conversion beside
// Eigen's.
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/VehicleMaintenance.h"
#include "simulation/GridDB.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"
#include "vehicles/LandObject.h"
#include "vehicles/LandObjectMath.h"
#include "vehicles/VehicleTurret.h"

#include <Eigen/Geometry>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

// The providers stand at x = 1000 to 1049 on one line of constant z.
constexpr int PROVIDERS = 50;

// Adds no behaviour. It supplies the three-argument constructor its creator is registered with,
// and fixes the object type.
class CBenchUnit : public CLandObject
{
public:
  CBenchUnit(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CLandObject(gid, typeId, world, GOT_VEHICLE)
  {
  }
};

// Both the world's Unit.txt and the parsing benchmark use this one string, so init and parse
// timings refer to the same configuration.
const std::string UNIT_TEXT = "class_name = CBenchUnit\nMass = 5000\n[dmgelement hull]\n[end]\n"
                              "[attach 1]\nobject = LuaScripts/WorldObjects/Gun.txt\n[end]\n"
                              "[attach 2]\nobject = LuaScripts/WorldObjects/Mg.txt\n[end]\n"
                              "[crewescape]\nbot = LuaScripts/WorldObjects/Bot.txt\nEscapeHealth = 0.5\n[end]\n";

// Builds a throwaway directory of object scripts and a flat mission around it. The scripts are
// written and the shared pool emptied before the mission loads, so no configuration from an
// earlier world is reused.
struct SUnitWorld
{
  fs::path root = fs::temp_directory_path() / ("kalvex_vehicles_bench_" + std::to_string(::getpid()));
  fs::path old = fs::current_path();
  TestSupport::TLoadedWorld<CSimulationThread> world{nullptr, false, true};
  CGameObjectFactory* factory = nullptr;

  SUnitWorld()
  {
    fs::create_directories(root / "LuaScripts/WorldObjects");
    fs::current_path(root);
    std::ofstream("LuaScripts/WorldObjects/Unit.txt") << UNIT_TEXT;
    std::ofstream("LuaScripts/WorldObjects/Gun.txt")
      << "class_name = CVehicleTurret\nNumBulletsInQueue = 4\n[bullet]\nBulletScript = a.txt\n[end]\n"
         "[bullet]\nBulletScript = b.txt\n[end]\n";
    std::ofstream("LuaScripts/WorldObjects/Mg.txt")
      << "class_name = CVehicleExplosionTurret\n[bullet]\nBulletScript = c.txt\n[end]\n";
    CCFGPool::inst()->free();
    world.loadFlatMission();
    factory = world.getFactory();
    // Creators are keyed by the class_name written in the scripts, so these names and the script
    // text must change together.
    factory->registerCreator("CBenchUnit", new CNetCreator<CBenchUnit>);
    factory->registerCreator("CVehicleTurret", new CNetCreator<CVehicleTurret>);
  }
  // Tears down in reverse: objects, mission, cached configurations, then the directory, which is
  // left before it is deleted.
  ~SUnitWorld()
  {
    world.removeAllObjects();
    world.closeMission();
    CCFGPool::inst()->free();
    fs::current_path(old);
    fs::remove_all(root);
  }
  // Returns null when creation fails or yields another type; the position is set only on success.
  // All units share one country id.
  CBenchUnit* unit(double x, double z)
  {
    SObjectAttr attr;
    attr.m_CountryID = 101;
    attr.m_Flags0 = 1;
    auto* made = dynamic_cast<CBenchUnit*>(world.createObject("LuaScripts/WorldObjects/Unit.txt", 0, &attr));
    if (made)
      made->setPosition(x, 20.0, z);
    return made;
  }
  // Providers a metre apart, each offering the same services and filed in its grid cell.
  std::vector<CPhysicsBody*> providers()
  {
    std::vector<CPhysicsBody*> bodies;
    const float services[] = {1.0f, 10.0f, 100.0f, 0.0f, 1.0f};
    for (int i = 0; i < PROVIDERS; ++i)
    {
      CBenchUnit* made = unit(1000.0 + i, 1000.0);
      made->setServices(services, 5, 100.0f);
      // The cell comes from the same coordinates as the unit's position. If the two disagreed, a
      // search through the grid would look in the wrong place.
      world.getGridDB()->add(world.getGridDB()->cellIndexAt(1000.0 + i, 1000.0), made->getId());
      bodies.push_back(made);
    }
    return bodies;
  }
};

// Without attached objects: the turrets' configurations come from the cache.
void BM_LandObjectInit(benchmark::State& state)
{
  SUnitWorld setup;
  // Fetched once before timing, so the loop does not include looking up or parsing the unit's own
  // script.
  CFGREADER* config = setup.world.getObjectConfig("LuaScripts/WorldObjects/Unit.txt");
  SObjectAttr attr;
  attr.m_Flags0 = 1;
  for (auto _ : state)
  {
    // A local unit built directly rather than through the factory. Its construction and
    // destruction are part of the measured time.
    CBenchUnit unit(std::int32_t(5u << 10), 0, &setup.world);
    benchmark::DoNotOptimize(unit.init(config, &attr));
    // Pairs with init on each pass, so one iteration's setup is undone before the unit is
    // destroyed.
    unit.deinit();
  }
}
BENCHMARK(BM_LandObjectInit);

void BM_ReadUnitConfiguration(benchmark::State& state)
{
  for (auto _ : state)
  {
    // A fresh reader per pass keeps sections from piling up; its construction and destruction are
    // timed too. The text is in memory, so no file access is measured.
    CFGREADER config;
    benchmark::DoNotOptimize(config.LoadFromText(UNIT_TEXT));
  }
}
BENCHMARK(BM_ReadUnitConfiguration);

void BM_CollectMaintenanceLevels(benchmark::State& state)
{
  SUnitWorld setup;
  const std::vector<CPhysicsBody*> bodies = setup.providers();
  // The consumer is itself one of the providers, standing at the end of the row.
  CPhysicsBody* consumer = bodies.front();
  // Read from the lowest nibble up, the expected word is 1, 8, F, 0, 1, in the order of the
  // services 1, 10, 100, 0, 1. Checking it before the loop stops a search that finds nothing from
  // passing as a fast one.
  if (collectMaintenanceLevels(consumer) != 0x10F81u)
    state.SkipWithError("the providers are not found");
  for (auto _ : state)
    benchmark::DoNotOptimize(collectMaintenanceLevels(consumer));
}
BENCHMARK(BM_CollectMaintenanceLevels);

// The same bodies' level words merged nibble by nibble, without search or checks.
void BM_PlainLevelsLoop(benchmark::State& state)
{
  SUnitWorld setup;
  const std::vector<CPhysicsBody*> bodies = setup.providers();
  for (auto _ : state)
  {
    std::uint32_t result = 0;
    for (CPhysicsBody* body : bodies)
    {
      // Reset for each body, so one that leaves the value untouched contributes nothing instead of
      // repeating its predecessor's levels.
      std::int32_t levels = 0;
      body->getCommandValue(CVehicleMaintenance::CMD_LEVELS, &levels);
      for (int n = 0; n < 8; ++n)
      {
        // Both words are masked at the same place, so nibbles compare correctly without shifting
        // down. Merging 0x13 into 0x21 takes the 3 but keeps the 2, giving 0x23. The unsigned
        // casts keep the top nibble from being treated as a sign.
        const std::uint32_t mask = 0xFu << (4 * n);
        if ((std::uint32_t(levels) & mask) > (result & mask))
          result = (result & ~mask) | (std::uint32_t(levels) & mask);
      }
    }
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_PlainLevelsLoop);

double s_Matrix[16];
Eigen::Matrix3d s_Rotation;

// Gives both conversions the same rotation, so it must run before either timed loop.
void fillRotation()
{
  // The axis is normalised because AngleAxis expects a unit vector. At 2.5 radians the trace is 1
  // + 2 * cos(2.5), about -0.6, so Eigen's conversion takes its path for a non-positive trace.
  s_Rotation = Eigen::AngleAxisd(2.5, Eigen::Vector3d(0.3, 1.0, 0.2).normalized()).toRotationMatrix();
  for (int i = 0; i < 16; ++i)
    s_Matrix[i] = 0.0;
  // Stores element (r, c) at r * 4 + c, so (1, 2) lands at index 6; the fourth row and column stay
  // zero except for the final 1.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      s_Matrix[r * 4 + c] = s_Rotation(r, c);
  s_Matrix[15] = 1.0;
}

void BM_DoubleMatrixToQuaternion(benchmark::State& state)
{
  fillRotation();
  for (auto _ : state)
  {
    // Marks the matrix as possibly modified, so the conversion is repeated on each pass instead of
    // being hoisted out of the loop.
    benchmark::DoNotOptimize(s_Matrix);
    double q[4] = {0.0, 0.0, 0.0, 1.0};
    doubleMatrixToQuaternion(s_Matrix, q);
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_DoubleMatrixToQuaternion);

void BM_EigenMatrixToQuaternion(benchmark::State& state)
{
  fillRotation();
  for (auto _ : state)
  {
    // Same barrier as in the other conversion, so both benchmarks reload their input on each pass.
    benchmark::DoNotOptimize(s_Rotation);
    Eigen::Quaterniond q(s_Rotation);
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_EigenMatrixToQuaternion);
} // namespace
