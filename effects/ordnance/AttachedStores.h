#pragma once
// Every store class an aircraft hangs on its holders.
#include "effects/ordnance/AttachedObject.h"
#include "effects/ordnance/Ballistics.h"
#include "effects/ordnance/ClusterBallistics.h"
#include "effects/ordnance/DropFuelTank.h"
#include "effects/ordnance/Rocket.h"
#include "effects/ordnance/SolidAttachedObject.h"
#include "objects/ParachuteHook.h"

#include <cstdint>

namespace SimulationSystem
{
// A supply container: released fast and high enough it falls as a solid store, opens its parachute
// a while after it has passed its arming speed, drifts down under the canopy in the wind, and leaves
// some time after landing or at the end of its life.
class CParachutedContainer : public CSolidAttachedObject, public CParachuteHook
{
public:
  static constexpr float LANDED_SPEED = 1.0f;
  static constexpr std::uint16_t HIDE_FLAGS = 0x80;

  CParachutedContainer(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void receiveNetArguments(CCommandMap& arguments) override;
  float getAttachLocksValue() const override;
  bool canRelease() const override;
  bool aim(TVK::CVector3D& result, TVK::CVector3D first, TVK::CVector3D second, const TVK::CEarth_Terrain* terrain,
           double& time, double value) override;
  Vec3d getHookPoint() const override;

  std::int32_t getDeployTick() const { return m_iDeployTick; }
  std::int32_t getParachuteDelay() const { return m_iParachuteDelay; }
  std::int32_t getLifeEnd() const { return m_iLifeEnd; }
  std::int32_t getLandedEnd() const { return m_iLandedEnd; }
  bool isDeployed() const { return m_bDeployed; }
  float getTimeOpen() const { return m_fTimeOpen; }
  float getMinDropSpeed() const { return m_fMinDropSpeed; }
  float getMinDropAltitude() const { return m_fMinDropAltitude; }

protected:
  void windStep(float step) override;

private:
  void openParachute();
  void stepOpen(float dt, float speed);

  std::int32_t m_iDeployTick = -1;
  std::int32_t m_iParachuteDelay = 100;
  std::int32_t m_iLifeEnd = -1;
  std::int32_t m_iLifeDelay = 30000;
  std::int32_t m_iLandedEnd = -1;
  std::int32_t m_iLandedDelay = 3000;
  std::int32_t m_iHideArg = 0;
  bool m_bDeployed = false;
  float m_fTimeOpen = 0.0f;
  float m_fMinParachuteSpeed = 20.0f;
  float m_fMinDropSpeed = 20.0f;
  float m_fMinDropAltitude = 5.0f;
};
} // namespace SimulationSystem
