#pragma once
// A store an aircraft carries in place of bombs that stands for paratroopers. It never leaves its
// carrier: asked to release, it starts jumping instead and hands one figure every "JumpDelay"
// seconds to the ejection place attached to it. The load's health limits how many can still jump,
// and violent accelerations of the carrier hurt it. The count travels as command 20018.
#include "effects/ordnance/AttachedObject.h"
#include "objects/DamageObject.h"

#include <cstdint>
#include <string>

namespace SimulationSystem
{
class CEjectionPlace;

class CParatroopersCreator : public CAttachedObject, public CDamageCommObj
{
public:
  static constexpr std::int32_t REMAINING_COMMAND = 20018;
  static constexpr std::uint16_t REMAINING_FLAGS = 2;
  static constexpr std::int32_t CREW_PLACE_PERIOD = 64;
  static constexpr std::int32_t SETTLE_UPDATES = 100;
  static constexpr int TICKS_PER_SECOND = 50;
  static constexpr const char* DEFAULT_PARATROOPER =
    "LuaScripts/WorldObjects/Ballistics/Paratroopers/BotPilot_Varnak.txt";

  CParatroopersCreator(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  void initNetState(SWorldState& state) override;
  void receiveNetArguments(CCommandMap& arguments) override;
  CDamage* getDamage() override { return this; }

  std::int32_t getOrdnanceCount() const override { return m_iRemaining; }
  // Never leaves the carrier; starts jumping when the carrier is fast and high enough.
  bool detachFromCarrier() override;
  bool isUnloading() const override;

  std::int32_t getTotal() const { return m_iTotal; }
  std::int32_t getRemaining() const { return m_iRemaining; }
  std::int32_t getJumped() const { return m_iJumped; }
  bool isJumping() const { return m_bJumping; }
  std::int32_t getJumpDelay() const { return m_iJumpDelay; }
  float getHealth() const { return m_fHealth; }

private:
  void checkAcceleration(float dt);
  void countAvailable();
  void jump();
  float quantityValue() const;

  std::int32_t m_iTotal = 10;
  std::int32_t m_iRemaining = 10;
  std::int32_t m_iJumped = 0;
  bool m_bJumping = false;
  std::int32_t m_iJumpTimer = 100;
  std::int32_t m_iJumpDelay = 100;
  float m_fMass = 100.0f;
  float m_fMinDropSpeed = 50.0f;
  float m_fMinDropAltitude = 100.0f;
  float m_EscapePos[3] = {};
  std::string m_sParatrooper;
  std::int32_t m_iQuantityArg = 100;
  Vec3f m_PreviousVelocity{};
  float m_fAccelerationSafe = 385.0f;
  float m_fAccelerationDeadly = 830.0f;
  CEjectionPlace* m_pPlace = nullptr;
};
} // namespace SimulationSystem
