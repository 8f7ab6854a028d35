#pragma once
// One static world object bound to one damageable static of the mission library (a building or
// bridge that the mission places with a script of its own): it damages its parts by the block
// damage rules, keeps the replicated copy of their levels, derives its health from them and
// replicates the whole state on the static body's channel 27.
#include "collision/blocks/BlockDamageOwner.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace MissionManagerSpace
{
class MDamageableStatic;
}

namespace SimulationSystem
{
class CStaticBlock : public CBlockDamageOwner
{
public:
  static constexpr std::int32_t MISSION_COMMAND_DAMAGE = 42;
  // The mission library's type of a bridge.
  static constexpr std::int32_t OT_BRIDGE = 5;
  static constexpr std::int32_t HEALTH_PERIOD = 50;
  static constexpr std::int32_t INFO_HEALTHY = 8;
  // Animation channel that hides a part.
  static constexpr int VISIBILITY_CHANNEL = 3;

  CStaticBlock(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType = GOT_STATIC);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void simulate(float step) override;
  void linkDamageableStatic(std::int32_t missionObject);
  void onMissionCommand(std::int32_t code, const SMissionCommand* record) override;
  // Positive a damages, negative repairs, |a| − 1 chooses how many parts.
  void damageRandomParts(std::int32_t a);
  // The collision contact; always false.
  bool handleContact(const SBodyContact& contact, int count) override;
  // Friction and restitution of a contact with one of the block's parts.
  void getPartContactCoefficients(const Collision::CConvexInstance* part, float out[2]) const;
  // The block's mission object id; the part id of the hit shape's part at index, when valid.
  std::int32_t resolveHitPart(std::int32_t index, std::int16_t& part) const;

  // Channel 27: placement, enabled, mission object id, the level copy.
  void writePlacement(CNetPacket* packet) override;
  void readPlacement(CNetPacket* packet) override;
  void packNetState(CNetPacket* packet) { writePlacement(packet); }
  void unpackNetState(CNetPacket* packet) { readPlacement(packet); }
  void markDamageStateChanged() { markPlacementDirty(); }
  std::string getSubObjectName(std::int32_t missionObject, std::int16_t part) override;
  // The block's mission object gives the body its country, for the reports of a hit.
  void takeCountry();

  float evaluateHealth() override;
  SHitResult processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                        const double point[3], const float normal[3], const float velocity[3],
                        std::int32_t key) override;
  void applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                      const Collision::CConvexInstance* convex, const double bodyPoint[3],
                      const float normal[3]) override;

  // The block damage rules on this block's one mission object.
  void damagePart(std::int32_t part, float amount, std::int32_t attacker, bool accumulate,
                  const Collision::CConvexInstance* hitPart);
  void propagateDestruction(std::int32_t part, float amount, std::int32_t attacker,
                            const Collision::CConvexInstance* hitPart);
  void spawnPartEmitter(const Collision::CConvexInstance* hitPart, std::int32_t object, std::int32_t part);
  void applyDueDamage();

  std::int32_t getMissionObjectId() const { return m_iMissionObject; }
  std::int32_t getDamageableType() const { return m_iDamageableType; }
  const std::map<std::int32_t, std::uint8_t>& getLevelCopy() const { return m_Levels; }
  const std::map<std::int32_t, SPendingPartDamage>& getPendingDamage() const { return m_Pending; }
  const std::set<std::int16_t>& getPartIds() const { return m_PartIds; }
  std::int16_t getPartCount() const { return m_iPartCount; }
  float getTotalDurability() const { return m_fTotalDurability; }
  const SBlockDamageDesc& getDamageDesc() const { return m_Desc; }
  // The name rules of the main shape's part at index (id −1 outside it).
  SBlockPartName getPartName(int index) const;
  // The level of a part in the mission library, 0 without a damageable.
  float getPartLevel(std::int32_t part) const;

protected:
  bool eventsAllowed() const override { return true; }
  bool eventAttacker(const SBlockTarget& target, std::int32_t part, std::int32_t& attacker) override;
  void onHitEvent() override { reportDamaged(); }
  void onKillEvent() override { reportKilled(); }
  void storeLevelByte(const SBlockTarget& target, std::int32_t part, std::uint8_t level) override;
  bool isBrokenBridge(const SBlockTarget& target) const override;
  void afterApply(const SBlockTarget& target, std::int32_t part, float before, float after) override;

private:
  MissionManagerSpace::MDamageableStatic* findDamageable() const;
  SBlockTarget target();
  // The name rules of a part of either shape; null for none of the block's parts.
  const SBlockPartName* partNameOf(const Collision::CConvexInstance* instance) const;
  const Collision::CConvexInstance* instanceOfNode(const Collision::CConvex* node) const;
  // Step 2 of linking, for an id already stored.
  void collectParts(std::int32_t missionObject);
  void hideDestroyedParts();
  // The owner's solid debris of a part just destroyed, within the live budget.
  void spawnPartDebris(std::int32_t part);
  // Where that debris starts: the part's own shape when it is destructible, else the block.
  Vec3d debrisOrigin(std::int32_t part);
  float partDurability(const SBlockPartName& name) const;
  bool isBrokenBridge() const;
  float computeHealth() const;

  std::int32_t m_iMissionObject = -1;
  std::int32_t m_iDamageableType = 0;
  std::int16_t m_iHealthCountdown = 0;
  std::uint8_t m_bHealthDirty = 1;
  std::map<std::int32_t, std::uint8_t> m_Levels;
  std::map<std::int32_t, SPendingPartDamage> m_Pending;
  std::set<std::int16_t> m_PartIds;
  float m_fTotalDurability = 0.0f;
  std::int16_t m_iPartCount = 0;
  SBlockDamageDesc m_Desc;
  float m_fHealth = 1.0f;
  float m_fLastHealth = 1.0f;
  std::vector<SBlockPartName> m_MainParts;
  std::vector<SBlockPartName> m_HitParts;
};
} // namespace SimulationSystem
