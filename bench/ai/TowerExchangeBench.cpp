// The tower exchange's step of 64 AI aircraft, half taxiing out on the field's route and half on
// the way home inside 10 km of it, beside a plain loop over the same records doing the same timer
// countdown, skip test and distance checks. The counter "per_aircraft" is the time of one
// aircraft's step.
#include "RegisteredClasses.h"
#include "ai/aircraft/pilot/PlaneController.h"
#include "aircraft/object/Plane.h"
#include "crew/bot/Bot.h"
#include "mission/Airfield.h"
#include "objects/CommandMonitor.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace
{
using namespace SimulationSystem;

constexpr const char* FIELD = "LuaScripts/WorldObjects/Airfields/field.txt";
constexpr const char* TOWER_FIGHTER = "LuaScripts/WorldObjects/Planes/fighter_a.txt";
constexpr const char* TOWER_CONTROLLER = "LuaScripts/WorldObjects/Controllers/PlaneInputController.txt";
constexpr int AIRCRAFT = 64;
constexpr float STEP = 0.02f;
constexpr int WARM_UP_STEPS = 100;

void sendToSelf(CPlaneController& controller, std::int32_t code, std::int32_t param1,
                std::vector<std::uint8_t> data = {})
{
  CControlled* pilot = controller.getControlledBody()->getCrewBody();
  SObjectMessage message;
  message.m_iCode = code;
  message.m_iParam1 = param1;
  message.m_pData = data.empty() ? nullptr : data.data();
  message.m_iSize = std::int32_t(data.size());
  pilot->receiveObjectMessage(pilot->getId(), message);
}

// The server's world on the bundled data; its frames run on the bench's thread, where the pilots
// look the field up among the world's bodies.
class CFieldWorld : public TestSupport::TLoadedWorld<CSimulationThread>
{
public:
  CFieldWorld() : TLoadedWorld(nullptr, false, true)
  {
    std::filesystem::current_path(KALVEX_DATA_DIR);
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    m_bReady = loadEmptyMission();
  }
  ~CFieldWorld()
  {
    unloadMission();
    CGameObjectFactory::setClassTable(nullptr);
  }
  const CBodyList& getBodies() override { return getRootBodies(); }
  bool m_bReady = false;
};

// The field at the origin with its runway along +x from x = 0; the first half of the aircraft
// stand at the route's start, the others 6 km west, each ordered to land there.
struct SFieldTraffic
{
  CFieldWorld world;
  std::vector<CPlaneController*> controllers;

  SFieldTraffic()
  {
    if (!world.m_bReady)
      return;
    SObjectAttr attr;
    attr.m_CountryID = 101;
    auto* field = dynamic_cast<CAirfield*>(world.createObject(FIELD, 0, &attr));
    if (!field)
      return;
    field->setPosition(0.0, 0.0, 0.0);
    field->getRunway().setChart({{-600, 0, 0, 1}, {-300, 0, 0, 1}, {0, 0, 0, 2}, {1000, 0, 0, 2}});
    field->getRunway().setPlacement(field->getPlacementMatrix());
    for (int i = 0; i < AIRCRAFT; ++i)
      if (CPlaneController* controller = pilot(i < AIRCRAFT / 2 ? -700.0 : -6000.0, 40.0 * (i % 32)))
        controllers.push_back(controller);
    // The world's body list takes the new objects with a frame.
    for (int k = 0; k < 5; ++k)
      world.simulateFrame(STEP);
    for (int i = 0; i < int(controllers.size()); ++i)
      if (i < AIRCRAFT / 2)
        sendToSelf(*controllers[i], STowerExchange::PM_START_DEPARTURE, 0);
      else
        sendToSelf(*controllers[i], STowerExchange::PM_LAND, 1, landingOrder());
    // World frames, so that each aircraft's step count passes its skip phase.
    for (int k = 0; k < WARM_UP_STEPS; ++k)
      world.simulateFrame(STEP);
  }

  // Every aircraft where the bench means it to be: cleared to taxi, or cleared to approach.
  bool ready() const
  {
    if (controllers.size() != std::size_t(AIRCRAFT))
      return false;
    for (std::size_t i = 0; i < controllers.size(); ++i)
    {
      const STowerExchange& tower = controllers[i]->getTowerExchange();
      const bool departing = tower.m_bDeparture && tower.m_bTaxiing && (tower.m_uFlags & STowerExchange::TF_TAXI_CLEARED);
      const bool arriving = tower.m_bArrival && (tower.m_uFlags & STowerExchange::TF_APPROACH);
      if (i < AIRCRAFT / 2 ? !departing : !arriving)
        return false;
    }
    return true;
  }

  // A fighter standing hot at (x, z) with an AI pilot's controller bound and active.
  CPlaneController* pilot(double x, double z)
  {
    SObjectAttr attr;
    attr.m_CountryID = 101;
    auto* plane = dynamic_cast<CPlane*>(world.createObject(TOWER_FIGHTER, 0, &attr));
    auto* crew = plane ? dynamic_cast<CBot*>(plane->getCrewMember()) : nullptr;
    auto* controller = dynamic_cast<CPlaneController*>(world.createObject(TOWER_CONTROLLER, 0, &attr));
    if (!crew || !controller || !plane->initTVK())
      return nullptr;
    crew->addController(controller);
    controller->setControlledBody(crew);
    controller->setControlActive(true);
    plane->setStartMode(1);
    plane->setPosition(x, 0.0, z);
    return controller;
  }

  static std::vector<std::uint8_t> landingOrder()
  {
    std::vector<std::uint8_t> data(STowerExchange::LAND_DATA_SIZE, 0);
    const double destination[3] = {0.0, 0.0, 0.0};
    std::memcpy(data.data(), destination, sizeof(destination));
    return data;
  }
};

SFieldTraffic& fieldTraffic()
{
  static SFieldTraffic traffic;
  return traffic;
}

void perAircraft(benchmark::State& state)
{
  state.counters["per_aircraft"] =
    benchmark::Counter(AIRCRAFT, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TowerExchangeStep(benchmark::State& state)
{
  SFieldTraffic& traffic = fieldTraffic();
  if (!traffic.ready())
    return state.SkipWithError("the aircraft are not taxiing out and approaching");
  for (auto _ : state)
    for (CPlaneController* controller : traffic.controllers)
      controller->controlStep(STEP);
  perAircraft(state);
}
BENCHMARK(BM_TowerExchangeStep);

// The reference: the records' timers, skip phase, and the distances to the taxi target and the
// field, over plain copies of them.
struct SPlainRecord
{
  float m_Timers[4];
  std::uint32_t m_uCount, m_uGid, m_uFlags;
  bool m_bDeparture;
  double m_Position[3];
  float m_Target[3];
  double m_Field[3];
};

void BM_PlainRecords(benchmark::State& state)
{
  SFieldTraffic& traffic = fieldTraffic();
  if (!traffic.ready())
    return state.SkipWithError("the aircraft are not taxiing out and approaching");
  std::vector<SPlainRecord> records;
  for (CPlaneController* controller : traffic.controllers)
  {
    const STowerExchange& tower = controller->getTowerExchange();
    const Vec3d at = tower.m_pAircraft->getWorldPosition();
    SPlainRecord record{};
    std::memcpy(record.m_Timers, tower.m_Timers, sizeof(record.m_Timers));
    record.m_uCount = std::uint32_t(tower.m_pAircraft->getUpdateCount());
    record.m_uGid = std::uint32_t(tower.m_pAircraft->getId());
    record.m_bDeparture = tower.m_bDeparture;
    record.m_Position[0] = at.x, record.m_Position[1] = at.y, record.m_Position[2] = at.z;
    record.m_Target[0] = tower.m_TaxiTarget.x, record.m_Target[1] = tower.m_TaxiTarget.y;
    record.m_Target[2] = tower.m_TaxiTarget.z;
    records.push_back(record);
  }
  for (auto _ : state)
    for (SPlainRecord& r : records)
    {
      for (float& timer : r.m_Timers)
        if (timer > 0.0f)
          timer -= STEP;
      if ((r.m_uCount + r.m_uGid) % 50 == 0)
        continue;
      const double* to = r.m_Field;
      const double target[3] = {r.m_Target[0], r.m_Target[1], r.m_Target[2]};
      if (r.m_bDeparture)
        to = target;
      const double dx = r.m_Position[0] - to[0], dy = r.m_Position[1] - to[1], dz = r.m_Position[2] - to[2];
      const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (distance < (r.m_bDeparture ? 10.0 : 10000.0))
        r.m_uFlags |= r.m_bDeparture ? 0x400u : 0x80u;
      benchmark::DoNotOptimize(r);
    }
  perAircraft(state);
}
BENCHMARK(BM_PlainRecords);
} // namespace
