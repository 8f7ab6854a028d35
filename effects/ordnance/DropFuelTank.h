#pragma once
// An external fuel tank on a bomb holder. Hanging, it is a tank of the aircraft's fuel system;
// dropped, it takes the tank's fuel state and falls as a solid store that keeps leaking and burning,
// splashes and floats on water, bursts when it hits something hard while burning, and is removed
// after a fixed time.
#include "effects/ordnance/SolidAttachedObject.h"
#include "objects/Damage.h"

#include <cstdint>
#include <string>

namespace SimulationSystem
{
class IDropTankCarrier;

class CDropFuelTank : public CSolidAttachedObject, public CDamage
{
public:
  static constexpr std::int32_t COMMAND_FUEL = 1;
  static constexpr std::int32_t COMMAND_LEAK_FIRE = 2;
  static constexpr float SPLASH_SPEED = 10.0f;
  static constexpr float WATER_SLOWDOWN = 0.65f;
  static constexpr float FLOAT_DEPTH = 0.15f;
  static constexpr double BUOYANCY = 5024.0001497268695;
  // The packed levels: × 2048 into 16 bits, read back × 0.0005.
  static constexpr float LEVEL_PACK = 2048.0f;
  static constexpr float LEVEL_UNPACK = 0.0005f;
  static constexpr float MAX_PACKED_LEVEL = 31.99f;
  static constexpr std::uint16_t EFFECT_FLAGS = 0x201;
  // The effect's switch speeds (m/s) of a burning and of a leaking tank.
  static constexpr float BURNING_SWITCH_SPEED = 10.0f;
  static constexpr float LEAKING_SWITCH_SPEED = 20.0f;
  static constexpr float FIRE_BLEND_RATE = 0.05f;
  static constexpr std::int32_t EFFECT_LEAK = 0;
  static constexpr std::int32_t EFFECT_FIRE = 1;

  CDropFuelTank(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void simulate(float step) override;
  void simulateNetImage(float step) override;
  float getAttachLocksValue() const override;
  CDamage* getDamage() override { return this; }
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void receiveNetArguments(CCommandMap& arguments) override;
  // A round on the hanging tank goes on to its aircraft's fuel system; the result stays empty.
  SHitResult processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part, const double point[3],
                        const float normal[3], const float velocity[3], std::int32_t key) override;
  void applyExplosion(const SExplosionInfo* explosion, const double centre[3], std::int32_t attacker,
                      const Collision::CConvexInstance* convex, const double point[3], const float normal[3]) override;

  // The aircraft's fuel-system tank item that holds the tank, and its effects.
  void setFuelLink(std::int32_t tankItem, const char* convex, std::int32_t leakEffect, std::int32_t fireEffect);
  // At the drop: capacity in kg, the load as a fraction of it, the leak and fire levels.
  bool setReleaseState(float capacity, float fuel, float leak, float fire);

  // The leak (EFFECT_LEAK) or fire (EFFECT_FIRE) effect's value on the aircraft's effect curve.
  float getEffectValue(std::int32_t kind) const;
  // The aircraft that carries the tank, when an aircraft does.
  IDropTankCarrier* getAircraftCarrier() const;

  // Packs the leak and fire levels into the value of command 2.
  static std::uint32_t packLevels(float leak, float fire, bool burning);

  float getFuel() const { return m_fFuel; }
  float getFuelCapacity() const { return m_fFuelCapacity; }
  float getDryMass() const { return m_fDryMass; }
  float getLeakLevel() const { return m_fLeakLevel; }
  float getFireLevel() const { return m_fFireLevel; }
  bool isBurning() const { return m_bBurning; }
  bool isInWater() const { return m_bInWater; }
  bool hasExploded() const { return m_bExploded; }
  std::int32_t getTankItem() const { return m_iTankItem; }
  const std::string& getTankConvex() const { return m_sTankConvex; }

protected:
  void windStep(float step) override;
  void onGroundContact(SSolidContact& contact) override;

private:
  void readMassSplit(CFGREADER* config);
  // The body mass of the present load.
  void updateFuelMass();
  // False when the tank asked to be removed.
  bool stepFree(float step);
  void floatOnWater();
  void burst(const Vec3d& point, const Vec3f& normal);
  // Hanging on an aircraft: the leak and fire of its fuel-system tank.
  void mirrorCarrierEffects(const IDropTankCarrier& carrier);
  // Moves the cross-fade from the leak to the fire effect one step.
  void stepFireBlend() const;
  // Both effect entries.
  void appendEffects(CQuickVector<SAnimationVal>& list) const;

  std::int32_t m_iLifeTimeDelay = 30000;
  std::int32_t m_iLifeEnd = -1;
  std::int32_t m_iLandedDelay = 3000;
  std::int32_t m_iLandedEnd = -1;
  float m_fBuffetTimer = 0.0f;
  Vec3f m_vBuffetDirection{};
  float m_fLeakLevel = 0.0f;
  float m_fFuelCapacity = 300.0f;
  float m_fDryMass = 100.0f;
  float m_fFuel = 1.0f;
  bool m_bBurning = false;
  bool m_bInWater = false;
  bool m_bExploded = false;
  bool m_bFuelReceived = false;
  bool m_bReleaseStateSet = false;
  float m_fFireLevel = 0.0f;
  // Moved each time the animation state is gathered.
  mutable float m_fFireBlend = 0.0f;
  float m_fMaxVelocity = 10.0f;
  std::int32_t m_iLeakArg = 50690;
  std::int32_t m_iFireArg = 50691;
  std::string m_sOnDropLandScript;
  std::string m_sOnDropWaterScript;
  std::string m_sExplosionScript;
  std::int32_t m_iTankItem = -1;
  std::string m_sTankConvex;
  std::int32_t m_iLeakEffect = -1;
  std::int32_t m_iFireEffect = -1;
  // The update count of the last ground contact: one splash per landing.
  std::int32_t m_iLastGroundStep = -2;
};
} // namespace SimulationSystem
