#pragma once
// The mission's cloud layer drifting with the wind: every node sets the sky's offset from the
// wind at the cloud height and the mission time, so nothing is sent.
#include "objects/PhysicsBody.h"

#include <cstdint>

namespace SimulationSystem
{
class CCloudSky : public CPhysicsBody
{
public:
  static constexpr std::uint16_t IMAGE_ATTRS = 128;

  CCloudSky(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void initNetChannels() override {}
  void simulate(float step) override;
  void getWorldState(SWorldState& state) override;
  void processNetPosition(SWorldState& state) override;
  void receiveNetArguments(CCommandMap&) override {}
  void writePositionPacket(SWorldState&) override {}

  const float* getWind() const { return m_Wind; }
  const double* getSkyOffset() const { return m_Offset; }

private:
  void updateSkyOffset();

  float m_Wind[3] = {};
  double m_Offset[3] = {};
};
} // namespace SimulationSystem
