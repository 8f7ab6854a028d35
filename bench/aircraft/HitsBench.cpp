// A bullet on a fighter's part: the whole hit (part lookup, the round's record from the catalogue,
// the part's armour, the push and the item's damage) beside a direct call of the flight model's
// item hit with the same record, the parts' protection look-up, and the on-board systems' stages
// on a part that passes through every one of them.
#include "BenchWorld.h"
#include "bench/support/CountedAllocations.h"
#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/HitRecords.h"
#include "interfaces/flightmodel/Item.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace AircraftBench;

constexpr const char* HITS_BULLET = "LuaScripts/WorldObjects/Ballistics/Bullet_13mm.txt";
constexpr int AILERON_ITEM = 10;

struct SHitSetup
{
  SWorld setup;
  CPlane* plane = nullptr;
  const Collision::CConvex* convex = nullptr;

  SHitSetup()
  {
    SObjectAttr attr;
    attr.m_CountryID = 101;
    plane = dynamic_cast<CPlane*>(setup.world.createObject(FIGHTER, 0, &attr));
    if (!plane || !plane->initTVK())
      return;
    const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
    plane->getAeroplane()->setInTheFlight(position, angles, speed, rotation, true);
    plane->getAeroplane()->setVulnerable(1.0);
    plane->TVKObjectSimulate(0.02);
    const Collision::CAnimatedObject* shape = plane->getActiveCollisionBounds();
    for (int i = 0; shape && i < shape->getInstanceCount(); ++i)
      if (shape->getInstance(i)->getNode()->getName() == "Ailer_L_0")
        convex = shape->getInstance(i)->getNode();
  }
  TVK::CItem* item() const { return plane->getAeroplane()->getPointersToItems()[AILERON_ITEM]; }
};

void BM_BeamHitFighter(benchmark::State& state)
{
  SHitSetup hit;
  if (!hit.convex)
  {
    state.SkipWithError("the fighter's aileron was not found");
    return;
  }
  const double point[3] = {0.0, 1000.0, -4.0};
  const float normal[3] = {0.0f, 1.0f, 0.0f}, velocity[3] = {0.0f, -1000.0f, 0.0f};
  TVK::CItem* item = hit.item();
  for (auto _ : state)
  {
    // The aileron stays whole, so every round meets the same item.
    item->getDamageModel().setLife(1.0);
    hit.plane->processHit(0x4001, HITS_BULLET, hit.convex, point, normal, velocity, 7);
  }
}

// The reference: the flight model's item hit with the record the whole hit builds.
void BM_ItemDirectHitFighter(benchmark::State& state)
{
  SHitSetup hit;
  CFGREADER* config = hit.setup.world.getObjectConfig(HITS_BULLET);
  if (!hit.convex || !config)
  {
    state.SkipWithError("the fighter's aileron or the round was not found");
    return;
  }
  TVK::ArmorParameters records[TVK::CBullet::ARMOR_PARAMETERS] = {};
  TVK::CBullet::readArmorParameters(config, true, 0, records, true);
  TVK::SDirectHitToArmored record;
  record.m_iArgument = 7;
  record.m_iAttacker = 0x4001;
  record.m_bArmored = false;
  record.m_dCalibre = 13.0;
  record.m_RelativeVelocity[1] = -1000.0;
  record.m_dDamage = TVK::CBullet::getDamageBySpeed(records, 1000.0f, 0.0f);
  record.m_dArmoredDamage = record.m_dDamage;
  TVK::CItem* item = hit.item();
  for (auto _ : state)
  {
    item->getDamageModel().setLife(1.0);
    item->directHit(0, record);
  }
}

// A bullet's record on a wing part with guns behind it: every stage looks at it and none ends the
// hit (the guns' chance is drawn and stays below their destruction).
void BM_HitSystemsEveryStage(benchmark::State& state)
{
  SHitSetup hit;
  if (!hit.plane)
  {
    state.SkipWithError("the fighter was not made");
    return;
  }
  TVK::SDirectHitToArmored record;
  record.m_iAttacker = 0x4001;
  record.m_bArmored = true;
  record.m_dCalibre = 13.0;
  record.m_dDamage = record.m_dArmoredDamage = 60.0;
  TVK::SUnitPart part;
  part.m_ConvexName.setName("WingL_Mid_0");
  part.m_iItem = AILERON_ITEM;
  // The tables are built at the first hit.
  hit.plane->hitSystems(0x4001, part, &record, nullptr);
  const std::int64_t before = BenchSupport::allocationCount();
  for (auto _ : state)
    benchmark::DoNotOptimize(hit.plane->hitSystems(0x4001, part, &record, nullptr));
  state.counters["allocations"] = double(BenchSupport::allocationCount() - before);
}

void BM_PlanePartProtection(benchmark::State& state)
{
  SHitSetup hit;
  if (!hit.plane)
  {
    state.SkipWithError("the fighter was not made");
    return;
  }
  const double direction[3] = {1.0, 0.2, 0.1};
  for (auto _ : state)
    benchmark::DoNotOptimize(hit.plane->getPlanePartProtection("Fuse_Ctl_1", direction));
}
} // namespace

BENCHMARK(BM_BeamHitFighter)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ItemDirectHitFighter)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PlanePartProtection)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_HitSystemsEveryStage)->Unit(benchmark::kNanosecond);
