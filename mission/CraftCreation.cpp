// Craft creation: the aircraft and vehicles of the mission, flown or driven by the AI or by the
// local player, and what a player's craft reports to the controller.
#include "mission/GameMission.h"
#include "mission/ReportedCraft.h"

#include "crew/bot/Bot.h"
#include "crew/character/BotCharacter.h"
#include "crew/character/CharacterDesc.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/common/UVarValues.h"
#include "interfaces/mission/MissionCraft.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/PlaneWeaponMod.h"
#include "mission/CraftSetup.h"
#include "mission/GameChat.h"
#include "mission/MissionHost.h"
#include "mission/MissionRecords.h"
#include "objects/Controlled.h"
#include "objects/CountryCoalition.h"
#include "objects/Damage.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "platform/MessageBox.h"
#include "turrets/Turret.h"
#include "vehicles/LandObject.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace SimulationSystem
{
using namespace MissionManagerSpace;
using namespace MissionRecords;

namespace
{
constexpr std::uint16_t COMMAND_FLAGS = 2;
// A player's gunners aim at this level whatever the mission says.
constexpr std::uint8_t PLAYER_GUNNER_AI_LEVEL = 4;

// Set by the first player craft since a mission object was made; a second one is reported.
std::atomic<bool> g_PlayerCraftMade{false};

// The cast to unsigned makes the shift well defined for negative masks; 0x12345678 gives 0x12.
std::uint8_t topByte(std::int32_t value)
{
  return std::uint8_t(std::uint32_t(value) >> 24);
}

// A crew member's configuration names its standard hand guns.
constexpr int DEFAULT_CREW_GUNS = 4;
// The character's hand guns: crew mask bits past these are dropped.
constexpr int CREW_GUN_BITS = 16;
// Crew animation 0 is the figure's clothing variant the setup and an ace's AI level choose.
constexpr std::int32_t CREW_ANIMATION = 0;
constexpr std::uint8_t ACE_AI_LEVEL = 4;
constexpr std::int32_t ACE_ANIMATION_VARIANT = 1;

// Turns the setup's choices into a bit mask of hand guns, where n is the number of standard guns.
// With n = 4, content[2] set gives bits 0 to 3, content[3] adds bit 4, and content[6] = 2 clears
// bit 5 and sets bit 6, so together they give 0x5F.
std::uint16_t buildGunMask(const std::int32_t content[9], int n)
{
  std::uint32_t mask = 0;
  // An index outside 0 to 15 yields no bit, which keeps the shift within range. The 64-bit index
  // keeps n plus a large content value from overflowing.
  auto bit = [](std::int64_t index) { return index >= 0 && index < CREW_GUN_BITS ? 1u << index : 0u; };
  if (content[2])
    mask |= n <= 0 ? 0u : (n >= CREW_GUN_BITS ? 0xFFFFu : bit(n) - 1u);
  if (content[3])
    mask |= bit(n);
  if (content[6])
  {
    // Clearing must come before setting: with content[6] equal to 1 both steps address the same
    // bit, and the gun has to end up in the mask.
    mask &= ~bit(std::int64_t(n) + 1);
    mask |= bit(std::int64_t(n) + content[6]);
  }
  return std::uint16_t(mask);
}

// One "weaponmode" block as a mask chooses it: the animation argument and the turret text.
struct SWeaponModeChoice
{
  // A negative argument or turret number means the block has nothing of that kind to apply;
  // applyWeaponModes skips it.
  std::int32_t m_iArgument = -1;
  float m_fValue = 0.0f;
  std::int32_t m_iTurret = -1;
  std::string m_sTurretText;
};

// The block's parameter is a bit number of the mask; a number no mask can hold is never set.
std::vector<SWeaponModeChoice> chooseWeaponModes(const CFGREADER* config, std::int32_t mask)
{
  std::vector<SWeaponModeChoice> choices;
  // Blocks are numbered from 1, and the walk ends at the first number that has no block. A null
  // configuration gives an empty list.
  for (int i = 1; const CFGREADER* block = config ? config->GetBlock("weaponmode", i) : nullptr; ++i)
  {
    const int bit = std::atoi(block->GetParam());
    // The range test has to precede the shift, because shifting a 32-bit value by 32 or more is
    // undefined. With mask 9, blocks 0 and 3 are on and block 1 is off.
    const bool on = bit >= 0 && bit < 32 && (std::uint32_t(mask) >> bit & 1u);
    SWeaponModeChoice& choice = choices.emplace_back();
    choice.m_iArgument = block->GetVarInt("planemodarg", -1);
    choice.m_fValue = on ? 1.0f : 0.0f;
    choice.m_iTurret = block->GetVarInt("turretid", -1);
    // A block that is off also names a turret, its default one, so a choice is produced for each
    // block and not just for those the mask selects.
    choice.m_sTurretText = block->GetVarString(on ? "turretmod" : "turretdefault", "");
  }
  return choices;
}

// The aircraft creates the turret and attaches it in its start-up steps.
void queueAircraftTurretMod(CPhysicsBody& craft, std::int32_t site, const std::string& path)
{
  if (auto* aircraft = dynamic_cast<IMissionAircraft*>(&craft))
    aircraft->setIndexedText(site, path.c_str());
}

// The mask on the aircraft: its weapon modes and command 20013.
void storeWeaponMods(CPhysicsBody& craft, std::int32_t mask)
{
  // An aircraft takes the mask through its own interface; any other body receives it as a raw
  // command with the same bits.
  if (auto* aircraft = dynamic_cast<IMissionAircraft*>(&craft))
    aircraft->setWeaponMods(mask);
  else
    craft.setCommandI(CGameMission::CMD_WEAPON_MODS, std::uint32_t(mask), COMMAND_FLAGS);
}

// An AI craft's gunners were seated while it was being built, before their stations had their
// kind, so no controller took the seats then: their AI gunners take them now.
void manTurretsWithAI(CPhysicsBody& craft)
{
  for (const auto& [child, link] : craft.getChildren())
  {
    auto* turret = dynamic_cast<CTurret*>(child);
    auto* place = dynamic_cast<CControlled*>(child);
    auto* gunner = place ? dynamic_cast<CBot*>(place->getCrewMember()) : nullptr;
    // Gunners that already hold a controller are left alone, so calling this again does not reseat
    // them.
    if (turret && gunner && !gunner->getCurrentController())
      gunner->selectControllerForType(turret->getGameObjectType());
  }
}

} // namespace

// The model is the file of visual image 0; a missing body or image gives an empty string.
std::string CGameMission::modelNameOf(const CPhysicsBody* body)
{
  if (!body)
    return {};
  auto image = body->getVisualImages().find(0);
  return image == body->getVisualImages().end() ? std::string() : std::string(image->second.m_FileName);
}

// Re-arms the check in postPlayerCraft, so that the next player craft counts as the first again.
void clearPlayerCraftFlag()
{
  g_PlayerCraftMade = false;
}

// Looks at the low byte only. Control 0 is the AI at any level; 0x80 is the AI when the record has
// a nonzero level and a player otherwise; 1 is a player.
bool CGameMission::isPlaneAIControlled(std::int32_t control, std::int32_t aiLevel)
{
  const std::int32_t low = control & 0xFF;
  return ((low & 0x80) && aiLevel != 0) || low == 0;
}

// Unlike the plane test, this uses the sign of the whole value: -1 is the AI when the level is
// nonzero, 0 is always the AI, and a positive value is a player.
bool CGameMission::isVehicleAIControlled(std::int32_t control, std::int32_t aiLevel)
{
  return (control < 0 && aiLevel != 0) || control == 0;
}

SCrewMasks CGameMission::makeCrewMasks(const std::int32_t content[9], int defaultGuns, bool unlimitedAmmo)
{
  SCrewMasks masks;
  // content[1] takes precedence and is shifted by one, so 2 gives variant 3. Variant 1 is left for
  // content[0] alone, and 0 tells giveCrewMasks to leave the figure as it is.
  masks.m_iAnimationVariant = content[1] ? content[1] + 1 : (content[0] ? 1 : 0);
  masks.m_uGuns = buildGunMask(content, defaultGuns);
  // Unlimited ammunition covers exactly the guns the crew member carries.
  masks.m_uUnlimitedGuns = unlimitedAmmo ? masks.m_uGuns : 0;
  return masks;
}

// Both values are corrected in place: if the configuration rejects the mask, or the payload under
// that mask, they become mask 1 and payload 0 together. The callers carry on with whatever is left
// in the variables, so they do not look at the result.
bool CGameMission::checkWeaponMods(const CFGREADER* craftConfig, std::int32_t& mask, std::int16_t& payload)
{
  const MPlaneWeaponMod mods(craftConfig);
  if (mods.checkWMMask(mask) && mods.isValidAmmunition(payload, mods.getMaskByInt(mask).c_str()))
    return true;
  mask = 1;
  payload = 0;
  return false;
}

// Shared first half of making a plane or a vehicle. The setup pointer comes back null for an AI
// craft and non-null for a player's, which is why callers dereference it only on their player
// branch. It refers to the host's stored setup, so changes made through it persist there.
CGameObject* CGameMission::createCraftObject(const MCraft& craft, bool ai, std::int32_t country, SCraftSetup*& setup)
{
  setup = ai ? nullptr : &m_pHost->getCraftSetup(craft.getScript().c_str());
  SObjectAttr attr;
  // A negative country means the one in the mission record.
  attr.m_CountryID = std::int16_t(country < 0 ? craft.getCountry() : country);
  // The top byte of the weapon mask travels in the attributes because they are handed over when
  // the object is created; the full mask is applied later.
  attr.m_CustomData = topByte(ai ? craft.getWMMask() : setup->m_Content[5]);
  CGameObject* made = m_pHost->createObject(craft.getScript().c_str(), 0, &attr);
  if (!made)
    return nullptr;
  if (auto* body = dynamic_cast<CPhysicsBody*>(made))
    body->setCommand(CMD_SPOTTER, float(craft.getSpotter()), COMMAND_FLAGS);
  markNoIcon(made, craft.getName());
  setDamageReporting(made, craft.getDamageThreshold(), craft.getDamageReport());
  return made;
}

// Builds an aircraft in a fixed order: pilot, flight model and record, turret crews, weapon
// choices, and finally guns. Each stage reads what the earlier ones left on the aircraft, so
// moving a call changes what the later ones find. Returns null without a record or a host, or when
// creation fails.
CGameObject* CGameMission::createPlane(MPlane* plane, std::int32_t control, std::int32_t country)
{
  if (!plane || !m_pHost)
    return nullptr;
  const bool ai = isPlaneAIControlled(control, plane->getAILevel());
  SCraftSetup* setup = nullptr;
  CGameObject* made = createCraftObject(*plane, ai, country, setup);
  auto* body = dynamic_cast<CPhysicsBody*>(made);
  // An object that is not a physics body is handed back as made, with no crew or weapons set up.
  if (!body)
    return made;
  const auto aiLevel = std::uint8_t(plane->getAILevel());
  // The pilot first: the flight model is made for the crew it finds.
  if (CBot* pilot = seatPilot(*body, aiLevel, !ai))
  {
    // seatPilot raises the human flag but does not lower it, so the AI case clears it here. For a
    // player, the craft's actual country becomes the local one, which matters when the caller
    // overrode the record's country.
    if (ai)
      pilot->setHumanControlled(false);
    else
      takeLocalCountry(made->getAttr().m_CountryID);
  }
  // The flight model, the start and the record's options, then the turrets: they touch nothing the
  // record sets after them. The tactical code waits for the aircraft's code setup.
  if (auto* aircraft = dynamic_cast<IMissionAircraft*>(made))
  {
    aircraft->initTVK();
    aircraft->setStartMode(plane->getStartInAir());
    aircraft->applyMissionRecord(missionRecordOf(*plane));
  }
  // The raised gunner level depends on control being exactly 1. A plane that falls to a player
  // through 0x80 with level 0 keeps the record's level for its gunners.
  applyTurretCrews(*body, plane->getLimitAmmo(), plane->getVulnerable() ? 1 : 0,
                   control == 1 ? PLAYER_GUNNER_AI_LEVEL : aiLevel);
  if (!ai)
  {
    // This may correct the weapon mask and payload inside the setup, so it has to come before the
    // setup is reported to the controller.
    applyPlaneSetup(body, *setup);
    // The setup's skin replaces the record's only when its flag says one was chosen.
    const std::string skin = setup->m_iSkinSet.load() ? setup->m_sSkinName : plane->getSkin();
    postPlayerCraft(*setup, made->getName(), modelNameOf(body).c_str(), skin.c_str(), made->getAttr().m_CountryID,
                    plane->getTCode().c_str(), plane->getTCodeColor().c_str());
  }
  else
  {
    manTurretsWithAI(*body);
    if (CFGREADER* config = made->getConfig())
    {
      // Local copies are corrected, so the mission record keeps its own mask and payload for the
      // next craft made from it.
      std::int32_t mask = plane->getWMMask();
      std::int16_t payload = std::int16_t(plane->getPayloadId());
      checkWeaponMods(config, mask, payload);
      applyWeaponModes(*body, mask);
      storeWeaponMods(*body, mask);
    }
    // An ace's figure wears its own variant.
    auto* character = dynamic_cast<CBotCharacter*>(seatedBot(*body));
    if (character && aiLevel == ACE_AI_LEVEL)
      character->setAnimationVariant(CREW_ANIMATION, ACE_ANIMATION_VARIANT);
  }
  // The weapon modes, payload and ammunition options are set: the guns can be built.
  if (auto* aircraft = dynamic_cast<IMissionAircraft*>(made))
    aircraft->initGunsAndAmmunition();
  return made;
}

// Country, coalition and chat have to change together: the coalition is derived from the country,
// and the chat keeps its own setting.
void CGameMission::takeLocalCountry(std::int32_t country)
{
  m_iLocalCountry = country;
  m_iLocalCoalition = std::int8_t(countryCoalition(m_pMissionManager, country));
  if (CGameChat* chat = m_pHost ? m_pHost->getChatObject() : nullptr)
    chat->setLocalCountry(country);
}

// Gives null both when the body has no crew place and when the place holds something other than a
// bot.
CBot* CGameMission::seatedBot(CPhysicsBody& body)
{
  auto* place = dynamic_cast<CControlled*>(&body);
  return place ? dynamic_cast<CBot*>(place->getCrewMember()) : nullptr;
}

// Works on a pilot who is already seated and creates none; an aircraft without one gives null, and
// createPlane then skips the pilot settings.
CBot* CGameMission::seatPilot(CPhysicsBody& craft, std::uint8_t aiLevel, bool human)
{
  CBot* pilot = seatedBot(craft);
  if (!pilot)
    return nullptr;
  if (human)
    pilot->setHumanControlled(true);
  pilot->setAILevel(aiLevel);
  return pilot;
}

// Visits the direct children only, so a turret mounted on another child is not reached. The damage
// mode goes to the turret and to its gunner separately, because each has its own damage component.
void CGameMission::applyTurretCrews(CPhysicsBody& craft, bool limitAmmo, std::uint8_t damageMode,
                                    std::uint8_t gunnerLevel)
{
  for (const auto& [child, link] : craft.getChildren())
  {
    auto* turret = dynamic_cast<CTurret*>(child);
    if (!turret)
      continue;
    turret->setLimitAmmo(limitAmmo);
    if (CDamage* damage = turret->getDamage())
      damage->setDamageMode(damageMode);
    if (CBot* gunner = seatedBot(*turret))
    {
      gunner->setAILevel(gunnerLevel);
      if (CDamage* damage = gunner->getDamage())
        damage->setDamageMode(damageMode);
    }
  }
}

namespace
{
// The mission's description of a ground unit: AI level, properties, vulnerability, the services
// it offers (the aircraft repair repeats the repair time) and its crew's default country.
void applyLandObjectSetup(CLandObject& land, const MVehicle& vehicle)
{
  land.setAILevel(std::uint8_t(CGameMission::landObjectAILevel(vehicle.getAILevel())));
  land.setEngageable(vehicle.getEngageable() ? 1 : 0);
  land.setAmmoLimited(vehicle.getLimitAmmo() ? 1 : 0);
  land.setDeleteAfterDeath(vehicle.getDeleteAfterDeath() ? 1 : 0);
  land.setDamageMode(vehicle.getVulnerable() ? 1 : 0);
  // The position in this array tells setServices which service a time belongs to, so the entries
  // must keep their order.
  const float services[CVehicleMaintenance::SERVICE_COUNT] = {vehicle.getRepairTime(), vehicle.getRehealTime(),
                                                               vehicle.getRearmTime(), vehicle.getRefuelTime(),
                                                               vehicle.getRepairTime()};
  land.setServices(services, CVehicleMaintenance::SERVICE_COUNT, vehicle.getMaintenanceRadius());
  land.setDefaultCountry(std::int16_t(vehicle.getCountry()));
}
} // namespace

// The ground counterpart of createPlane. The object's class decides whether the record's ground
// settings apply; creation succeeds without them if it is not a land object.
CGameObject* CGameMission::createVehicle(MVehicle* vehicle, std::int32_t control, std::int32_t country)
{
  if (!vehicle || !m_pHost)
    return nullptr;
  const bool ai = isVehicleAIControlled(control, vehicle->getAILevel());
  SCraftSetup* setup = nullptr;
  CGameObject* made = createCraftObject(*vehicle, ai, country, setup);
  if (auto* land = dynamic_cast<CLandObject*>(made))
    applyLandObjectSetup(*land, *vehicle);
  // Skin, tactical code, the crew and turrets and the platform's setup come with their classes.
  // A player's vehicle that is no physics platform names itself; the craft keys need a platform.
  if (made && !ai)
    postPlayerCraft(*setup, made->getName(), nullptr, nullptr, made->getAttr().m_CountryID,
                    vehicle->getTCode().c_str(), vehicle->getTCodeColor().c_str());
  return made;
}

// Applies a player's chosen setup to the aircraft. Its weapon mask and ammunition may be rewritten
// in the setup itself, so the weapon modes, the spawn settings and the later report to the
// controller agree on the same values.
void CGameMission::applyPlaneSetup(CPhysicsBody* aircraft, SCraftSetup& setup)
{
  if (!aircraft)
    return;
  giveCrewMasks(*aircraft, setup.m_Content);
  // Has to run before the lines below, which read the mask and payload it may replace.
  checkWeaponMods(aircraft->getConfig(), setup.m_Content[5], setup.m_iAmmunition);
  applyWeaponModes(*aircraft, setup.m_Content[5]);
  storeWeaponMods(*aircraft, setup.m_Content[5]);
  if (auto* plane = dynamic_cast<IMissionAircraft*>(aircraft))
    plane->applySpawnSettings(spawnSettingsOf(setup));
}

void CGameMission::giveCrewMasks(CPhysicsBody& craft, const std::int32_t content[9]) const
{
  CBot* bot = seatedBot(craft);
  if (!bot)
    return;
  auto* character = dynamic_cast<CBotCharacter*>(bot);
  CFGREADER* config = character ? character->getConfig() : nullptr;
  // The crew figure's configuration decides how many standard guns there are; with a count of 3
  // the extra gun moves from bit 4 to bit 3.
  const int guns = config ? config->GetVarInt("numDefaultGuns", DEFAULT_CREW_GUNS) : DEFAULT_CREW_GUNS;
  const SCrewMasks masks = makeCrewMasks(content, guns, m_pHost && m_pHost->getDifficultySwitch("unlimitAmmo"));
  if (character && masks.m_iAnimationVariant)
    character->setAnimationVariant(CREW_ANIMATION, masks.m_iAnimationVariant);
  // The gun masks reach the bot even when it is not a character figure; only the clothing variant
  // needs one.
  SCharacterDesc desc;
  desc.m_uWeaponMask = masks.m_uGuns;
  desc.m_uUnlimitedMask = masks.m_uUnlimitedGuns;
  bot->applyBotDesc(&desc);
}

// Blocks that are off are applied too, writing 0 to their animation argument and queuing their
// default turret, so the result does not depend on which modes were set before.
void CGameMission::applyWeaponModes(CPhysicsBody& aircraft, std::int32_t mask)
{
  auto* plane = dynamic_cast<IMissionAircraft*>(&aircraft);
  for (const SWeaponModeChoice& choice : chooseWeaponModes(aircraft.getConfig(), mask))
  {
    if (plane && choice.m_iArgument >= 0)
      plane->setAnimationArg(choice.m_iArgument, choice.m_fValue);
    if (choice.m_iTurret >= 0 && !choice.m_sTurretText.empty())
      queueAircraftTurretMod(aircraft, choice.m_iTurret, choice.m_sTurretText);
  }
}

// Copies the options that applyMissionRecord takes. The weapon mask is absent because it is
// checked first and stored through a separate call.
SMissionAircraftRecord CGameMission::missionRecordOf(const MPlane& plane)
{
  SMissionAircraftRecord record;
  record.m_bEngageable = plane.getEngageable();
  record.m_bVulnerable = plane.getVulnerable();
  record.m_bLimitAmmo = plane.getLimitAmmo();
  record.m_bDeleteAfterDeath = plane.getDeleteAfterDeath();
  record.m_iPayload = plane.getPayloadId();
  record.m_fFuel = plane.getFuel();
  record.m_sSkin = plane.getSkin();
  record.m_iCallSign = plane.getCallSign();
  record.m_iCallNumber = plane.getCallNum();
  record.m_fRouteTime = plane.getRouteTime();
  record.m_bRTBDecision = plane.getRTBDecision() != 0;
  return record;
}

// Collects what a player's aircraft needs at spawn from the chosen setup and the host's difficulty
// switches. The setup must already have been through checkWeaponMods, since its mask and payload
// are copied unchecked.
SAircraftSpawnSettings CGameMission::spawnSettingsOf(const SCraftSetup& setup) const
{
  SAircraftSpawnSettings settings;
  settings.m_iWeaponMods = setup.m_Content[5];
  settings.m_fFuel = setup.m_fFuel;
  settings.m_iPayload = setup.m_iAmmunition;
  settings.m_fParallax = setup.m_fGunParallax;
  settings.m_fBombFuse = setup.m_fSetting;
  // The skin is a fixed-size buffer that may be filled to its last character, so its length is
  // bounded instead of relying on a terminator. Without a chosen skin the field stays empty.
  if (setup.m_iSkinSet.load())
    settings.m_sSkin.assign(setup.m_sSkinName, strnlen(setup.m_sSkinName, sizeof(setup.m_sSkinName)));
  // Without a host every switch reads as off.
  const auto on = [this](const char* key) { return m_pHost && m_pHost->getDifficultySwitch(key); };
  settings.m_bInvulnerability = on("invulnerability");
  settings.m_bNoBreak = on("noBreak");
  settings.m_bUnlimitFuel = on("unlimitFuel");
  settings.m_bUnlimitAmmo = on("unlimitAmmo");
  settings.m_bNoMisfire = on("noMisfire");
  settings.m_bAimingHelp = on("aimingHelp");
  settings.m_bCourseWeaponsAimingHelp = on("courseWeaponsAimingHelp");
  settings.m_bSimpleDevices = on("simpleDevices");
  settings.m_bAutoThrottle = on("autoThrottle");
  settings.m_bAutoMix = on("autoMix");
  settings.m_bAutoRadiator = on("autoRadiator");
  settings.m_bAutoThrottleLimit = on("autoThrottleLimit");
  settings.m_bEngineNoStop = on("engineNoStop");
  settings.m_bHotEngine = on("hotEngine");
  settings.m_bNoMoment = on("noMoment");
  settings.m_bAutoCoordination = on("autoCoordination");
  settings.m_bEasyFlight = on("easyFlight");
  settings.m_bAutoPilot = on("autoPilot");
  return settings;
}

// Creates the named turret and attaches it to the platform at the given site. An empty name gives
// null and changes nothing.
CGameObject* CGameMission::setVehicleTurretMod(CPhysicsBody* platform, std::int32_t turretId, const char* name,
                                               bool unlimitedAmmo)
{
  if (!platform || !m_pHost || !name || !*name)
    return nullptr;
  // The platform's attributes are copied so that the turret belongs to the same country.
  SObjectAttr attr = platform->getAttr();
  CGameObject* made = m_pHost->createObject(name, 0, &attr);
  if (auto* turret = dynamic_cast<CTurret*>(made))
    turret->setLimitAmmo(!unlimitedAmmo);
  if (auto* body = dynamic_cast<CPhysicsBody*>(made))
    platform->attachChild(body, turretId);
  // The new turret's seats join the platform's crew places.
  if (auto* controlled = dynamic_cast<CControlled*>(platform))
    controlled->rebuildPlaceTable();
  return made;
}

// Makes the craft a request names, records its mission name and places it. A null result means an
// unknown id, another kind of mission object or failed creation, and positionOut is then left
// untouched.
CGameObject* CGameMission::createCraftForRequest(const SStructMessage& request, double* positionOut)
{
  MissionObject* source = m_pMissionManager ? m_pMissionManager->getObjectByID(request.m_iParam1) : nullptr;
  if (!source)
    return nullptr;
  // Parameter 0 gives control 1, a player; 1 gives 0, the AI; 2 gives -1, which is the AI if the
  // record has a nonzero level and a player otherwise.
  const std::int32_t control = 1 - request.m_iParam2;
  CGameObject* made = nullptr;
  // The type check is what makes the static casts valid, so each type must stay paired with its
  // own class.
  if (source->getType() == MOT_VEHICLE)
    made = createVehicle(static_cast<MVehicle*>(source), control, -1);
  else if (source->getType() == MOT_PLANE)
    made = createPlane(static_cast<MPlane*>(source), control, -1);
  if (!made)
    return nullptr;
  if (auto* body = dynamic_cast<CPhysicsBody*>(made))
    body->setMissionObjectName(source->getName().c_str());
  placeAs(made, *source);
  // The caller's buffer must have room for three doubles.
  if (positionOut)
    std::memcpy(positionOut, source->getPosition(), 3 * sizeof(double));
  return made;
}

void CGameMission::postPlayerCraft(const SCraftSetup& setup, const char* objectName, const char* modelName,
                                   const char* skin, std::int32_t country, const char* missionTCode,
                                   const char* missionTColors)
{
  // exchange sets the flag and returns its old value in one step, so of two simultaneous calls
  // just one sees false. A second craft brings up the message box, and its messages are still
  // posted afterwards.
  if (g_PlayerCraftMade.exchange(true))
    MessageBox("Double human plane created", "!!! AHTUNG !!!", MB_OK);
  postCraftMessages(setup, objectName, modelName, skin, country, missionTCode, missionTColors);
}

// Posts the content, the model where there is one, and then the text list, in that order. Without
// a world or an output queue nothing is posted.
void CGameMission::postCraftMessages(const SCraftSetup& setup, const char* objectName, const char* modelName,
                                     const char* skin, std::int32_t country, const char* missionTCode,
                                     const char* missionTColors)
{
  CAsyncMessageQueue* queue = m_pWorld ? m_pWorld->getOutQueue() : nullptr;
  if (!queue)
    return;
  const std::size_t nameLength = std::strlen(objectName ? objectName : "");
  // The buffer holds the raw content numbers followed by the name and a zero byte: a five-letter
  // name adds six bytes. Zero filling supplies the terminator, and a null name leaves just that
  // byte.
  std::vector<std::uint8_t> content(sizeof(setup.m_Content) + nameLength + 1, 0);
  std::memcpy(content.data(), setup.m_Content, sizeof(setup.m_Content));
  if (nameLength)
    std::memcpy(content.data() + sizeof(setup.m_Content), objectName, nameLength);
  queue->PostOutMessage(MOUT_CRAFT_CONTENT, content.data(), std::int32_t(content.size()), setup.m_iAmmunition);
  if (modelName)
  {
    // Two texts share one message, model first and skin second, each closed by its own zero byte;
    // a missing skin leaves an empty second text.
    std::string names = std::string(modelName) + '\0' + (skin ? skin : "") + '\0';
    queue->PostOutMessage(MOUT_CRAFT_MODEL, names.data(), std::int32_t(names.size()));
  }
  const std::string list = makeCraftListText(setup, modelName, skin, country, missionTCode, missionTColors);
  // The extra byte sends the terminator along with the text.
  queue->PostOutMessage(MOUT_CRAFT_LIST, list.c_str(), std::int32_t(list.size() + 1));
}

// Builds a nested text: the content numbers become a table inside the record, and the record
// becomes the "list" value of the outer set.
std::string CGameMission::makeCraftListText(const SCraftSetup& setup, const char* modelName, const char* skin,
                                            std::int32_t country, const char* missionTCode,
                                            const char* missionTColors) const
{
  SUVarValues record;
  if (modelName)
  {
    record.set("planeSkin", skin ? skin : "");
    record.set("planeMgm", modelName);
    record.set("planeAmmunition", int(setup.m_iAmmunition));
  }
  const std::string code(setup.m_sTacticalCode, strnlen(setup.m_sTacticalCode, sizeof(setup.m_sTacticalCode)));
  const std::string colours(setup.m_sTacticalColours,
                            strnlen(setup.m_sTacticalColours, sizeof(setup.m_sTacticalColours)));
  // Code and colours are taken as a pair from one source. If the setup has a code but no colours,
  // the colours are sent empty rather than mixed with the mission's.
  const bool fromSetup = !code.empty() || !colours.empty();
  record.set("tcode", fromSetup ? code : std::string(missionTCode ? missionTCode : ""));
  record.set("tcolors", fromSetup ? colours : std::string(missionTColors ? missionTColors : ""));
  record.set("country", int(country));
  record.set("season", getSeasonPrefix());
  SUVarValuesTable contents;
  // Rows have no index of their own, so their order is what identifies each content number.
  for (std::int32_t value : setup.m_Content)
    contents.addRow().set("value", int(value));
  record.set("contentList", contents.getString());
  SUVarValues outer;
  outer.set("list", record.getString());
  return outer.getString();
}
} // namespace SimulationSystem
