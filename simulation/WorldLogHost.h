#pragma once
// The simulation thread's side of the mission log: its game mission, world objects and
// out-queue as the log asks for them.
#include "recording/MissionLogHost.h"

namespace SimulationSystem
{
class CSimulationThread;

class CWorldLogHost : public IMissionLogHost
{
public:
  explicit CWorldLogHost(CSimulationThread* world) : m_pWorld(world) {}

  bool hasGameMission() const override;
  bool getMissionStamp(SMissionStamp& stamp) const override;
  bool findObject(std::int32_t id, SLogObjectState& state) const override;
  void describeObject(std::int32_t id, std::int32_t partKey, std::int16_t subKey,
                      SLogObjectNames& names) const override;
  std::int32_t getCountryCoalition(std::int32_t country) const override;
  std::int32_t getMissionType() const override;
  void postOutMessage(const SStructMessage& message) override;

private:
  CSimulationThread* m_pWorld;
};
} // namespace SimulationSystem
