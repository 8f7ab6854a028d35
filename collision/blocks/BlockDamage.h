#pragma once
// What the owners of landscape blocks share of the damage rules: the meaning of a part's name and
// the block damage description that a block's configuration gives.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CFGREADER;

namespace MissionManagerSpace
{
class MissionManager;
}

namespace SimulationSystem
{
// Only parts 0..127 take damage.
constexpr std::int32_t MAX_DAMAGED_PART = 127;

// A part's id is the run of digits after the first "_" (−1 without one); "~" first makes it
// destructible, "#" second makes it weak.
struct SBlockPartName
{
  std::int32_t m_iId = -1;
  bool m_bDestructible = false;
  bool m_bWeak = false;
};
SBlockPartName parseBlockPartName(const std::string& name);

struct SStaticEmitterEntry
{
  float m_fSize = 0.0f;
  std::string m_sPath;
};
using CStaticEmitterList = std::vector<SStaticEmitterEntry>;
// Appends the "staticemitter" entries (size, script path) of a configuration block.
void readEmitters(const CFGREADER& block, CStaticEmitterList& out);
// The entry whose size is closest to size (the first of equal ones); null for an empty list.
const SStaticEmitterEntry* chooseEmitter(const CStaticEmitterList& list, float size);

struct SSolidDebrisSingle
{
  std::string m_sSolidDebris;
  // Member part id → the number handed to the group's debris.
  std::map<std::int32_t, std::int32_t> m_BlockRef;
  float m_fAddRot = 0.0f; // radians
  CStaticEmitterList m_Emitters;
};

struct SDestroyDependance
{
  // The last SolidDebrisSingle group naming the part, −1 for none.
  std::int32_t m_iGroup = -1;
  std::int32_t m_iDestroyedBuildings = 0;
  std::vector<std::int32_t> m_DependOn;
  // The parts whose DependOn names this one.
  std::vector<std::int32_t> m_Dependants;
};

// What a destroyed part sheds: the debris object, the part key handed to its split and the yaw
// added to the block's (radians).
struct SPartDebrisRule
{
  std::string m_sPath;
  std::int32_t m_iKey = -1;
  float m_fAddRot = 0.0f;
};

struct SBlockDamageDesc
{
  std::string m_sSolidDebris;
  float m_fDestroyPenetration = 0.5f;
  float m_CollisionStrength[2] = {1.0f, 100000.0f};
  float m_CollisionWeakStrength[2] = {0.05f, 100.0f};
  float m_fWeakDurability = 500.0f;
  CStaticEmitterList m_Emitters;
  std::vector<SSolidDebrisSingle> m_Groups;
  std::map<std::int32_t, SDestroyDependance> m_Dependances;
  const MissionManagerSpace::MissionManager* m_pManager = nullptr;

  // Solid debris shortens the crash delay to 2 steps.
  bool hasSolidDebris() const { return !m_sSolidDebris.empty() || !m_Groups.empty(); }
  const SDestroyDependance* findDependance(std::int32_t part) const;
  // The top-level list, or the first group's of the part when that group has one.
  const CStaticEmitterList& emittersFor(std::int32_t part) const;
  const float* strengthOf(bool weak) const { return weak ? m_CollisionWeakStrength : m_CollisionStrength; }
  // The rule of the group that names the part (its key and yaw; its debris, else the block's),
  // else the block's debris keyed by the part id; false when neither names a debris object.
  bool findDebrisRule(std::int32_t part, SPartDebrisRule& rule) const;
};

SBlockDamageDesc readBlockDamageDesc(const CFGREADER* config, const MissionManagerSpace::MissionManager* manager);

// One part's damage waiting for the owner's due-damage run; a step is the owner's update count.
struct SPendingPartDamage
{
  std::int32_t m_iDueStep = 0; // 0: not scheduled
  float m_fAmount = 0.0f;
  std::int32_t m_iAttacker = -1;
  std::int32_t m_iPart = 0;
};
} // namespace SimulationSystem
