// A network image's step (preparation and intake of a twin with 200 received arguments) beside a
// plain look-up of the same 200 ids in the argument map; channel 31's send and receive beside a
// copy of its 13 bytes.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "interfaces/net/NetObjectController.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetPacketDepot.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
using namespace AircraftBench;

constexpr const char* NETWORK_TWIN = "LuaScripts/WorldObjects/Planes/twin_a.txt";
constexpr int ARGUMENTS = 200;

// Sends nowhere: the packet is built and handed over as on a connected peer.
class CNullSender : public INetPacketSender
{
public:
  // Reports success without looking at the arguments, so the sending side gets the same answer as
  // from a queue that took the packet.
  bool queuePacket(const SNetPacketHeader&, const std::uint8_t*, std::size_t, std::uint16_t, int) override { return true; }
  bool queueDelete(std::uint32_t) override { return true; }
};

struct SNetSetup
{
  CNullSender sender;
  CNetObjectController controller{&sender};
  // The packet depot is global, so the controller is registered only for this object's lifetime.
  // The destructor body runs before the members are destroyed, so the depot forgets the controller
  // while it still exists.
  SNetSetup() { CGNetPacketDepot::sm_p->init(nullptr, &controller); }
  ~SNetSetup() { CGNetPacketDepot::sm_p->forget(&controller); }
};

// Null passes through to the caller, which must check it before use.
CPlane* image(SWorld& setup, const char* file)
{
  CPlane* plane = networkImage(setup, file);
  if (plane)
    plane->setPosition(0.0, 1000.0, 0.0);
  return plane;
}

// Ids of the kinds an owner replicates: damage, gear, latched, canopy and effect arguments.
std::vector<std::int32_t> argumentIds()
{
  std::vector<std::int32_t> ids;
  // The four id ranges do not overlap and no id repeats within one, so the map ends with exactly
  // 200 entries. In the first range i = 0 gives 10200 and i = 80 comes back to the same ten but
  // gives 10202, because i % 3 has moved on.
  for (int i = 0; ids.size() < ARGUMENTS; ++i)
    ids.push_back(i % 4 == 0 ? 10200 + 10 * (i / 4 % 20) + i % 3
                  : i % 4 == 1 ? 13100 + i
                  : i % 4 == 2 ? 22001 + 10 * (i / 4)
                               : 45000 + 7 * i);
  return ids;
}

void fill(CPhysicsBody::CCommandMap& map, const std::vector<std::int32_t>& ids)
{
  for (std::size_t i = 0; i < ids.size(); ++i)
  {
    SAnimationVal& arg = map.findOrInsert(ids[i]);
    arg.m_iId = ids[i];
    arg.setValue(float(i % 10) / 10.0f);
  }
}

void BM_ImageStep(benchmark::State& state)
{
  SWorld setup;
  CPlane* plane = image(setup, NETWORK_TWIN);
  if (!plane)
  {
    state.SkipWithError("no image");
    return;
  }
  plane->setCommandI(NET_CMD_WEAPON_MODES, 1, 2);
  plane->setCommandI(NET_CMD_ENGINES, 0xC0, 2);
  plane->setCommandI(NET_CMD_STATE, 0x301, 2);
  for (int i = 0; i < 2; ++i)
    plane->setCommand(NET_CMD_RPM + i, 2200.0f, 2);
  plane->preProcessNetworkData(0.02f);
  plane->setNetworkActive(true);
  CPhysicsBody::CCommandMap map;
  fill(map, argumentIds());
  // The map is filled once outside the timing and the loop writes nothing new into it, so passes
  // after the first repeat the same 200 values.
  for (auto _ : state)
  {
    plane->preProcessNetworkData(0.02f);
    plane->receiveNetArguments(map);
    benchmark::DoNotOptimize(map.size());
  }
}
BENCHMARK(BM_ImageStep)->Unit(benchmark::kNanosecond);

void BM_ArgumentLookup(benchmark::State& state)
{
  CPhysicsBody::CCommandMap map;
  const std::vector<std::int32_t> ids = argumentIds();
  fill(map, ids);
  for (auto _ : state)
  {
    float sum = 0.0f;
    // Every id was inserted by fill, so each search is a hit; the sum keeps the reads from being
    // optimized away.
    for (std::int32_t id : ids)
      if (const int at = map.find(id); at >= 0)
        sum += map.valueAt(at).getValue();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ArgumentLookup)->Unit(benchmark::kNanosecond);

void BM_ShotCountersSend(benchmark::State& state)
{
  // Declared before the world so that it is destroyed after it: the aircraft never outlives the
  // registered controller.
  SNetSetup net;
  SWorld setup;
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(FIGHTER, 0, &attr));
  if (!plane || !plane->initTVK())
  {
    state.SkipWithError("no aircraft");
    return;
  }
  bool firing[CPlane::MAX_GUNS] = {};
  for (auto _ : state)
  {
    // The first gun alternates from step to step, starting with firing, so every pass has a change
    // to count and send.
    firing[0] = !firing[0];
    plane->countShots(firing, 0.02);
    plane->sendShotCounters();
  }
}
BENCHMARK(BM_ShotCountersSend)->Unit(benchmark::kNanosecond);

void BM_ShotCountersReceive(benchmark::State& state)
{
  SWorld setup;
  CPlane* plane = image(setup, FIGHTER);
  if (!plane)
  {
    state.SkipWithError("no image");
    return;
  }
  // The bundled fighter's weapon mode 0 fits six guns: seven bytes a packet.
  plane->setCommandI(NET_CMD_WEAPON_MODES, 1, 2);
  plane->preProcessNetworkData(0.02f);
  std::uint8_t bytes[7] = {};
  for (auto _ : state)
  {
    // Byte 0 is the burst's counter and byte 3 the third gun's. Both move together, so each packet
    // differs from the last, and the wrap from 255 to 0 keeps odd and even alternating.
    ++bytes[0];
    ++bytes[3];
    CNetPacket packet(SNetPacketHeader{}, bytes, sizeof(bytes));
    benchmark::DoNotOptimize(plane->receiveShotCounters(&packet));
  }
}
BENCHMARK(BM_ShotCountersReceive)->Unit(benchmark::kNanosecond);

void BM_Copy13Bytes(benchmark::State& state)
{
  std::uint8_t from[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  std::uint8_t to[13];
  for (auto _ : state)
  {
    // Makes the compiler treat the source as unknown, so the copy cannot be folded into constants
    // or moved out of the loop.
    benchmark::DoNotOptimize(from);
    std::memcpy(to, from, sizeof(to));
    benchmark::DoNotOptimize(to);
  }
}
BENCHMARK(BM_Copy13Bytes)->Unit(benchmark::kNanosecond);
} // namespace
