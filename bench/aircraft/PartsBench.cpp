// The named-part work of an aircraft: building the bomber's collision map (beside inserting its
// names into a plain map), one step's eight impulses on a fighter's items and their apply step
// (beside a plain loop adding the same impulses to per-item arrays), and one blast hit.
#include "BenchWorld.h"
#include "aircraft/parts/CollisionMap.h"
#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace
{
using namespace AircraftBench;

constexpr const char* PARTS_BOMBER = "LuaScripts/WorldObjects/Planes/bomber_a.txt";
// The arrays of the plain-loop reference bound this count: the items are 0, 3, 6 and so on, so
// with 28 slots it can rise to 10 (last item 27) before the reference writes past them.
constexpr int IMPULSES = 8;

// Gives null when the created object is not a plane or its flight model does not start, so each
// caller checks before the timed loop. The plane is made in the caller's world, which has to
// outlive the pointer.
CPlane* owned(SWorld& setup, const char* file)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(file, 0, &attr));
  if (!plane || !plane->initTVK())
    return nullptr;
  const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
  plane->getAeroplane()->setInTheFlight(position, angles, speed, rotation, true);
  plane->getAeroplane()->setVulnerable(1.0);
  // One 0.02 s step runs here, outside the timing, so the benchmarks start from a plane that has
  // already been simulated once.
  plane->TVKObjectSimulate(0.02);
  return plane;
}

// The views copy no characters, so they hold only while the plane's collision nodes keep their
// names. A plane without active bounds gives an empty list.
std::vector<std::string_view> convexNames(const CPlane& plane)
{
  std::vector<std::string_view> names;
  const Collision::CAnimatedObject* shape = plane.getActiveCollisionBounds();
  for (int i = 0; shape && i < shape->getInstanceCount(); ++i)
    names.emplace_back(shape->getInstance(i)->getNode()->getName());
  return names;
}

void BM_CollisionMapBomber(benchmark::State& state)
{
  SWorld setup;
  CPlane* plane = owned(setup, PARTS_BOMBER);
  if (!plane)
  {
    state.SkipWithError("the bomber was not made");
    return;
  }
  const int type = TVK::CAeroplane::getPlaneType("bomber_a");
  // The table is looked up by the type as it is, while the build below takes the type less one.
  const SNamedPlanePart* table = findNamedPlaneParts(type);
  // The reports are the process's: what earlier benchmarks left is not this run's.
  TVK::CDebugInfo::clearReports();
  for (auto _ : state)
  {
    CCollisionMap map;
    // The names are gathered anew inside the timing, as in the plain insert, so the difference
    // between the two results comes from building the map.
    buildCollisionMap(table, type - 1, convexNames(*plane), "bomber_a", map);
    benchmark::DoNotOptimize(map);
  }
  if (!TVK::CDebugInfo::getReports().empty())
    state.SkipWithError("the bomber's map was reported");
}

// The reference: the same names inserted into a map of the same kind.
void BM_CollisionMapBomberPlainInsert(benchmark::State& state)
{
  SWorld setup;
  CPlane* plane = owned(setup, PARTS_BOMBER);
  if (!plane)
  {
    state.SkipWithError("the bomber was not made");
    return;
  }
  const SPlanePartValue value;
  for (auto _ : state)
  {
    CCollisionMap map;
    // A name that occurs twice keeps its first entry, since emplace leaves an existing key alone.
    for (std::string_view name : convexNames(*plane))
      map.emplace(std::string(name), value);
    benchmark::DoNotOptimize(map);
  }
}

struct SImpulse
{
  int m_iItem;
  double m_Point[3];
  double m_Impulse[3];
};

std::array<SImpulse, IMPULSES> impulses()
{
  std::array<SImpulse, IMPULSES> out{};
  // For i = 2 this gives item 6, the point (1.0, 1000.2, -0.4) and the impulse (3.0, -2.0, 1.0).
  // The points lie near the 1000 m at which the plane was placed, and no item is hit twice.
  for (int i = 0; i < IMPULSES; ++i)
    out[std::size_t(i)] = {i * 3, {0.5 * i, 1000.0 + 0.1 * i, -0.2 * i}, {1.0 + i, -2.0, 0.5 * i}};
  return out;
}

void BM_ExternalForcesStep(benchmark::State& state)
{
  SWorld setup;
  CPlane* plane = owned(setup, FIGHTER);
  if (!plane)
  {
    state.SkipWithError("the fighter was not made");
    return;
  }
  const auto list = impulses();
  for (auto _ : state)
  {
    // The plane is not stepped between rounds, so only adding the impulses and applying them is
    // timed.
    for (const SImpulse& impulse : list)
      plane->addExternalForce(impulse.m_iItem, impulse.m_Point, impulse.m_Impulse);
    plane->setExternalForcesAndMoments();
  }
}

// The reference: the same impulses added to per-item arrays, read out and cleared per item.
void BM_ExternalForcesPlainArrays(benchmark::State& state)
{
  constexpr int ITEMS = 28;
  struct SArrays
  {
    double x[ITEMS] = {}, y[ITEMS] = {}, z[ITEMS] = {};
  } sums, out;
  const auto list = impulses();
  const double step = 0.02;
  for (auto _ : state)
  {
    for (const SImpulse& impulse : list)
    {
      sums.x[impulse.m_iItem] += impulse.m_Impulse[0];
      sums.y[impulse.m_iItem] += impulse.m_Impulse[1];
      sums.z[impulse.m_iItem] += impulse.m_Impulse[2];
    }
    for (int i = 0; i < ITEMS; ++i)
    {
      // Dividing an impulse by the step gives a mean force: item 0 receives 1.0 along x, and 1.0 /
      // 0.02 = 50.
      out.x[i] = sums.x[i] / step;
      out.y[i] = sums.y[i] / step;
      out.z[i] = sums.z[i] / step;
      // Without the clearing the sums would grow from round to round instead of repeating the same
      // work.
      sums.x[i] = sums.y[i] = sums.z[i] = 0.0;
    }
    // Nothing else reads the results, so these two calls keep the compiler from dropping the
    // stores.
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}

void BM_BlastHit(benchmark::State& state)
{
  SWorld setup;
  CPlane* plane = owned(setup, FIGHTER);
  const Collision::CConvexInstance* convex = nullptr;
  const Collision::CAnimatedObject* shape = plane ? plane->getActiveCollisionBounds() : nullptr;
  // The search does not stop at a match, so the last instance of that name is used. Without a
  // plane or a shape the loop does not run, and the single null check below covers those cases
  // too.
  for (int i = 0; shape && i < shape->getInstanceCount(); ++i)
    if (shape->getInstance(i)->getNode()->getName() == "Ailer_L_0")
      convex = shape->getInstance(i);
  if (!convex)
  {
    state.SkipWithError("the fighter's aileron was not found");
    return;
  }
  // Weak enough that the aileron lasts the run.
  TVK::ArmorParameters blast[TVK::CBullet::ARMOR_PARAMETERS] = {{0.001f, 1.0f, 0.0f, 10.0f}};
  // Only the first element is given values; the rest of the array is zeroed.
  TVK::ArmorParameters fragments[TVK::CBullet::ARMOR_PARAMETERS] = {{0.0001f, 1.0f, 0.0f, 50.0f}};
  SExplosionInfo explosion;
  explosion.m_fRadius = 10.0f;
  explosion.m_fShrapnelQuantity = 20.0f;
  // The explosion holds bare pointers to the two local arrays, so they must stay in scope for the
  // whole loop.
  explosion.m_pBlastArmor = blast;
  explosion.m_pShrapnelArmor = fragments;
  explosion.m_fTNTEquivalent = 1.0f;
  // The centre is 2 m straight above the hit point, well inside the 10 m radius, and the normal
  // points up towards it.
  const double centre[3] = {0.0, 1002.0, -4.0}, point[3] = {0.0, 1000.0, -4.0};
  const float normal[3] = {0.0f, 1.0f, 0.0f};
  for (auto _ : state)
    plane->applyExplosion(&explosion, centre, 0x4001, convex, point, normal);
}
} // namespace

// A benchmark and its reference share a time unit, so their rows can be compared directly.
BENCHMARK(BM_CollisionMapBomber)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollisionMapBomberPlainInsert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExternalForcesStep)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ExternalForcesPlainArrays)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_BlastHit)->Unit(benchmark::kNanosecond);
