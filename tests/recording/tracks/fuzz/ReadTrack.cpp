#include "fuzz/ReadTrack.h"

#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "recording/tracks/RecorderFactory.h"
#include "recording/tracks/TrackWorld.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace
{
using namespace SimulationSystem;

constexpr int MAX_TICKS = 4096;

// A world that makes a plain body for every replay object it is asked for.
class CReplayWorld : public ITrackWorld
{
public:
  const CQuickVector<CPhysicsBody*>& getBodies() override { return m_NoBodies; }
  CGameObject* getObject(std::int32_t gid) override
  {
    auto found = m_Objects.find(gid);
    return found == m_Objects.end() ? nullptr : found->second.get();
  }
  CGameObject* createObject(const char*, std::int32_t, const SObjectAttr*) override
  {
    const std::int32_t gid = ++m_iLastGid;
    return (m_Objects[gid] = std::make_unique<CPhysicsBody>(gid, 0, nullptr, GOT_TRASH)).get();
  }
  bool removeObject(CGameObject* object) override { return m_Objects.erase(object->getId()) != 0; }
  CGameMission* getMission() const override { return nullptr; }
  CBatchFactory* getBatchFactory() const override { return nullptr; }
  SBatchObject* allocateBatchObject(CBatchHandler*) override { return nullptr; }
  CGameObjectFactory* getFactory() const override { return nullptr; }
  MissionManagerSpace::MissionManager* getMissionManager() const override { return nullptr; }
  bool isTurretCameraCurrent() const override { return false; }
  bool isFlightDataExportAllowed() const override { return false; }
  STrackView getTrackView() const override { return {}; }

private:
  CQuickVector<CPhysicsBody*> m_NoBodies;
  std::map<std::int32_t, std::unique_ptr<CPhysicsBody>> m_Objects;
  std::int32_t m_iLastGid = 0x1000;
};

template <class Factory>
int play(const std::string& path)
{
  CReplayWorld world;
  Factory factory(&world);
  if (!factory.open(path.c_str(), true))
    return -1;
  int ticks = 0;
  while (ticks < MAX_TICKS && factory.tick())
    ++ticks;
  // A rewind and the first tick again, as a seek back does.
  factory.rewind();
  factory.tick();
  factory.close();
  return ticks;
}
} // namespace

int playTrackBytes(const std::uint8_t* data, std::size_t size)
{
  const std::string path = "/tmp/kalvex_track_fuzz_" + std::to_string(getpid()) + ".trk";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return -1;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  play<CRecorderFactoryCameras>(path);
  const int ticks = play<CRecorderFactorySim>(path);
  std::remove(path.c_str());
  return ticks;
}
