#pragma once
// Rockets: projectile objects with a motor and its sound; the shaped-charge rocket sends a hit item
// on along its path instead of an explosion.
#include "effects/ordnance/Ballistics.h"

#include <string>

namespace SimulationSystem
{
class CRocket : public CBallistics
{
public:
  // The motor's sound variables.
  static constexpr std::int32_t MOTOR_SOUND_COMMAND = 5040;
  static constexpr std::int32_t MOTOR_SOUND_COMMAND_2 = 5262;
  static constexpr std::int32_t LAUNCH_SOUND_COMMAND = 5236;
  static constexpr float SOUND_BURNING = 0.8f;
  static constexpr float SOUND_IDLE = 0.5f;
  static constexpr float GLOW_SOUND_THRESHOLD = 0.1f;

  CRocket(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  void initSound() override;
  void prepareSoundArguments(float step) override;

private:
  // Kept out of line: the test each step makes stays a leaf without a frame.
  void setMotorSound(float value);

  // The motor's sound value last set.
  float m_fMotorSound = SOUND_IDLE;
};

class CCumulativeRocket : public CRocket
{
public:
  // −1 keeps the rocket's own speed.
  static constexpr std::int32_t KEEP_SPEED = -1;

  CCumulativeRocket(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  // Launches the hit item one step behind the impact and removes the rocket; always true.
  bool spawnHitEffect(std::int32_t type, const SStoreContact& contact) override;

  const std::string& getHitItemConfig() const { return m_sHitItemConfig; }
  std::int32_t getHitItemStartSpeed() const { return m_iHitItemStartSpeed; }

private:
  std::string m_sHitItemConfig;
  std::int32_t m_iHitItemStartSpeed = KEEP_SPEED;
};
} // namespace SimulationSystem
