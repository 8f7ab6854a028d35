#pragma once
// The block damage rules that both owners of landscape blocks run: a static block on its one
// mission object, a blocks array on each of its many. The rules work on one block object at a
// time (its damageable, description, pending parts); the owner answers where the two differ.
#include "collision/blocks/BlockDamage.h"
#include "objects/StaticBody.h"

#include <cstdint>
#include <map>

namespace Collision
{
class CConvexInstance;
}

namespace MissionManagerSpace
{
class MDamageableStatic;
}

namespace SimulationSystem
{
class CBlockDamageOwner : public CStaticBody
{
public:
  static constexpr std::int32_t SOLID_DEBRIS_DELAY = 2;
  static constexpr std::uint8_t DESTROYED_BYTE = 128;
  // Collision class of solid trash pieces.
  static constexpr std::int32_t SOLID_TRASH_CLASS = 32;

  using CPendingParts = std::map<std::int32_t, SPendingPartDamage>;

  // One block object as the rules see it.
  struct SBlockTarget
  {
    std::int32_t m_iObject = -1;
    MissionManagerSpace::MDamageableStatic* m_pDamageable = nullptr;
    const SBlockDamageDesc* m_pDesc = nullptr;
    CPendingParts* m_pPending = nullptr;
    // The emitters a part without a list of its own takes.
    const CStaticEmitterList* m_pGenericEmitters = nullptr;
  };

  using CStaticBody::CStaticBody;

  float getThreshold() const { return m_fThreshold; }
  std::int32_t getCrashDelay() const { return m_iCrashDelay; }
  float getShield() const { return m_fShield; }

protected:
  // The owner's keys; the crash delay rounds to the nearest step when roundDelay is set.
  void readDamageParameters(const CFGREADER* config, bool roundDelay);

  void damageBlockPart(const SBlockTarget& target, std::int32_t part, float amount, std::int32_t attacker,
                       bool accumulate, const Collision::CConvexInstance* hitPart);
  void propagateBlockDestruction(const SBlockTarget& target, std::int32_t part, float amount, std::int32_t attacker,
                                 const Collision::CConvexInstance* hitPart);
  void spawnBlockEmitter(const SBlockTarget& target, const Collision::CConvexInstance* hitPart,
                         std::int32_t object, std::int32_t part);
  // Applies and removes the records due before this step, in part order.
  void applyDueBlockDamage(const SBlockTarget& target);
  float blockPartLevel(const SBlockTarget& target, std::int32_t part) const;

  // What a projectile at velocity does to a part of durability × K; negative when the part is
  // too strong for projectiles.
  float projectileAmount(const char* path, const float velocity[3], float durability) const;
  // What an explosion at point does to a part, its exposure tested at target; db is the durability
  // it divides by, damageable whether the block is a damageable static.
  float explosionAmount(const SExplosionInfo* explosion, const double point[3], const double target[3],
                        const float normal[3], const Collision::CConvexInstance* part, float db, bool damageable);
  // True when a contact breaks a part of the strength pair (it is no trash piece, and it
  // pushes hard enough or reaches deep enough).
  static bool contactBreaks(const SBodyContact& contact, const SBlockDamageDesc& desc, const float strength[2]);
  // The first contact coefficient of a destructible part of this strength, 0.1 otherwise.
  static void partContactCoefficients(bool destructible, float strength, float out[2]);

  // Where the owners differ.
  virtual bool eventsAllowed() const = 0;
  // The attacker named by the events; false when the owner raises none without a record.
  virtual bool eventAttacker(const SBlockTarget& target, std::int32_t part, std::int32_t& attacker) = 0;
  virtual void onHitEvent() {}
  virtual void onKillEvent() {}
  // The replicated copy, and whether it holds a destroyed part of a bridge (no more events).
  virtual void storeLevelByte(const SBlockTarget& target, std::int32_t part, std::uint8_t level) = 0;
  virtual bool isBrokenBridge(const SBlockTarget& target) const = 0;
  virtual void afterApply(const SBlockTarget& target, std::int32_t part, float before, float after) = 0;
  virtual void onScheduled(const SBlockTarget&) {}
  // False when the owner's budget refuses one more emitter.
  virtual bool spendEmitter() { return true; }

  float m_fThreshold = 0.5f;
  float m_fMaxDurability = 1000.0f;
  float m_fDurabilityK = 1.0f;
  std::int32_t m_iCrashDelay = 50;
  float m_fShield = 10.0f;

private:
  void accumulate(const SBlockTarget& target, std::int32_t part, float amount, float level, std::int32_t attacker,
                  const Collision::CConvexInstance* hitPart);
  void apply(const SBlockTarget& target, std::int32_t part, float amount, float level);
  void raiseEvents(const SBlockTarget& target, std::int32_t part, float before, float after);
};
} // namespace SimulationSystem
