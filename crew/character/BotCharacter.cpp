/*
 * Sets up and tears down a configured human figure. init runs the base bot first, then reads the
 * single-valued keys, then walks the repeated lines to fill the clothes, animators, guns,
 * replicated arguments and eject delays, and finally picks starting choices from those lists. The
 * order of lines in the configuration matters, because guns, cloth variants and eject delays are
 * later addressed by position. applyBotDesc and setAnimationVariant adjust the loaded figure, and
 * deinit drops the animators and guns before the base shuts down.
 */
#include "crew/character/BotCharacter.h"

#include "crew/character/CharacterAnimator.h"
#include "crew/HandGun.h"
#include "crew/character/CharacterDesc.h"
#include "interfaces/common/CfgReader.h"
#include "objects/FlareStore.h"
#include "objects/GameObjectTypes.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
constexpr float BOT_CHARACTER_STEPS_PER_SECOND = 50.0f;
constexpr float PARACHUTE_MASS = 5.0f;
const char* const DEFAULT_FLARE_PATH = "LuaScripts/WorldObjects/Ballistics/Flare.txt";

// Cuts off the fraction: 3.0 seconds give 150 steps, 2.99 give 149, and anything under 0.02 gives
// 0.
std::int32_t steps(float seconds)
{
  return std::int32_t(seconds * BOT_CHARACTER_STEPS_PER_SECOND);
}

// The values follow the order of the names in KEY_LIST, against which GetVarID matches a line.
// Change the two together.
enum EListKey : char
{
  KEY_CLOTH = 0,
  KEY_ANIMATOR = 1,
  KEY_GUN = 2,
  KEY_REPLICATED_ARG = 3,
  KEY_EJECT_DELAY = 4,
};
} // namespace

CBotCharacter::CBotCharacter(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CBot(gid, typeId, world)
{
}

// Defined here rather than in the header, where the animator and flare store types are incomplete
// and their unique_ptr members could not be destroyed.
CBotCharacter::~CBotCharacter() = default;

bool CBotCharacter::init(CFGREADER* config, const SObjectAttr* attr)
{
  // If the base fails, none of the figure's own configuration is read.
  if (!CBot::init(config, attr))
    return false;
  bindWindForce(this);
  // Both bases have a readConfig, so each call has to name its class.
  CWindForce::readConfig(config);
  CParachuteHook::readConfig(config);
  readKeys(config);
  if (config)
    readLists(config);
  if (!m_Animators.empty())
  {
    // The first animator listed is the starting one. This pointer only borrows it; m_Animators
    // keeps ownership.
    m_pAnimator = m_Animators.front().m_pAnimator.get();
    setCollisionAnimation(animatorHash());
  }
  setParachuteMass(PARACHUTE_MASS);
  m_ImageAttrs |= IA_BLENDINGANIM;
  // With no delays listed the selection stays at -1, so it never points into an empty list.
  if (!m_EjectDelays.empty())
    m_iSelectedEjectDelay = 0;
  const float rearm = config ? config->GetVarFloat("ReArmTime", 0.0f) : 0.0f;
  // Turns a duration into a rate: a time of 120 gives about 0.0083. A missing, zero or negative
  // time keeps the default of 1/60 and avoids dividing by zero.
  if (rearm > 0.0f)
    m_fRearmRate = 1.0f / rearm;
  return true;
}

void CBotCharacter::readKeys(CFGREADER* config)
{
  // An empty reader takes the place of a null configuration, so every key below falls back to its
  // default. readLists has no such fallback and is called only with a configuration.
  CFGREADER empty;
  const CFGREADER& c = config ? *config : empty;
  m_iDirtArg = c.GetVarInt("DirtArg", 333);
  m_iFaceArg = c.GetVarInt("FaceArg", 0);
  m_fFacePhase = c.GetVarFloat("FacePhase", 0.0f);
  m_iHealthMessage = c.GetVarInt("GUIHealthMessage", 0);
  m_bEjectWithoutCanopy = c.GetVarBoolean("EjectWithoutCanopy", false);
  m_iGogglesArg = c.GetVarInt("ProtectiveGlassesOnEyesArg", 24);
  m_iOxygenMaskArg = c.GetVarInt("OxygenMaskOnFaceArg", 25);
  m_iArmorArg = c.GetVarInt("ArmorArg", 0);
  m_bGunInClosedCockpit = c.GetVarBoolean("GunInClosedCockpit", false);
  m_bGunAlwaysDelegated = c.GetVarBoolean("GunAlwaysDelegated", false);
  m_iParachuteDelay = steps(c.GetVarFloat("ParachuteDelay", 3.0f));
  m_fMaxParachuteSpeed = c.GetVarFloat("MaxParachuteSpeed", 70.0f);
  m_fMinEjectAlt = c.GetVarFloat("MinEjectAlt", 10.0f);
  m_iEjectTryTimeout = steps(c.GetVarFloat("EjectTryTimeout", 8.0f));
  m_ScarfArgs[0] = c.GetVarInt("ScarfAxisYArg", 10);
  m_ScarfArgs[1] = c.GetVarInt("ScarfAxisZArg", 11);
  m_ScarfArgs[2] = c.GetVarInt("ScarfPhaseArg", 12);
  m_ScarfArgs[3] = c.GetVarInt("ScarfColorArg", 13);
  m_iGunVisArg = c.GetVarInt("GunVisArg", 0);
  m_pFlareStore = std::make_unique<SFlareStore>(m_pWorld);
  m_pFlareStore->load(c.GetVarString("FlarePath", DEFAULT_FLARE_PATH));
  m_bHeavyGunner = c.GetVarBoolean("HeavyGunner", false);
  // The key's spelling is the one the configurations use.
  m_fJumpRandomK = c.GetVarFloat("JupmRandomK", 1.0f);
}

void CBotCharacter::readLists(CFGREADER* config)
{
  const SCFGList keys(KEY_LIST);
  for (int i = 0; i < config->GetAllVars(); ++i)
  {
    const CFGVARIABLE* line = config->GetVar(i);
    switch (config->GetVarID(i, keys))
    {
    case KEY_CLOTH:
      addCloth(*line);
      break;
    case KEY_ANIMATOR:
      addAnimator(*line);
      break;
    case KEY_GUN:
      addGun(*line);
      break;
    case KEY_REPLICATED_ARG:
      addReplicatedArg(*line);
      break;
    case KEY_EJECT_DELAY:
      // A negative delay becomes 0, while the exponent is taken as written.
      m_EjectDelays.push_back({std::max(line->getFloat(0), 0.0f), line->getFloat(1)});
      break;
    default:
      break;
    }
  }
}

void CBotCharacter::addCloth(const CFGVARIABLE& line)
{
  // Lines with the same id share one entry: each adds a variant, numbered by its order, and the
  // last line's argument number holds for all of them.
  SCloth& cloth = m_Clothes[std::uint16_t(line.getInt(0))];
  cloth.m_Variants.push_back({line.text(1), line.getFloat(3)});
  cloth.m_iArgument = line.getInt(2);
}

void CBotCharacter::addAnimator(const CFGVARIABLE& line)
{
  // A line without a type counts as type 0, as does a negative result from the name lookup. Types
  // from 55 up are dropped before an animator is created.
  const std::int32_t type = line.valueCount() > 1 ? gameObjectTypeFromName(line.text(1)) : 0;
  if (type >= MAX_ANIMATOR_TYPE)
    return;
  const float delay = line.valueCount() > 2 ? line.getFloat(2) : 0.0f;
  SAnimatorEntry entry;
  entry.m_iObjectType = std::max(type, 0);
  // Rounds to the nearest step, unlike steps(): a delay of 0.25 gives 12.5 + 0.5 = 13 steps, where
  // steps() would give 12.
  entry.m_iDelay = std::int32_t(BOT_CHARACTER_STEPS_PER_SECOND * delay + 0.5f);
  entry.m_pAnimator = std::make_unique<CCharacterAnimator>(line.text(0));
  m_Animators.push_back(std::move(entry));
}

void CBotCharacter::addGun(const CFGVARIABLE& line)
{
  auto gun = std::make_unique<CHandGun>(this);
  gun->load(line.text(0));
  // Must run before the gun is added, since the default slot is the gun's own index: the third gun
  // without a slot gets 2. Both vectors grow together, so the same index fits both.
  m_GunSlots.push_back(std::uint16_t(line.valueCount() > 1 ? line.getInt(1) : int(m_Guns.size())));
  m_Guns.push_back(std::move(gun));
}

void CBotCharacter::addReplicatedArg(const CFGVARIABLE& line)
{
  SReplicatedArg arg;
  arg.m_iArgument = line.getInt(0);
  arg.m_fValue = line.getFloat(1);
  // Optional values left out keep the struct's defaults: copying from the lookout on, from the
  // dead off.
  if (line.valueCount() > 2)
    arg.m_bCopyLookout = line.getBool(2);
  if (line.valueCount() > 3)
    arg.m_bCopyDead = line.getBool(3);
  // The first line of an argument holds.
  m_ReplicatedArgs.emplace(arg.m_iArgument, arg);
}

bool CBotCharacter::deinit()
{
  m_pFlareStore.reset();
  // Both raw pointers refer into m_Animators, so they are cleared before the list frees what they
  // point to.
  m_pAnimator = nullptr;
  m_pPendingAnimator = nullptr;
  m_Animators.clear();
  m_iCurrentGun = -1;
  m_Guns.clear();
  m_GunSlots.clear();
  return CBot::deinit();
}

void CBotCharacter::applyBotDesc(const SBotDesc* desc)
{
  // A null description or one of another kind gives null here and changes nothing.
  const auto* character = dynamic_cast<const SCharacterDesc*>(desc);
  if (!character)
    return;
  m_uWeaponMask = character->m_uWeaponMask;
  for (std::size_t i = 0; i < m_Guns.size() && i < 16; ++i)
    if (character->m_uUnlimitedMask & (1u << i))
      m_Guns[i]->setUnlimited(true);
}

void CBotCharacter::setAnimationVariant(std::int32_t clothId, std::int32_t variant)
{
  const auto found = m_Clothes.find(std::uint16_t(clothId));
  // The full id is checked as well because the lookup uses only its low 16 bits: 65537 would
  // otherwise find cloth 1. The end test must come before the variant count is read through the
  // iterator.
  if (clothId < 0 || clothId > 0xFFFF || found == m_Clothes.end() || variant < 0 ||
      std::size_t(variant) >= found->second.m_Variants.size())
    return;
  found->second.m_uSelected = std::uint16_t(variant);
}

} // namespace SimulationSystem
