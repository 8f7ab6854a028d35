#pragma once
// A crew place of its own on a vehicle (a gunner's or crew member's seat that is not the driver's):
// it opens its hatch when its figure asks to get out, leans the figure with the seat's
// accelerations and shake, passes on the vehicle's crew switches and breathing air, forces its crew
// out when turned over, and kills its crew on the world's word.
#include "crew/CrewEjector.h"
#include "objects/Controlled.h"

#include <cstdint>
#include <memory>

namespace SimulationSystem
{
struct SMoveDeviator;

class CEjectionPlace : public CControlled, public CCrewEjector
{
public:
  static constexpr std::int32_t BC_EJECT = 285;
  static constexpr std::uint8_t EJECT_PRESSES = 0x38;
  // The share of the way to open the hatch moves each step while eject is held.
  static constexpr float HATCH_RATE = 0.25f;
  static constexpr std::int32_t CMD_CREW_SWITCHES = 2000;
  static constexpr std::int32_t CMD_PARENT_STATE = 20012;
  static constexpr std::int32_t MSG_KILL_CREW = 5001;

  CEjectionPlace(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CEjectionPlace() override;

  using CControlled::update;
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void setParent(CPhysicsBody* parent) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void preProcessNetworkData(float step) override;
  void receiveNetArguments(CCommandMap& arguments) override;
  void receiveObjectMessage(std::int32_t sender, const SObjectMessage& message) override;

  // Breathing air: the vehicle's, with this place's share of the guns' gas.
  float getPoisoningLevel() override;
  float getPoisoningRate() override { return m_GasFactors[0]; }
  float getRecoveryRate() override { return getVentilation() * m_GasFactors[1]; }
  float getVentilation() override;
  int addGunGas(void* source, float amount) override;

  // The figure's lean from the seat's accelerations and shake, −1..1.
  void updateLean(float dt);
  float getAlongLean() const { return m_fAlong; }
  float getSideLean() const { return m_fSide; }
  bool isEjectLatched() const { return m_EjectLatch != 0; }
  const float* getGasFactors() const { return m_GasFactors; }
  std::int32_t getAlongArg() const { return m_iAlongArg; }
  std::int32_t getSideArg() const { return m_iSideArg; }
  const SMoveDeviator* getMoveDeviator() const { return m_pDeviator.get(); }

private:
  void updateEject();
  void copyParentCommand(std::int32_t id);
  COxygenProvider* rootProvider();

  std::uint8_t m_EjectLatch = 0;
  float m_GasFactors[2] = {0.05f, 0.05f};
  float m_fAlong = 0.0f;
  float m_fSide = 0.0f;
  std::int32_t m_iAlongArg = -1;
  std::int32_t m_iSideArg = -1;
  std::unique_ptr<SMoveDeviator> m_pDeviator;
  float m_fDirK = 0.3f;
  float m_fDirSmooth = 0.15f;
  float m_fSideK = 0.3f;
  float m_fSideSmooth = 0.15f;
  float m_fPrioritySpeed = 1.0f;
  Vec3f m_PreviousVelocity{};
  std::int32_t m_iLeanUpdates = 0;
};
} // namespace SimulationSystem
