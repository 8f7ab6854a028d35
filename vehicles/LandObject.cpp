/*
 * Brings a ground unit up from its configuration and answers for its crew and weapons afterwards.
 * Initialisation runs the controlled body first and gives up if that fails, then hands the same
 * config to the escape, damage, communication and maintenance parts. After that it looks up the
 * landscape, reads the unit's own keys and fills the lists of turrets, spotlights and weapon
 * kinds. The AI level later travels through the turret list to the bots, and weapon kinds are
 * served from the stored list, so both depend on a finished initialisation.
 */
#include "vehicles/LandObject.h"

#include "crew/bot/Bot.h"
#include "effects/scenery/SightWorld.h"
#include "effects/scenery/Spotlight.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/ObjectWorld.h"
#include "recording/tracks/TrackWorld.h"
#include "vehicles/VehicleTurret.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr float SPRING_FACTOR = 0.33f;
constexpr const char* WINTER = "wi";
constexpr std::pair<std::int32_t, std::int32_t> GUN_SOUNDS[] = {{1, 381}, {2, 382}, {5, 379}, {6, 380}};

// The match is exact and case-sensitive; a config without class_name arrives here as an empty text
// and is rejected.
bool isWeaponTurretClass(const char* name)
{
  return std::strcmp(name, "CVehicleTurret") == 0 || std::strcmp(name, "CVehicleExplosionTurret") == 0;
}

// Spreads the queue recharge over the bullets of one queue. With 4 bullets, a bullet recharge of
// 0.5 and a queue recharge of 2, the interval is (4 * 0.5 + 2) / 4 = 1.0; with all three keys
// absent it is 2.0.
SWeaponKind readWeaponKind(const CFGREADER& turret, const CFGREADER& bullet)
{
  // The interval divides by the queue length: an empty queue counts as one bullet.
  const int queue = std::max(turret.GetVarInt("NumBulletsInQueue", 1), 1);
  const float recharge = turret.GetVarFloat("QueueRechargeTime", 1.0f);
  const float bulletRecharge = turret.GetVarFloat("BulletRechargeTime", 1.0f);
  SWeaponKind kind;
  kind.m_fFireInterval = (float(queue) * bulletRecharge + recharge) / float(queue);
  kind.m_sExplosionScript = std::string(bullet.GetVarString("ExplosionScript", "")).substr(0, SLandObjectConfig::MAX_TEXT);
  kind.m_sBulletScript = std::string(bullet.GetVarString("BulletScript", "")).substr(0, SLandObjectConfig::MAX_TEXT);
  kind.m_fPriorityArmorMin = bullet.GetVarFloat("PriorityArmorMin", 0.0f);
  kind.m_fPriorityArmorMax = bullet.GetVarFloat("PriorityArmorMax", 100.0f);
  return kind;
}

// Looks at direct children only, so a bot seated in a turret is not found through the vehicle;
// null means no bot.
CBot* firstBotOf(const CPhysicsBody* body)
{
  for (const auto& [child, info] : body->getChildren())
    if (auto* bot = dynamic_cast<CBot*>(child))
      return bot;
  return nullptr;
}
} // namespace

CLandObject::CLandObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType)
  : CControlled(gid, typeId, world, objectType)
{
}

CLandObject::~CLandObject() = default;

// A null config is accepted by this body: the unit then keeps the default values, and
// readWeaponKinds returns at once.
bool CLandObject::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CControlled::init(config, attr))
    return false;
  CCrewEscape::init(config, this);
  CDamageVehicleObj::initFromConfig(config, this);
  CCommObjProperties::init(config, this);
  CVehicleMaintenance::bind(config, this);
  IObjectWorld* world = getWorld();
  // Without a world or a manager the landscape stays null, which the terrain code tests before
  // asking for heights.
  MissionManagerSpace::MissionManager* manager = world ? world->getMissionManager() : nullptr;
  m_pLandscape = manager ? manager->getDBLandscape() : nullptr;
  if (auto* cameras = dynamic_cast<ITrackWorld*>(world))
    cameras->createAttachedCameras(this, nullptr);
  // Back to defaults first, so a second initialisation without a config does not keep older
  // values.
  m_Config = SLandObjectConfig{};
  if (config)
    m_Config.read(*config);
  m_Effects.m_fFireTimer = m_Effects.m_fFireLevel = m_Effects.m_fSmokeLevel = m_Effects.m_fDestructValue = 0.0f;
  m_Terrain.m_fLastGroundHeight = 0.0f;
  readSeason();
  // Takes in the children attached by this point; a child attached later is not added to the
  // lists.
  collectAttachedChildren();
  readWeaponKinds(config);
  for (const auto& [sound, variable] : GUN_SOUNDS)
    m_GunSounds.emplace(sound, variable);
  return true;
}

bool CLandObject::deinit()
{
  CDamageVehicleObj::deinit();
  return CControlled::deinit();
}

void CLandObject::readSeason()
{
  IObjectWorld* world = getWorld();
  ISightWorld* sight = getSightWorld();
  const float factor = sight && world ? sight->getSeasonFactor(world) : 0.0f;
  const char* season = world ? world->getSeason() : nullptr;
  const bool winter = season && std::strcmp(season, WINTER) == 0;
  // A winter season keeps the factor as it is. Otherwise replicas get 1.0, and so does an owner
  // below 0.33: 0.2 becomes 1.0 while 0.5 stays 0.5. With no sight world the factor is 0, which
  // gives 1.0 outside winter.
  m_Effects.m_fSeasonValue = (isNetworkReplica() || factor < SPRING_FACTOR) && !winter ? 1.0f : factor;
}

void CLandObject::collectAttachedChildren()
{
  // Cleared first so that a repeated call does not list a child twice. The pointers are borrowed
  // from the child list.
  m_Turrets.clear();
  m_Spotlights.clear();
  for (const auto& [child, info] : getChildren())
  {
    if (auto* turret = dynamic_cast<CVehicleTurret*>(child))
      m_Turrets.push_back(turret);
    else if (auto* light = dynamic_cast<CSpotlight*>(child))
      m_Spotlights.push_back(light);
  }
}

// Follows each attach block to the config of the object it names and, for the two weapon turret
// classes, makes one kind from each bullet block.
void CLandObject::readWeaponKinds(CFGREADER* config)
{
  IObjectWorld* world = getWorld();
  if (!config || !world)
    return;
  for (int i = 0; i < config->GetAllBlocks(); ++i)
  {
    const CFGREADER* attach = config->GetBlock(i);
    if (std::strcmp(attach->GetName(), "attach") != 0 || !attach->HasVar("object"))
      continue;
    const CFGREADER* turret = world->getObjectConfig(attach->GetVarString("object"));
    if (!turret || !isWeaponTurretClass(turret->GetVarString("class_name", "")))
      continue;
    for (int b = 0; b < turret->GetAllBlocks(); ++b)
    {
      const CFGREADER* bullet = turret->GetBlock(b);
      if (std::strcmp(bullet->GetName(), "bullet") != 0)
        continue;
      SWeaponKind kind = readWeaponKind(*turret, *bullet);
      // Two mounts of the same turret compute identical intervals, so exact float comparison finds
      // the duplicate. The first entry wins, even when explosion script or armour range differ.
      const bool known = std::any_of(m_WeaponKinds.begin(), m_WeaponKinds.end(), [&](const SWeaponKind& other) {
        return other.m_sBulletScript == kind.m_sBulletScript && other.m_fFireInterval == kind.m_fFireInterval;
      });
      if (!known)
        m_WeaponKinds.push_back(std::move(kind));
    }
  }
}

void CLandObject::setAILevel(std::uint8_t level)
{
  // The unit's own gunner and the turret bots are separate, because firstBotOf does not descend
  // into turrets.
  if (CBot* gunner = firstBotOf(this))
    gunner->setAILevel(level);
  for (CVehicleTurret* turret : m_Turrets)
    if (CBot* bot = firstBotOf(turret))
      bot->setAILevel(level);
}

void CLandObject::getWeaponKinds(std::vector<SWeaponKind>& kinds)
{
  // Replaces the caller's content instead of appending; the address test skips copying the list
  // onto itself.
  if (&kinds != &m_WeaponKinds)
    kinds = m_WeaponKinds;
}
} // namespace SimulationSystem
