// Bomb holders, ammunition variants, bomb doors, gun muzzle points, sector limits and the cockpit.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/cockpit/Instruments.h"

#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/CockpitInstruments.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <cstdlib>
#include <string>

namespace SimulationSystem
{
namespace
{
constexpr float PAYLOAD_DEG_TO_RAD = 0.017453292f;

// A key of a family: its name with the index in decimal, no leading zero ("Bomb" 5 → "Bomb5").
std::string familyKey(const char* stem, int index)
{
  return stem + std::to_string(index);
}

// Every block of that name whose parameter text, read as an index, lies in 0..last.
template <class F>
void forEachIndexedBlock(CFGREADER* config, const char* name, int last, F&& read)
{
  // Blocks are counted from 1 and the first missing number ends the search. The count is only the
  // block's place in the file; the record index comes from its parameter.
  for (int i = 1;; ++i)
  {
    CFGREADER* block = config->GetBlock(name, i);
    if (!block)
      return;
    // Text that does not start with a number reads as 0 and so selects record 0. An index outside
    // 0..last is skipped and the search goes on.
    const int index = std::atoi(block->GetParam());
    if (index >= 0 && index <= last)
      read(block, index);
  }
}

void readFloats(CFGREADER* block, const char* key, float* out, int count)
{
  block->GetVarFloatVector(key, out, count);
}
} // namespace

void CPlane::readGunPoints(CFGREADER* config)
{
  for (int gun = 0; gun < MAX_GUNS; ++gun)
  {
    SPlaneGun& record = m_Guns[gun];
    // The record keeps its coordinates as doubles while the reader fills floats, hence the
    // temporary. They are copied only when the read succeeds, so a missing key leaves the record's
    // point unchanged.
    float coord[3] = {};
    if (config->GetVarFloatVector(familyKey("Gun_Coord", gun).c_str(), coord, 3))
      for (int k = 0; k < 3; ++k)
        record.m_Coord[k] = coord[k];
    readFloats(config, familyKey("Deviation", gun).c_str(), record.m_Deviation, 5);
  }
}

// Has to come before readAmmunition, which fills only the entries it finds. The record declares no
// initial values for its gun and bomb indices, so the −1 set here is what marks the others as
// empty.
void CPlane::resetAmmunition()
{
  for (SAmmunitionRecord& record : m_Ammunition)
    record.reset();
}

void CPlane::readBombHolders(CFGREADER* config)
{
  forEachIndexedBlock(config, "BombHolder", MAX_BOMB_HOLDERS - 1,
                      [&](CFGREADER* block, int index) { readBombHolder(block, m_BombHolders[index]); });
}

void CPlane::readBombHolder(CFGREADER* block, SBombHolder& holder)
{
  // Starting from a fresh holder drops all earlier state, so when two blocks name the same index
  // the later one replaces the first entirely.
  holder = SBombHolder();
  holder.m_fReloadTimer = SBombHolder::FIRST_RELOAD;
  // The vector read takes no default argument, so the default is put in place before the key is
  // read.
  holder.m_Direction[0] = 1.0f;
  holder.m_iAttachIdx = block->GetVarInt("AttachIdx", 20);
  holder.m_fReloadTime = block->GetVarFloat("ReloadTime", 3.0f);
  readFloats(block, "Direction", holder.m_Direction, 3);
  // Configured in degrees and kept in radians: 90 becomes about 1.5708.
  holder.m_fRotation = block->GetVarFloat("Rotation", 0.0f) * PAYLOAD_DEG_TO_RAD;
  readFloats(block, "PushRange", holder.m_PushRange, 3);
  readFloats(block, "AttachPos", holder.m_AttachPos, 3);
  holder.m_iBombDoor = block->GetVarInt("BombDoor", -1);
  const char* convex = block->GetVarString("Convex", "");
  // An empty or overlong name leaves both the text and the pointer unset. A name that fits but
  // matches no convex is kept with a null pointer.
  if (*convex && fitsText("Convex", convex, SBombHolder::CONVEX_TEXT))
  {
    holder.m_sConvex = convex;
    holder.m_pConvex = findMainConvex(convex);
  }
  holder.m_fBombHolderMass = block->GetVarFloat("BombHolderMass", 0.0f);
  holder.m_fBombHolderCxaS = block->GetVarFloat("BombHolderCxaS", 0.0f);
  holder.m_fAttachedBombCxaS = block->GetVarFloat("AttachedBombCxaS", 0.0f);
  holder.m_fDamagedPushProp = block->GetVarFloat("DamagedPushProp", 0.002f);
  holder.m_bHideAttachedAmmo = block->GetVarBoolean("HideAttachedAmmo", false);
  holder.m_iThrowSoundType = block->GetVarInt("ThrowSoundType", 0);
  holder.m_fBombThrowDelay = block->GetVarFloat("BombThrowDelay", 0.0f);
  holder.m_iIsSmokeGenerator = block->GetVarInt("IsSmokeGenerator", -1);
  holder.m_iDropTankId = block->GetVarInt("DropTankID", -1);
  holder.m_fSmokeShiftX = block->GetVarFloat("smokePositionShiftX", 0.0f);
  holder.m_fSmokeShiftY = block->GetVarFloat("smokePositionShiftY", 0.0f);
  // The list ends at the first entry that names no holder.
  if (const CFGVARIABLE* blocked = block->GetVar("blockholders"))
    for (int i = 0; i < blocked->valueCount() && i < SBombHolder::MAX_HOLDERS; ++i)
    {
      const int index = blocked->getInt(i);
      if (!SBombHolder::isHolderIndex(index))
        break;
      // Entries that are not reached keep the −1 given by the holder's constructor.
      holder.m_BlockHolders[i] = index;
    }
  holder.m_bRead = true;
}

// Returns the first instance whose node has exactly this name, or null when there is no match or
// the aircraft has no main collision bounds. The pointer is not owned, so the holder that stores
// it depends on the bounds keeping that instance.
const void* CPlane::findMainConvex(const char* name) const
{
  const Collision::CAnimatedObject* bounds = getMainCollisionBounds();
  for (int i = 0; bounds && i < bounds->getInstanceCount(); ++i)
  {
    const Collision::CConvexInstance* convex = bounds->getInstance(i);
    if (convex && convex->getNode() && convex->getNode()->getName() == name)
      return convex;
  }
  return nullptr;
}

void CPlane::readAmmunition(CFGREADER* config)
{
  forEachIndexedBlock(config, "Ammunition", MAX_PAYLOADS - 1,
                      [&](CFGREADER* block, int index) { readAmmunitionBlock(block, m_Ammunition[index]); });
}

void CPlane::readAmmunitionBlock(CFGREADER* block, SAmmunitionRecord& record)
{
  const char* name = block->GetVarString("name", "");
  // With an overlong name the record keeps the empty one from its reset, and setPayloadVariant
  // then treats the variant as not configured.
  if (fitsText("name", name, SAmmunitionRecord::NAME_TEXT))
    record.m_sName = name;
  record.m_fAnimationVal = block->GetVarFloat("animationval", 0.0f);
  record.m_iDeployAll = block->GetVarInt("DeployAll", 0);
  record.m_iPrimaryAimingGun = block->GetVarInt("PrimaryAimingGun", 0);
  // Keys must be numbered without a gap, as the first missing one ends the list: with
  // GunAmmunition0, 1 and 3 present, gun 3 is not read. The bomb loop below follows the same rule.
  for (int gun = 0; gun < SAmmunitionRecord::GUNS; ++gun)
  {
    const CFGVARIABLE* variable = block->GetVar(familyKey("GunAmmunition", gun).c_str());
    if (!variable)
      break;
    record.m_Guns[gun] = variable->getInt(0);
  }
  for (int bomb = 0; bomb < SAmmunitionRecord::BOMBS; ++bomb)
  {
    const CFGVARIABLE* variable = block->GetVar(familyKey("Bomb", bomb).c_str());
    if (!variable)
      break;
    record.m_Bombs[bomb] = variable->getInt(0);
    // The second value, the ordnance name, is optional. Without it, or when it is too long, the
    // bomb keeps its number and its name stays as it was.
    if (variable->valueCount() > 1 && fitsText("Bomb", variable->text(1), SAmmunitionRecord::ORDNANCE_TEXT + 1))
      record.m_BombNames[bomb] = variable->text(1);
  }
}

void CPlane::readBombDoors(CFGREADER* config)
{
  m_BombDoors.init(config);
}

void CPlane::readSectorLimits(CFGREADER* config)
{
  for (int i = 1;; ++i)
  {
    const CFGVARIABLE* variable = config->GetVarN("SectorLimits", i);
    if (!variable)
      break;
    // A short entry is skipped without keeping its place, so later ones move up: if the second of
    // three is short, the third is stored at position 1.
    if (variable->valueCount() < 4)
      continue;
    std::array<float, 4> limits{};
    for (int k = 0; k < 4; ++k)
      limits[std::size_t(k)] = variable->getFloat(k) * PAYLOAD_DEG_TO_RAD;
    // Limits are appended to those already held, so reading the same configuration twice would
    // double them.
    m_SectorLimits.push_back(limits);
  }
}

// Checks the block's variables as a whole, then creates the instruments from its inner blocks and
// the controls from its variables. An aircraft without a COCKPIT block is accepted silently.
void CPlane::initCockpit()
{
  static constexpr const char* METHOD = "SimulationSystem::CPlane::initCockpit";
  if (!m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, METHOD,
                                  "The pointer to the Airplane is NULL!\n\nAirplane class name: \"%s\"", getClassName());
    return;
  }
  CFGREADER* cockpit = getPointerToBlock("COCKPIT");
  if (!cockpit)
    return;
  const std::string errorText = std::string("File name:\n\"") + fileName() + "\"\n\nBlock [COCKPIT]\n\n";
  // Each name is followed by its exact number of values. The order matters as well, since a name's
  // position plus one becomes the element type passed to createCockpitElement.
  static const SCFGList ELEMENTS("Toggle:5;Lever:5;ReturnLever:7");
  // Nothing is created unless all variables pass, because createCockpitElement reads its values by
  // position without checking how many there are.
  if (!checkBlockVars(cockpit, ELEMENTS, errorText))
    return;
  TVK::CCockpitInstruments* instruments = m_pAeroplane->getPointerToCockpitInstruments();
  if (!instruments)
  {
    TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, METHOD,
                                  "The pointer to the CockpitInstruments is NULL!\n\nAirplane model name: \"%s\"",
                                  m_pAeroplane->getModelName().c_str());
    return;
  }
  // Errors from here on are collected instead of ending the work, so one run reports every bad
  // block, and whatever was created successfully stays.
  bool failed = false;
  for (int i = 0; i < cockpit->GetAllBlocks(); ++i)
  {
    CFGREADER* block = cockpit->GetBlock(i);
    if (!block)
    {
      TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, METHOD, "%sThe pointer to the Internal Block #%i is NULL!",
                                    errorText.c_str(), i + 1);
      failed = true;
    }
    else if (cockpit->GetBlockID(i, "INSTRUMENT") != 0)
    {
      TVK::CDebugInfo::errorMessage(19, 1, 1, __LINE__, METHOD,
                                    "%sUnknown Internal Block #%i found!\nBlock name: \"%s\"", errorText.c_str(), i + 1,
                                    block->GetName());
      failed = true;
    }
    else if (!initInstrument(block))
      failed = true;
  }
  for (int i = 0; i < cockpit->GetAllVars(); ++i)
    if (!createCockpitElement(*cockpit->GetVar(i), cockpit->GetVarID(i, ELEMENTS) + 1))
      failed = true;
  if (failed)
    TVK::CDebugInfo::errorMessage(12, 1, 1, __LINE__, METHOD, "%sCockpit is not initialized!", errorText.c_str());
}

// Uses the flight model and its instruments without a check, so it may be called only after
// initCockpit has tested both.
bool CPlane::initInstrument(CFGREADER* block)
{
  return createInstrument(*m_pAeroplane->getPointerToCockpitInstruments(), *block) == TVK::RESULT_OK;
}

bool CPlane::createCockpitElement(const CFGVARIABLE& variable, int type)
{
  // All three are declared outside the switch because the element points at one of them until
  // createElement is called. They end with this function, so the pointer is good only during that
  // call.
  TVK::SToggleSpecification toggle;
  TVK::SLeverSpecification lever;
  TVK::SReturnLeverSpecification returnLever;
  TVK::SCockpitElement element;
  element.m_iType = type;
  element.m_iID = variable.getInt(0);
  switch (type)
  {
  case TVK::COCKPIT_ELEMENT_TOGGLE:
  case TVK::COCKPIT_ELEMENT_LEVER:
  {
    // Toggle and lever share the name, argument and initial state through their base, while the
    // command belongs to each type and is picked separately below.
    TVK::SCockpitElementSpecification& description =
      type == TVK::COCKPIT_ELEMENT_TOGGLE ? static_cast<TVK::SCockpitElementSpecification&>(toggle) : lever;
    description.m_sName = variable.text(1);
    description.m_iArgument = variable.getInt(2);
    (type == TVK::COCKPIT_ELEMENT_TOGGLE ? toggle.m_sCommand : lever.m_sCommand) = variable.text(3);
    description.m_bOn = variable.getBool(4);
    element.m_pSpecification = &description;
    break;
  }
  // The order of values differs from the other two types: two commands come before the argument,
  // followed by the return time and the initial state.
  case TVK::COCKPIT_ELEMENT_RETURN_LEVER:
    returnLever.m_sName = variable.text(1);
    returnLever.m_sCommandUp = variable.text(2);
    returnLever.m_sCommandDown = variable.text(3);
    returnLever.m_iArgument = variable.getInt(4);
    returnLever.m_fReturnTime = variable.getFloat(5);
    returnLever.m_bOn = variable.getBool(6);
    element.m_pSpecification = &returnLever;
    break;
  default:
    return false;
  }
  return m_pAeroplane->getPointerToCockpitInstruments()->createElement(element) == TVK::RESULT_OK;
}

// Looks at every variable even after an error, so all mistakes are reported in one run. The number
// of values must match exactly, extra ones being refused too, and a block without variables
// passes.
bool CPlane::checkBlockVars(CFGREADER* block, const SCFGList& names, const std::string& errorText) const
{
  bool good = true;
  for (int i = 0; i < block->GetAllVars(); ++i)
  {
    const CFGVARIABLE* variable = block->GetVar(i);
    const int id = block->GetVarID(i, names);
    if (id < 0)
    {
      TVK::CDebugInfo::errorMessage(19, 1, 1, __LINE__, "SimulationSystem::CPlane::checkBlockVars",
                                    "%sUnknown Variable #%i found!\nVariable name: \"%s\"", errorText.c_str(), i + 1,
                                    variable->name());
      good = false;
    }
    else if (variable->valueCount() != names.count(std::size_t(id)))
    {
      TVK::CDebugInfo::errorMessage(20, 1, 1, __LINE__, "SimulationSystem::CPlane::checkBlockVars",
                                    "%sVariable #%i \"%s\" has %i values instead of %i!", errorText.c_str(), i + 1,
                                    variable->name(), variable->valueCount(), names.count(std::size_t(id)));
      good = false;
    }
  }
  return good;
}
} // namespace SimulationSystem
