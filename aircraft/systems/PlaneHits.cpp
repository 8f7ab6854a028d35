// The aircraft's answers to its damage component: the parts' protection table, the projectile
// hit, the health and the mission's damage level.
#include "aircraft/object/Plane.h"
#include "aircraft/parts/NamedPlanePart.h"
#include "aircraft/systems/PlanePartProtection.h"
#include "collision/Convex.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/core/Printf.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/HitRecords.h"
#include "interfaces/flightmodel/Item.h"
#include "objects/BatchObject.h"
#include "objects/CrewMember.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace SimulationSystem
{
// What the catalogue says of the projectile, and its velocity against the struck point.
struct SProjectileHit
{
  // Stays zeroed when the path has no catalogue entry. The mass is then 0 as well, so such a hit
  // gives no push, though it can still go on to the damage step.
  TVK::ArmorParameters m_Records[TVK::CBullet::ARMOR_PARAMETERS] = {};
  float m_fMass = 0.0f;
  float m_fRadius = 0.0f;
  // The default 2 is one of the types damageHitPart counts as armoured, so a projectile without a
  // catalogue entry takes that route too.
  std::int32_t m_iShellType = 2;
  // Projectile velocity minus the aircraft's own velocity at the struck point; the push and the
  // damage speed both come from it.
  float m_Relative[3] = {};
};

namespace
{
constexpr const char* HITS_INIT_METHOD = "SimulationSystem::CPlane::initPlanePartsProtection";
constexpr const char* HIT_METHOD = "SimulationSystem::CPlane::beamHit";
constexpr const char* BULLET_TRASH = "LuaScripts\\WorldObjects\\Trash\\BTBulletPlane.txt";
// Seconds, or whatever unit the step of advanceBulletTrashTimer has; the timer is set to minus
// this value and counts up to zero.
constexpr double BULLET_TRASH_PERIOD = 0.1;
// Multiplies relative velocity times mass: 800 with a mass of 0.1 gives an impulse of 16.
constexpr float HITS_IMPULSE_SCALE = 0.2f;
constexpr float MIN_HIT_SPEED = 0.1f;
// The order is an index contract with directedArmor: entry 2 * i serves a positive component along
// axis i, entry 2 * i + 1 the opposite one. Reordering the keys would move armour to other faces.
constexpr const char* BOX_ARMOR_KEYS[6] = {"BackArmor:1", "FrontArmor:1", "BottomArmor:1",
                                           "TopArmor:1",  "LeftArmor:1",  "RightArmor:1"};
// One key per axis, in the same axis order as the pairs above. The ":1" suffix is added at lookup,
// so messages can print the bare name.
constexpr const char* BOX_ANGLE_KEYS[3] = {"AngleBackFrontAxis", "AngleBottomTopAxis", "AngleSideAxis"};

// Reports one reader message after the block's prefix.
class CProtectionReporter
{
public:
  CProtectionReporter(const char* file, const std::string& part, bool box) : m_sFile(file), m_sPart(part), m_bBox(box) {}

  void report(TVK::RESULT level, int line, const char* format, ...) const
  {
    // vsnprintf cuts a longer message to fit and still terminates it.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    const char* block = m_bBox ? "[PlanePartProtection]/[SphereHitProtectionBox]" : "[PlanePartProtection]";
    TVK::CDebugInfo::errorMessage(level, 1, 1, line, HITS_INIT_METHOD, "File name:\n\"%s\"\n\nBlock %s:\nPartName = \"%s\"\n\n%s",
                                  m_sFile, block, m_sPart.c_str(), text);
  }

private:
  const char* m_sFile;
  // A reference, so a PartName read after the reporter was built shows up in later messages. The
  // string must outlive the reporter.
  const std::string& m_sPart;
  bool m_bBox;
};

// Reads the six face values and three cone angles of one box. A refused value is reported and
// leaves its field unchanged, while the remaining variables are still read.
void readProtectionBox(CFGREADER& box, SPlanePartProtection& record, const CProtectionReporter& reporter)
{
  for (int v = 0; v < box.GetAllVars(); ++v)
  {
    const CFGVARIABLE* var = box.GetVar(v);
    bool known = false;
    for (int i = 0; i < 6 && !known; ++i)
      if ((known = box.GetVarID(v, BOX_ARMOR_KEYS[i]) == 0))
      {
        const float value = var->getFloat();
        if (value >= 0.0f)
          record.m_BoxArmor[i] = value;
        else
          reporter.report(TVK::RESULT_BAD_INPUT, __LINE__,
                          "ExplosionHitProtectionBox[%i] < 0! (ExplosionHitProtectionBox[%i] = %f)", i, i, double(value));
      }
    for (int k = 0; k < 3 && !known; ++k)
      if ((known = box.GetVarID(v, (std::string(BOX_ANGLE_KEYS[k]) + ":1").c_str()) == 0))
      {
        const float angle = var->getFloat();
        // The cosine is stored so that directedArmor can compare it with a dot product directly:
        // 60 degrees becomes 0.5. A smaller angle gives a larger cosine and so a narrower cone.
        if (angle >= 0.0f && angle <= 90.0f)
          record.m_BoxAxisCos[k] = float(std::cos(angle * TVK::g_DegToRad));
        else
          reporter.report(TVK::RESULT_OUT_OF_RANGE, __LINE__, "%s is out of range: [0...90] deg! (%s = %f)",
                          BOX_ANGLE_KEYS[k], BOX_ANGLE_KEYS[k], double(angle));
      }
    if (!known)
      reporter.report(TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE, __LINE__, "Unknown variable found!");
  }
  // Set even if every value in the box was refused; from then on directedArmor tries the faces
  // before it falls back.
  record.m_bHasBox = true;
}

void readProtectionValue(const CFGVARIABLE* var, const char* name, float& field, const CProtectionReporter& reporter)
{
  const float value = var->getFloat();
  // A NaN fails this test as well and is reported like a negative value.
  if (value >= 0.0f)
    field = value;
  else
    reporter.report(TVK::RESULT_BAD_INPUT, __LINE__, "%s < 0! (%s = %f)", name, name, double(value));
}

// One [PlanePartProtection] block; the name read so far names its messages.
void readProtectionBlock(CFGREADER& block, const char* file, std::string& name, SPlanePartProtection& record)
{
  // Built while the name may still be empty: a bad variable placed before PartName is reported
  // without a part name.
  const CProtectionReporter reporter(file, name, false);
  for (int v = 0; v < block.GetAllVars(); ++v)
  {
    const CFGVARIABLE* var = block.GetVar(v);
    if (block.GetVarID(v, "PartName") == 0)
      name = var->text();
    else if (block.GetVarID(v, "DirectHitArmor:1") == 0)
      readProtectionValue(var, "DirectHitArmor", record.m_fDirectHitArmor, reporter);
    else if (block.GetVarID(v, "SphereHitProtection:1") == 0)
      readProtectionValue(var, "SphereHitProtection", record.m_fSphereHitProtection, reporter);
    else
      reporter.report(TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE, __LINE__, "Unknown variable found!");
  }
  // Inner blocks are read after all variables, so their messages carry the final name wherever
  // PartName stands.
  bool boxRead = false;
  const CProtectionReporter boxReporter(file, name, true);
  for (int b = 0; b < block.GetAllBlocks(); ++b)
  {
    CFGREADER* inner = block.GetBlock(b);
    if (block.GetBlockID(b, "SphereHitProtectionBox") != 0)
    {
      reporter.report(TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE, __LINE__, "Unknown block found!");
      continue;
    }
    if (!inner)
    {
      reporter.report(TVK::RESULT_MISSING_OBJECT, __LINE__, "The pointer to the block [SphereHitProtectionBox] is NULL!");
      continue;
    }
    // A duplicate is reported but still read, and its valid values overwrite those of the earlier
    // box.
    if (boxRead)
      reporter.report(TVK::RESULT_FAULT_25, __LINE__, "The duplicate of block [SphereHitProtectionBox] is found!");
    boxRead = true;
    readProtectionBox(*inner, record, boxReporter);
  }
}
} // namespace

// Picks the protection for a direction. The axes are tried in order and the first whose cone holds
// the direction decides, so the order matters where cones overlap. The axes must have unit length,
// since only the direction is normalised here.
float SPlanePartProtection::directedArmor(const double direction[3], const double axes[3][3]) const
{
  if (!m_bHasBox)
    return m_fSphereHitProtection;
  const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
  // A zero direction gets scale 0, which makes each component 0 instead of dividing by zero.
  const double scale = length > 0.0 ? 1.0 / length : 0.0;
  for (int i = 0; i < 3; ++i)
  {
    const float d = float((direction[0] * axes[i][0] + direction[1] * axes[i][1] + direction[2] * axes[i][2]) * scale);
    // The absolute value makes one angle serve both ends of the axis.
    if (std::fabs(d) < m_BoxAxisCos[i])
      continue;
    // With a limit of 0.5 and d = -0.8 on axis 1, the index is 3, which is TopArmor. A negative
    // face value means there is none to use, and the general protection is returned without trying
    // the other axes.
    const float v = m_BoxArmor[d > 0.0f ? 2 * i : 2 * i + 1];
    return v >= 0.0f ? v : m_fSphereHitProtection;
  }
  return m_fSphereHitProtection;
}

// Fills the protection table from the aircraft's configuration, one record per block. An empty
// block pointer is reported and skipped, so it doesn't stop the blocks after it.
void CPlane::initPlanePartsProtection()
{
  CFGREADER* config = getConfig();
  if (!config)
    return;
  for (int b = 0; b < config->GetAllBlocks(); ++b)
  {
    if (config->GetBlockID(b, "PlanePartProtection") != 0)
      continue;
    CFGREADER* block = config->GetBlock(b);
    if (!block)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, HITS_INIT_METHOD,
                                    "The pointer to the Block [PlanePartProtection] is NULL!\n\nFile name: \"%s\"",
                                    config->GetFileName());
      continue;
    }
    std::string name;
    SPlanePartProtection record;
    readProtectionBlock(*block, config->GetFileName(), name, record);
    // emplace does not overwrite a record already stored under the same name. A block without
    // PartName is stored under the empty name.
    m_PartProtection.emplace(std::move(name), record);
  }
}

// Answers two questions by one argument: a null direction asks for the direct-hit armour, any
// other for the directional protection. A null or unlisted name gives 0, which damageHitPart takes
// as no armour.
float CPlane::getPlanePartProtection(const char* convexName, const double direction[3]) const
{
  const auto found = convexName ? m_PartProtection.find(std::string_view(convexName)) : m_PartProtection.end();
  if (found == m_PartProtection.end())
    return 0.0f;
  if (!direction)
    return found->second.m_fDirectHitArmor;
  const Mat4d& world = getWorldMatrix();
  // The first three rows of the world matrix serve as the box axes, so the direction has to be in
  // world coordinates.
  const double axes[3][3] = {{world.m[0][0], world.m[0][1], world.m[0][2]},
                             {world.m[1][0], world.m[1][1], world.m[1][2]},
                             {world.m[2][0], world.m[2][1], world.m[2][2]}};
  return found->second.directedArmor(direction, axes);
}

CDamage::SHitResult CPlane::processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                                       const double point[3], const float normal[3], const float velocity[3],
                                       std::int32_t key)
{
  if (!part)
    return SHitResult();
  // The base class handles the hit before the checks below, so it sees it even without an
  // aeroplane, a point or a velocity.
  CDamage::processHit(attacker, path, part, point, normal, velocity, key);
  if (!m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, HIT_METHOD,
                                  "Error inside CPlane::beamHit(...):\n\nthe pointer to the Aeroplane is NULL!\n\n"
                                  "Airplane model name: \"%s\"",
                                  getModelName());
    return SHitResult();
  }
  if (!point || !velocity)
    return SHitResult();
  // Only the factory's catalogue names a projectile: a path from the wire reads nothing else.
  IObjectWorld* world = getWorld();
  const CFGREADER* config = world && path ? world->getObjectConfig(path) : nullptr;
  SProjectileHit hit;
  if (config)
  {
    TVK::CBullet::readArmorParameters(config, true, 0, hit.m_Records, true);
    hit.m_fMass = config->GetVarFloat("Mass", 0.0f);
    hit.m_fRadius = config->GetVarFloat("R", 0.0f);
    hit.m_iShellType = config->GetVarInt("shellType", 2);
  }
  const Vec3d at{point[0], point[1], point[2]};
  const Vec3f own = getPointVelocity(&at);
  // The aircraft's motion counts: a projectile flying along at the same velocity as the struck
  // point has no relative speed and pushes nothing.
  for (int i = 0; i < 3; ++i)
    hit.m_Relative[i] = velocity[i] - own[i];
  // The effect appears only for a hit that resolved to a valid part and item, and it gets the
  // aircraft's point velocity, not the projectile's.
  if (applyProjectileHit(attacker, part, point, hit, key))
    spawnBulletTrash(point, own);
  return SHitResult();
}

// Resolves the struck convex to an item, then pushes and damages it. Returns false when the hit
// had no effect to apply or the part or item couldn't be resolved.
bool CPlane::applyProjectileHit(std::int32_t attacker, const Collision::CConvex* part, const double point[3],
                                const SProjectileHit& hit, std::int32_t key)
{
  const float speed = std::sqrt(hit.m_Relative[0] * hit.m_Relative[0] + hit.m_Relative[1] * hit.m_Relative[1] +
                                hit.m_Relative[2] * hit.m_Relative[2]);
  // The push needs speed and mass but not vulnerability, so an invulnerable aircraft is still
  // shoved by a hit.
  const bool pushes = speed > MIN_HIT_SPEED && hit.m_fMass > 0.0f;
  if (!pushes && !(getVulnerable() > 0.0))
    return false;
  SPlanePartValue value;
  if (!getPlanePart(part, value))
    return false;
  // Without the array the count is 0, and every index is then refused before the array is touched.
  const int count = m_ppItems ? int(m_nItems) : 0;
  if (value.m_iItemIdx < 0 || value.m_iItemIdx >= count)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, HIT_METHOD,
                                  "Error inside CPlane::beamHit(...):\n\nthe Item Idx is out of range: [0...%i]!\n"
                                  "item = %i\nAirplane model name: \"%s\"",
                                  count - 1, value.m_iItemIdx, getModelName());
    return false;
  }
  TVK::CItem* item = m_ppItems[value.m_iItemIdx];
  if (!item)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, HIT_METHOD,
                                  "Error inside CPlane::beamHit(...):\n\nthe pointer to the Item is NULL!\n"
                                  "item = %i\nAirplane model name: \"%s\"",
                                  value.m_iItemIdx, getModelName());
    return false;
  }
  if (pushes)
  {
    const double impulse[3] = {hit.m_Relative[0] * HITS_IMPULSE_SCALE * hit.m_fMass,
                               hit.m_Relative[1] * HITS_IMPULSE_SCALE * hit.m_fMass,
                               hit.m_Relative[2] * HITS_IMPULSE_SCALE * hit.m_fMass};
    addExternalForce(value.m_iItemIdx, point, impulse);
  }
  if (getVulnerable() > 0.0)
    damageHitPart(attacker, part->getName().c_str(), value, hit, speed, key);
  return true;
}

// Relies on applyProjectileHit having checked the item index and pointer. The systems are struck
// first, and for armoured shell types only; the item then takes the direct hit.
void CPlane::damageHitPart(std::int32_t attacker, const char* name, const SPlanePartValue& value,
                           const SProjectileHit& hit, float speed, std::int32_t key)
{
  TVK::SDirectHitToArmored record;
  record.m_iArgument = key;
  record.m_iAttacker = attacker;
  const int shell = hit.m_iShellType;
  record.m_bArmored = shell == 1 || shell == 2 || shell == 3 || shell == 7 || shell == 8;
  // Twice the radius, times 1000: a radius of 0.01 gives a calibre of 20.
  record.m_dCalibre = double(hit.m_fRadius * 2000.0f);
  for (int i = 0; i < 3; ++i)
    record.m_RelativeVelocity[i] = hit.m_Relative[i];
  // The damage against zero armour; the armoured figure below is computed separately.
  record.m_dDamage = TVK::CBullet::getDamageBySpeed(hit.m_Records, speed, 0.0f);
  TVK::SUnitPart unit;
  unit.m_ConvexName.setName(name);
  unit.m_iItem = value.m_iItemIdx;
  unit.m_iPart = value.m_iPartIdx;
  if (record.m_bArmored)
  {
    const float armor = getPlanePartProtection(name, nullptr);
    // Zero armour reuses the figure already computed instead of looking it up again.
    record.m_dArmoredDamage =
      armor == 0.0f ? record.m_dDamage : TVK::CBullet::getDamageBySpeed(hit.m_Records, speed, armor);
    hitSystems(attacker, unit, &record, nullptr);
  }
  // Parts named with a leading '~' and engine spinners stop here: their hit can reach the systems
  // above but not the item.
  if (name[0] == '~' || countEngineSpinners(name) != 0)
    return;
  // Narrowed only now, because hitSystems depends on the shell type alone while the item also
  // needs the part's own flag.
  record.m_bArmored = record.m_bArmored && value.m_bItemHitFlag;
  m_ppItems[value.m_iItemIdx]->directHit(value.m_iPartIdx, record);
}

void CPlane::spawnBulletTrash(const double point[3], const Vec3f& velocity)
{
  // A negative timer means an effect was started recently; hits in that time still do damage but
  // show no new effect.
  if (m_dBulletTrashTimer < 0.0)
    return;
  // Set before the spawn, so a failed spawn uses up the period too.
  m_dBulletTrashTimer = -BULLET_TRASH_PERIOD;
  std::int32_t size = 0;
  SBatchObject* trash = spawnAnyBatchObject(getWorld(), BULLET_TRASH, &size);
  if (!trash)
    return;
  for (int i = 0; i < 3; ++i)
    trash->m_Position[i] = point[i];
  const float motion[3] = {velocity[0], velocity[1], velocity[2]};
  setBatchVelocity(trash, size, motion);
  float direction[3] = {motion[0], motion[1], motion[2]};
  orientBatchObject(trash, direction, false);
}

void CPlane::advanceBulletTrashTimer(double step)
{
  // Stops once it reaches zero or passes it. From -0.1 with steps of 0.03 it takes four steps to
  // end at 0.02.
  if (m_dBulletTrashTimer < 0.0)
    m_dBulletTrashTimer += step;
}

// Recomputes the health from the aeroplane's life and stores it, between 0 and 1.
float CPlane::evaluateHealth()
{
  // Zero is final here: once stored, later calls return 0 without looking at the aeroplane again.
  if (m_dHealth == 0.0)
    return 0.0f;
  if (!m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, "SimulationSystem::CPlane::calcHealth",
                                  "Error inside CPlane::calcHealth():\n\nthe pointer to the Aeroplane is NULL!");
    // Returned without storing it, so a missing aeroplane doesn't make the zero final.
    return 0.0f;
  }
  double health = 0.0;
  if (!m_pAeroplane->getAirframe().isDestroyed() && !m_bExploded)
  {
    health = m_pAeroplane->getLife();
    // A life of 0.9 with an offset of 0.3 leaves 0.6.
    if (m_dLifeOffset > 0.0)
      health = health - m_dLifeOffset;
    // A large offset would make it negative.
    health = std::clamp(health, 0.0, 1.0);
    const ICrewMember* pilot = getPilotBot();
    // With a pilot, his health decides. Without one, the aircraft counts as dead once the
    // in-flight timer has passed 1, which leaves a short time at the start.
    if (pilot ? pilot->getHealth() <= 0.0f : m_pAeroplane->getInFlightTimer() > 1.0)
      health = 0.0;
  }
  m_dHealth = health;
  return float(health);
}

std::uint8_t CPlane::getDamageMode()
{
  // Gives 1 above 0.3 and 0 otherwise. Hits use a lower limit: applyProjectileHit does damage at
  // any value above 0.
  return getVulnerable() > 0.3;
}

bool CPlane::killWithChildren()
{
  CDamage::killWithChildren();
  // Asked after the base class has done the killing, so that a kill made by that call can be
  // reported.
  if (isJustKilled(0.0f))
    reportKilled();
  return true;
}

void CPlane::setMissionDamageLevel(int level)
{
  // Other levels are ignored, which also keeps the index into WORDS within 0 to 2. Without an
  // aeroplane nothing is printed either.
  if (level < 1 || level > 3 || !m_pAeroplane)
    return;
  static constexpr const char* WORDS[3] = {"MINOR", "MAJOR", "KILL"};
  CPrintf::print("%s - %s!\n", m_sPlaneClass.c_str(), WORDS[level - 1]);
  m_pAeroplane->setDamageLevel(level);
  // The highest level also sets off the fuel tanks, after the aeroplane has received its level.
  if (level == 3)
    explosionFuelTanks(-1);
}
} // namespace SimulationSystem
