// A network image's two steps: the preparation (flight model, guns, fuel system, crew, wheels and
// flares) and the intake of what its owner replicated. Every received value is outside input.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Debris.h"
#include "objects/CrewMember.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace SimulationSystem
{
namespace
{
constexpr float LATCH_CHANGE = 0.001f;
constexpr std::uint16_t FLAG_SMOOTH = 1;
constexpr std::uint16_t FLAG_CYCLIC = 0x80;
constexpr std::uint16_t FLAG_LOCAL = 0x200;
constexpr float DOOR_DAMAGE = 0.999f;
constexpr double GROUND_RATE = 1.0;
constexpr double TRAIL_DEFAULT = 0.2;
constexpr int ACCESS_DOOR_FIRST = 13200;
constexpr int ACCESS_DOOR_LAST = 13294;
constexpr int HATCH_FIRST = 22005;
constexpr int HATCH_LAST = 22995;
constexpr std::pair<int, int> DOOR_RANGES[2] = {{ACCESS_DOOR_FIRST, ACCESS_DOOR_LAST}, {HATCH_FIRST, HATCH_LAST}};
// The arguments the airframe's network check reads: wear and fire of its damage items.
constexpr int DAMAGE_FIRST = TVK::CAirframe::ITEM_WEAR_ARGUMENT;
// Ten argument numbers belong to each damage item. The end is exclusive, and the assertion below
// keeps the range clear of the first door number.
constexpr int DAMAGE_END = DAMAGE_FIRST + 10 * TVK::CAirframe::DAMAGE_ARGUMENT_ITEMS;
static_assert(DAMAGE_END <= ACCESS_DOOR_FIRST, "the damage arguments come before the doors");
constexpr int WHEEL_ROLL_BIT = 1;
constexpr int SPRAY_BIT = 5;
constexpr int TRAIL_BIT = 8;
constexpr int NET_ARGUMENTS_CANOPY_OPEN_BIT = 9;
constexpr int NET_ARGUMENTS_CANOPY_CLOSED_BIT = 10;
constexpr int NET_ARGUMENTS_BLINKER_BIT = 15;
constexpr int CANOPY_PARTS = 100;
constexpr int GEAR_FLOOR_TYPES[2] = {52, 62};
constexpr int WWI_SPLIT_GEAR_TYPE = 83;
constexpr float WHEEL_ROLL_FLOOR = 0.05f;
constexpr float SPRAY_FLOOR = 0.1f;
constexpr double SIDE_G_START = 4.0;
// One third: the effect starts at a load of 4 and is full at 7.
constexpr float SIDE_G_SCALE = 0.33333334f;
constexpr float SIDE_ROLL_SHARE = 0.7f;
// The reciprocal of the fixed step in single precision.
constexpr double INVERSE_STEP = 50.00000111758712;
constexpr int WWII_CONTENT = 1;
constexpr int NET_ARGUMENTS_WWI_CONTENT = 2;

using CArgs = CPhysicsBody::CCommandMap;

const SAnimationVal* findArg(const CArgs& arguments, std::int32_t id)
{
  const int at = arguments.find(id);
  return at >= 0 ? &arguments.valueAt(at) : nullptr;
}

// Index 0 is the lowest byte. For the word 0x0000FF80 index 0 gives 128 / 255, about 0.502, and
// index 1 gives 1.
float byteValue(std::uint32_t word, int index)
{
  return float((word >> (8 * index)) & 0xFFu) / 255.0f;
}

// Access doors: 13200..13294 with a last digit 0..4, hatches 22005..22995 ending in 5.
bool isAccessDoorArgument(std::int32_t id)
{
  // 13204 and 22015 pass, 13205 and 22010 do not.
  const int digit = id % 10;
  return (id >= ACCESS_DOOR_FIRST && id <= ACCESS_DOOR_LAST && digit <= 4) ||
         (id >= HATCH_FIRST && id <= HATCH_LAST && digit == 5);
}

// Writes v when it moved from its latch by more than 0.001; the first write stays local.
void latch(CArgs& arguments, double& cache, std::int32_t id, float value)
{
  // The latch moves only when a value is written, so slow drift adds up until it passes the limit.
  // One step of a received byte is about 0.0039 and gets through. A latch below -0.5 means that
  // nothing has been written yet.
  if (std::abs(double(value) - cache) <= LATCH_CHANGE)
    return;
  CPlane::writeNetArgument(arguments, id, value, cache < -0.5 ? FLAG_LOCAL : FLAG_SMOOTH);
  cache = value;
}

// Whether the map holds one of the damage-group arguments the ignore flag waits for.
bool hasDamageGroupArgument(const CArgs& arguments, bool wwi)
{
  // For WWI content the numbers are 10210 to 10273, otherwise 10200 to 10463, with last digits 0
  // to 3 only.
  for (int a = 0; a < (wwi ? 1 : 3); ++a)
    for (int b = wwi ? 1 : 0; b < (wwi ? 8 : 7); ++b)
      for (int c = 0; c < 4; ++c)
        if (arguments.find(10200 + 100 * a + 10 * b + c) >= 0)
          return true;
  return false;
}
} // namespace

// Inserts the argument if the map lacks it and sets its id, value, flags and extra field, so
// nothing of an older entry's flags survives.
void CPlane::writeNetArgument(CCommandMap& arguments, std::int32_t id, float value, std::uint16_t flags)
{
  SAnimationVal& arg = arguments.findOrInsert(id);
  arg.m_iId = id;
  arg.setValue(value);
  arg.m_uFlags = flags;
  arg.m_iExtra = 0;
}

// Off forces the argument to 0, adding it if needed. On only lifts a value that is already there:
// with a floor of 0.05, 0.02 becomes 0.05, 0.4 stays, and a missing argument is not added.
void CPlane::applyNetArgumentFlag(CCommandMap& arguments, std::int32_t id, bool on, float floor)
{
  if (!on)
  {
    CPlane::writeNetArgument(arguments, id, 0.0f, FLAG_LOCAL);
    return;
  }
  const int at = arguments.find(id);
  if (at >= 0 && arguments.valueAt(at).getValue() < floor)
    CPlane::writeNetArgument(arguments, id, floor, 0);
}

// Builds what receiveNetArguments relies on: until the flight model exists and the guns are
// initialised, that method hides the image instead of animating it.
void CPlane::preProcessNetworkData(float step)
{
  if (!isNetworkReplica())
    return;
  CControlled::preProcessNetworkData(step);
  // A failed creation ends this step only; the next call tries again.
  if (!m_pAeroplane && !createNetAeroplane())
    return;
  std::int32_t modes = 0;
  // The guns wait for the owner's weapon modes. Until that command arrives the later steps are
  // skipped, while the flight model already exists.
  if (!m_Net.m_bGunsInitialised && getCommandRaw(NET_CMD_WEAPON_MODES, modes))
  {
    m_Net.m_iWeaponModes = modes;
    initNetGuns();
  }
  if (getUpdateCount() == 1)
    trimVisualImages();
  if (m_Net.m_bHidden || !m_Net.m_bGunsInitialised)
    return;
  initNetFuelSystem();
  netPlayerAboard();
  netGogglesAndMask(step);
  netWheels(step);
  reproduceFlare(step);
}

// Creates the flight model and copies its body and item pointers into the aircraft. These belong
// together, so code that replaces the model must refresh them too.
bool CPlane::createNetAeroplane()
{
  m_pAeroplane = TVK::CAeroplane::createAeroplane(m_planeType);
  if (!m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(22, 1, 1, __LINE__, "SimulationSystem::CPlane::preProcessNetworkData",
                                  "The Airplane has not been created!\n\nAirplane class name: \"%s\"", getClassName());
    return false;
  }
  m_pAeroplane->init(TVK::SDebris{});
  initContentType();
  m_pBody = m_pAeroplane->getPointerToDynamicBody();
  m_nItems = unsigned(m_pAeroplane->getNumItems());
  m_ppItems = m_pAeroplane->getPointersToItems();
  const bool* exists = m_pAeroplane->getExistsItems();
  // Bounded by the size of the local array as well as by the model's count; without a list from
  // the model the items count as missing.
  for (unsigned i = 0; i < m_nItems && i < unsigned(MAX_ITEMS); ++i)
    m_abItemExists[i] = exists && exists[i];
  m_pAeroplane->setTerrain(m_pTerrain);
  m_pAeroplane->setAtmosphere(m_pAtmosphere);
  checkEnginesExist();
  initSirens();
  return true;
}

void CPlane::initNetFuelSystem()
{
  if (m_Net.m_bNetFuelSystemInit)
    return;
  // Set before the block is looked for, so an aircraft without a FUEL_SYSTEM block is not searched
  // again each step.
  m_Net.m_bNetFuelSystemInit = true;
  CFGREADER* system = getPointerToBlock("FUEL_SYSTEM");
  if (!system)
    return;
  m_Net.m_bNetFuelSystem = true;
  const std::string prefix = std::string("File name:\n\"") + system->GetFileName() + "\"\n\nBlock [FUEL_SYSTEM]\n\n";
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < system->GetAllBlocks(); ++i)
    {
      CFGREADER* block = system->GetBlock(i);
      if (!block)
      {
        TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, "SimulationSystem::CPlane::initNetFuelSystem",
                                      "%sThe pointer to the Internal Block #%i is NULL!", prefix.c_str(), i + 1);
        continue;
      }
      if (pass == 0 && system->GetBlockID(i, "TANK") == 0)
        initNetTank(*block, false);
    }
}

// Worked out afresh on each call, so the flag falls when the player leaves. Replicated children
// are passed over: only a human-controlled crew member simulated on this machine counts.
void CPlane::netPlayerAboard()
{
  m_bPlayerAboard = false;
  for (const auto& [child, link] : getChildren())
  {
    const auto* body = dynamic_cast<const CControlled*>(child);
    if (!body || body->isNetworkReplica())
      continue;
    const ICrewMember* crew = body->getCrewMember();
    if (crew && crew->isHumanControlled())
      m_bPlayerAboard = true;
  }
}

void CPlane::netGogglesAndMask(double dt)
{
  if (!m_Comfort.isNetGogglesEnabled())
  {
    std::int32_t word = 0;
    // Only the arrival of both commands matters here, not their content. Until both are in, the
    // goggles decision waits, and the goggles and mask updates below wait with it.
    if (!getCommandRaw(NET_CMD_STATE, word) || !getCommandRaw(NET_CMD_ENGINES, word))
      return;
    m_Comfort.enableNetGoggles(checkReasonToPutOnProtectiveGlasses());
  }
  updateGoggles(dt);
  updateOxygenMask(dt);
}

void CPlane::netWheels(double dt)
{
  const int wheels = int(std::min<std::uint32_t>(m_nWheels, MAX_WHEELS));
  for (int l = 0; l < wheels; ++l)
  {
    m_Wheels[l].m_dContactTimer += dt;
    static constexpr double AXLE[3] = {0.0, 0.0, 1.0};
    double normal[3], velocity[3];
    checkWheelContact(l, m_Wheels[l].m_Second, AXLE, normal, velocity);
  }
  for (int l = 0; l < wheels; ++l)
  {
    SPlaneWheel& wheel = m_Wheels[l];
    // The rate is in radians a second and the phase in turns. A wheel at 31.4 rad/s makes 5 turns
    // a second, so 0.02 s adds 0.1 and a phase of 0.95 becomes 0.05.
    double phase = wheel.m_dPhase + wheel.m_dRollingRate / (2.0 * std::numbers::pi) * dt;
    // Taking off the floor also wraps backward rolling: -0.05 becomes 0.95.
    phase -= std::floor(phase);
    wheel.m_dPhase = phase < 0.0 ? phase + 1.0 : phase;
    if (wheel.m_bContact)
      continue;
    // A wheel off the ground slows by the same amount in either direction. The limits at 0 stop it
    // there instead of letting it turn the other way.
    const double brake = wheel.m_dFullTurn * dt;
    if (wheel.m_dRollingRate > 0.0)
      wheel.m_dRollingRate = std::max(0.0, wheel.m_dRollingRate - brake);
    else
      wheel.m_dRollingRate = std::min(0.0, wheel.m_dRollingRate + brake);
  }
}

// Turns the received commands into the image's arguments. The order matters: later steps read what
// earlier ones wrote, such as the gear floor values and latches from netLatchedArguments, and the
// damage is settled before the remaining steps animate the aircraft.
void CPlane::receiveNetArguments(CCommandMap& arguments)
{
  if (!isNetworkReplica())
    return;
  m_Comfort.setBlinker(netBit(netBits(NET_CMD_STATE), NET_ARGUMENTS_BLINKER_BIT));
  CControlled::receiveNetArguments(arguments);
  CTacticalCodeAnimator::updateFromCommands(arguments);
  if (!isNetworkActive() || !m_Net.m_bGunsInitialised || !m_pAeroplane)
  {
    // An inactive or unprepared image goes no further, so the steps below may use m_pAeroplane
    // without testing it.
    temporaryHideNetworkPlane(arguments);
    return;
  }
  m_Net.m_bHidden = false;
  netDamageState(arguments);
  explosionStep(WORLD_STEP_LENGTH);
  netGroundAndRadio();
  netEngines(arguments);
  setEnginesAirWashData(WORLD_STEP_LENGTH);
  // For a replica this reads the running flags in m_Net.m_Engines, so they must be up to date by
  // now.
  setEnginesCondensationTrailsData(WORLD_STEP_LENGTH);
  netSmokeGenerators();
  netSirens(arguments);
  netLatchedArguments(arguments);
  // Must follow netLatchedArguments, which writes the floor arguments that some aircraft types
  // read back here.
  setGearAnimation(arguments);
  netCanopy(arguments);
  netBombDoorsAndIgnoreFlag(arguments);
  if (const int at = arguments.find(1); at >= 0)
  {
    SAnimationVal& first = arguments.valueAt(at);
    // The received value is kept as the previous one before it is snapped to 0 or 1; in the
    // reverse order the snapped value would be kept. 0.9995 becomes 0 and 0.9997 becomes 1.
    first.setPrevValue(first.getValue());
    first.setValue(first.getValue() < 0.9996f ? 0.0f : 1.0f);
  }
  netEffects(arguments);
  netWheelRollAndSpray(arguments);
  netTrailingSmoke();
  netGunMounts(arguments);
  for (int m = 0; m < SNetImageState::SIDES; ++m)
    CPlane::writeNetArgument(arguments, NET_ARG_SIDE + 10 * m, m_Net.m_Sides[m], 0);
  CPlane::writeNetArgument(arguments, NET_ARG_ACTIVE, 1.0f, 0);
  netSidePair(arguments);
  // The payload variant indexes m_Ammunition, so it is tested on both sides first. The argument
  // number must lie in 0 to 29999.
  if (m_iAmmunitionArg >= 0 && m_iAmmunitionArg <= 29999 && m_iPayloadVariant >= 0 && m_iPayloadVariant < MAX_PAYLOADS)
    setAnimationArg(m_iAmmunitionArg, m_Ammunition[m_iPayloadVariant].m_fAnimationVal);
  setNetSound(arguments);
}

// Offers the damage arguments to the airframe, handles the doors, and lets parts break off only if
// the airframe reported something new. The highest answer decides, so all arguments are still
// checked after the first hit.
void CPlane::netDamageState(CCommandMap& arguments)
{
  m_pAeroplane->setAllItemsInSystem(false);
  m_Net.m_bPoseSynced = false;
  m_pAeroplane->checkNetItemsConfiguration();
  // The keys are sorted: the airframe's damage arguments, then the doors, then the hatches. Only
  // the first range can be news to the airframe, so the rest of the map is not offered to it.
  int result = 0;
  for (int i = arguments.lowerBound(DAMAGE_FIRST); i < arguments.size() && arguments.keyAt(i) < DAMAGE_END; ++i)
    result = std::max(result, m_pAeroplane->checkNetAnimation(arguments.keyAt(i), arguments.valueAt(i).getValue()));
  // The ranges also hold numbers that are not doors, so each one is tested by its last digit. A
  // door counts as damaged from 0.999, which allows for rounding in the received value.
  for (const auto& [first, last] : DOOR_RANGES)
    for (int i = arguments.lowerBound(first); i < arguments.size() && arguments.keyAt(i) <= last; ++i)
      if (arguments.valueAt(i).getValue() >= DOOR_DAMAGE && isAccessDoorArgument(arguments.keyAt(i)))
      {
        // The pose is set before the damage call, so the model stands where the image is when the
        // door is damaged.
        setNetAeroplanePositionAndOrientation();
        accessDoorDamage(arguments.keyAt(i), 1.0);
      }
  // Comes before the early return, so it runs on steps without new damage too. Door damage does
  // not raise the result and so does not lead to the part below.
  m_pAeroplane->rememberNetDamages();
  if (result <= 0)
    return;
  m_pAeroplane->checkNetDamages();
  if (m_pAeroplane->getPartNumberForDisconnect() != 0)
  {
    // The image's flight model flies no pose of its own: the parts leave from the received one.
    setNetAeroplanePositionAndOrientation();
    createAeroplaneFragments(m_pAeroplane, prepareFragmentsInitData());
  }
  refreshItems();
}

void CPlane::netGroundAndRadio()
{
  // Bit 0 set means airborne. The filter then climbs to 1 within a second and sinks back to 0 on
  // the ground, so the rotation prediction is faded and not switched.
  m_Net.m_bGround = !netBit(netBits(NET_CMD_STATE), 0);
  TVK::CLinearFilter::linearIncrement(m_Net.m_dGroundFilter, m_Net.m_bGround ? 0.0 : 1.0, GROUND_RATE,
                                      WORLD_STEP_LENGTH, false);
  setRotPredict(float(std::clamp(m_Net.m_dGroundFilter, 0.0, 1.0)));
  m_Net.m_RadioWords[0] = std::uint16_t(netBits(NET_CMD_RADIO_SIGN));
  m_Net.m_RadioWords[1] = std::uint16_t(netBits(NET_CMD_RADIO_NUMBER));
  m_Net.m_RadioValue = std::uint8_t(netBits(NET_CMD_RADIO_VALUE));
}

// Unpacks words of four bytes each into arguments and passes them through their latches, so
// unchanged values are not written again. The first four latches later tell
// netBombDoorsAndIgnoreFlag that nose values have arrived.
void CPlane::netLatchedArguments(CCommandMap& arguments)
{
  static constexpr int RANGE_CACHE = SAeroplaneFragment::CACHE_NOSE + SAeroplaneFragment::CACHE_GROUPS;
  static constexpr std::int32_t RANGE_ARGS[3] = {12600, 12620, 12860};
  static constexpr std::int32_t WWI_RANGE_ARG = 12810;
  double* caches = m_fragmentState.m_ArgCaches;
  const bool wwi = m_contentType == NET_ARGUMENTS_WWI_CONTENT;
  m_DamageLatches.forget();
  for (int r = 0; r < 3; ++r)
  {
    const std::uint32_t word = netBits(NET_CMD_RANGES + r);
    for (int g = 0; g < 2; ++g)
      for (int l = 0; l < 2; ++l)
      {
        const std::int32_t id = r == 2 && wwi ? WWI_RANGE_ARG + g : RANGE_ARGS[r] + 10 * g + l;
        // Byte 2 * g + l of the word belongs to digit pair g, l: in the second word g = 1, l = 0
        // takes byte 2 and writes argument 12630.
        latch(arguments, caches[RANGE_CACHE + SAeroplaneFragment::CACHE_RANGE * r + 10 * g + l], id,
              byteValue(word, 2 * g + l));
      }
  }
  const std::uint32_t nose = netBits(NET_CMD_NOSE);
  for (int j = 0; j < 4; ++j)
  {
    // The four bytes go to 13300, 13310, 13320 and 13330; the group words fill 13100 + 10 * j + l
    // in the same way.
    latch(arguments, caches[j], NET_ARG_GEAR_FLOOR + 10 * j, byteValue(nose, j));
    const std::uint32_t group = netBits(NET_CMD_GROUPS + j);
    for (int l = 0; l < 4; ++l)
      latch(arguments, caches[SAeroplaneFragment::groupCache(j, l)], 13100 + 10 * j + l, byteValue(group, l));
  }
}

void CPlane::setGearAnimation(CCommandMap& arguments)
{
  static constexpr const char* METHOD = "SimulationSystem::CPlane::setGearAnimation";
  const bool floorType = m_planeType == GEAR_FLOOR_TYPES[0] || m_planeType == GEAR_FLOOR_TYPES[1];
  const int wheels = int(std::min<std::uint32_t>(m_nWheels, MAX_WHEELS));
  for (int l = 0; l < wheels; ++l)
  {
    const SPlaneWheel& wheel = m_Wheels[l];
    double compression = wheel.m_dCompression;
    double fraction = 0.0;
    // A compression out of range is reported, but the wheel is still drawn with the limited value.
    if (compression < 0.0 || compression > wheel.m_dTravelLength || wheel.m_dTravelLength <= 0.0)
      TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, METHOD, "ASSERTE!");
    // The upper limit is raised to at least 0, because std::clamp needs it not to be below the
    // lower one. A wheel without travel then keeps a fraction of 0.
    compression = std::clamp(compression, 0.0, std::max(wheel.m_dTravelLength, 0.0));
    if (wheel.m_dTravelLength > 0.0)
      fraction = compression / wheel.m_dTravelLength;
    if (floorType)
    {
      // Adding the missing argument first makes the look-up below certain to find it.
      if (!findArg(arguments, NET_ARG_GEAR_FLOOR + 10 * l))
        CPlane::writeNetArgument(arguments, NET_ARG_GEAR_FLOOR + 10 * l, 0.0f, 0);
      // The floor argument works in reverse: 0.3 holds the gear at 0.7 or more, and 0, as for an
      // argument just added, means fully compressed.
      fraction = std::max(fraction, 1.0 - double(findArg(arguments, NET_ARG_GEAR_FLOOR + 10 * l)->getValue()));
    }
    CPlane::writeNetArgument(arguments, NET_ARG_GEAR + 10 * l, float(fraction), FLAG_SMOOTH);
    std::int32_t rollId = 13400 + 10 * l;
    // Wheels 0 to 3 give 13400, 13411, 13442 and 13453 for the split gear and 13400 to 13403 for
    // other WWI aircraft. Other content steps by 10.
    if (m_contentType == NET_ARGUMENTS_WWI_CONTENT)
      rollId = m_planeType == WWI_SPLIT_GEAR_TYPE ? (l < 2 ? 13400 + 11 * l : 13420 + 11 * l) : 13400 + l;
    // The phase falls from nearly 1 back to 0 with each turn, so it carries the cyclic flag and
    // not the smooth one.
    CPlane::writeNetArgument(arguments, rollId, float(wheel.m_dPhase), FLAG_CYCLIC);
  }
}

void CPlane::netCanopy(CCommandMap& arguments)
{
  static constexpr int CANOPY_CACHE = SAeroplaneFragment::CACHES - SAeroplaneFragment::CACHE_PARTS;
  const std::uint32_t state = netBits(NET_CMD_STATE);
  float value = 0.0f;
  // The closed bit wins if both are set. With neither set the method leaves, and the canopy keeps
  // its last arguments.
  if (netBit(state, NET_ARGUMENTS_CANOPY_CLOSED_BIT))
    value = 0.0f;
  else if (netBit(state, NET_ARGUMENTS_CANOPY_OPEN_BIT))
    value = 1.0f;
  else
    return;
  for (int k = 0; k < CANOPY_PARTS; ++k)
  {
    // Rewritten only when it moved, as the latched arguments are.
    latch(arguments, m_fragmentState.m_ArgCaches[CANOPY_CACHE + k], NET_ARG_CANOPY + 10 * k, value);
  }
}

void CPlane::netBombDoorsAndIgnoreFlag(CCommandMap& arguments)
{
  // A door without an argument keeps its last stored value.
  for (int k = 0; k < SAeroplaneFragment::BOMB_DOORS; ++k)
    if (const SAnimationVal* door = findArg(arguments, NET_ARG_BOMB_DOOR + 100 * k))
      m_fragmentState.m_BombDoors[k] = door->getValue();
  // The stage moves from 0 to 1 when the condition below is met, to 2 on the next call, and stays
  // there. Stage 1 therefore lasts a single step, and the test must stand before the one that sets
  // it.
  if (m_Net.m_IgnoreStage == 1)
    m_Net.m_IgnoreStage = 2;
  if (m_Net.m_IgnoreStage != 0)
    return;
  bool nose = false;
  // A latch above -0.5 has been written at least once, so one received nose value is enough.
  for (int j = 0; j < 4; ++j)
    nose = nose || m_fragmentState.m_ArgCaches[j] > -0.5;
  if (nose && hasDamageGroupArgument(arguments, m_contentType == NET_ARGUMENTS_WWI_CONTENT))
    m_Net.m_IgnoreStage = 1;
}

void CPlane::netWheelRollAndSpray(CCommandMap& arguments)
{
  const std::uint32_t state = netBits(NET_CMD_STATE);
  const std::int32_t roll = m_contentType == NET_ARGUMENTS_WWI_CONTENT ? NET_ARG_WHEEL_ROLL_WWI : NET_ARG_WHEEL_ROLL_WWII;
  const int wheels = int(std::min<std::uint32_t>(m_nWheels, MAX_WHEELS));
  for (int k = 0; k < wheels; ++k)
    applyNetArgumentFlag(arguments, roll + k, netBit(state, WHEEL_ROLL_BIT + k), WHEEL_ROLL_FLOOR);
  for (int m = 0; m < 4; ++m)
  {
    // Only three spray bits exist, 5 to 7. Bit 8 is the trail's, so the fourth place is switched
    // off without reading it.
    const bool on = m < 3 && netBit(state, SPRAY_BIT + m);
    applyNetArgumentFlag(arguments, NET_ARG_SPRAY + m, on, SPRAY_FLOOR);
    applyNetArgumentFlag(arguments, NET_ARG_SPRAY + 10 + m, on, SPRAY_FLOOR);
  }
}

void CPlane::netTrailingSmoke()
{
  const bool present = netBit(netBits(NET_CMD_STATE), TRAIL_BIT);
  const float value = netFloat(NET_CMD_TRAIL);
  // A clear bit means no trail, whatever value came along. A set bit with a value of 0 still shows
  // a trail, at 0.2. setGroundTrail then limits the number to 0..1.
  m_Net.m_dTrailingSmoke = !present ? 0.0 : value == 0.0f ? TRAIL_DEFAULT : value;
  setGroundTrail(WORLD_STEP_LENGTH);
}

// Derives two side values from the load and the roll rate, both taken along the aircraft's own
// axes. The previous velocity is kept in m_Net, so the method must run once per fixed step for the
// difference to be an acceleration.
void CPlane::netSidePair(CCommandMap& arguments)
{
  const Vec3f world = getVelocity();
  float velocity[3] = {};
  const float worldArray[3] = {world.x, world.y, world.z};
  calcVector3D_ocsByVector3D_wcs(worldArray, velocity);
  const float accelerationY = float((velocity[1] - m_Net.m_PrevVelocity.y) * INVERSE_STEP);
  m_Net.m_PrevVelocity = Vec3f{velocity[0], velocity[1], velocity[2]};
  const Vec3f spinWorld = getAngularVelocity();
  const float spinArray[3] = {spinWorld.x, spinWorld.y, spinWorld.z};
  float spin[3] = {};
  calcVector3D_ocsByVector3D_wcs(spinArray, spin);
  const float up = float(getWorldMatrix().m[1][1]);
  // The up axis adds gravity's part: steady level flight gives 0 + 1 = 1, and an upward
  // acceleration of 4.5 g gives 5.5.
  const float load = std::abs(accelerationY / float(TVK::g_SeaLevelGravitation) + up);
  const float roll = SIDE_ROLL_SHARE * spin[0];
  float g = 0.0f;
  float u = 0.0f;
  if (load > SIDE_G_START)
  {
    // A load of 5.5 gives 0.5; at 7 and above the value stays at 1.
    g = std::min(float((load - SIDE_G_START) * SIDE_G_SCALE), 1.0f);
    u = g;
    // Rolling weakens one side only, and by 0.7 at most. At full load a roll rate of 0.5 gives
    // 0.35, so the second value drops to 0.65 while the first stays 1; a negative rate does the
    // same to the first.
    if (roll > 0.0f)
      u = (1.0f - std::min(roll, SIDE_ROLL_SHARE)) * g;
    else if (roll < 0.0f)
      g = (1.0f + std::max(roll, -SIDE_ROLL_SHARE)) * g;
  }
  CPlane::writeNetArgument(arguments, NET_ARG_SIDE_PAIR, g, 0);
  CPlane::writeNetArgument(arguments, NET_ARG_SIDE_PAIR + 1, u, 0);
}
} // namespace SimulationSystem
