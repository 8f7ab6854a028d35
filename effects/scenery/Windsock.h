#pragma once
// The airfield windsock: a static body whose four animation values follow the wind at the top of
// its pole. Owner and replicas compute them alike from the same wind; nothing is sent.
#include "objects/StaticBody.h"

#include <cstdint>

namespace SimulationSystem
{
class CWindsock : public CStaticBody
{
public:
  static constexpr std::uint16_t IMAGE_ATTRS = 9;

  CWindsock(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void preProcessNetworkData(float step) override;
  void receiveNetArguments(CCommandMap& arguments) override;

  const double* getWind() const { return m_Wind; }
  float getFlutterPhase() const { return m_fFlutter; }
  float getSockHeading() const { return m_fHeading; }
  float getRotationValue() const { return m_fRotation; }
  float getRollValue() const { return m_fRoll; }
  float getElevation() const { return m_fElevation; }
  float getPodHeight() const { return m_fPodHeight; }

private:
  void updateSock(float dt);
  void sampleWind();
  void turnHeading(float dt, float speed);
  void fillArguments(float (&values)[4]) const;

  double m_Wind[3] = {};
  std::int16_t m_Args[4] = {0, 2, 4, 5};
  float m_fPodHeight = 15.0f;
  float m_fFlutter = 0.0f;
  float m_fHeading = 0.0f;
  float m_fHeadingError = 0.0f;
  float m_fRotation = 0.0f;
  float m_HeadingPhases[2] = {};
  float m_RollPhases[2] = {};
  float m_ElevationPhases[2] = {};
  float m_fRoll = 0.0f;
  float m_fElevation = 0.0f;
};
} // namespace SimulationSystem
