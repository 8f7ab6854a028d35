// Cockpit arguments in commands 28000 + n, canopy and window states, cockpit effects (light,
// drops, humidity, fire), the crew-state stream of channel 7 and the local input device.
#include "interfaces/common/CfgReader.h"
#include "interfaces/input/InputInterface.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/DBSky.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/NetPacket.h"
#include "objects/ArgumentWord.h"
#include "objects/CommandMonitor.h"
#include "objects/Controlled.h"
#include "objects/CountryCoalition.h"
#include "objects/TacticalCodeAnimator.h"
#include "objects/ObjectWorld.h"
#include "objects/PacketFields.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace SimulationSystem
{
namespace
{
// 0x1E is 0x02 + 0x04 + 0x08 + 0x10: granted_single and the three rate bits that rateFlags
// returns.
constexpr std::uint16_t REPLICATION_BITS = 0x1E;
constexpr std::uint16_t GRANTED_SINGLE = 0x0002;
constexpr std::uint16_t LIGHT_FLAGS = 0x0003;
constexpr std::int32_t COMMAND_BURNING = 25001;
// In falling order; thresholdSides gives each one its own bit.
constexpr float CROSSINGS[3] = {0.99f, 0.5f, 0.001f};
constexpr float HEALTH_BYTE = 250.0f;
constexpr float HEALTH_UNIT = 0.004f;
constexpr std::int32_t INPUT_TELEMETRY = 0;
constexpr std::int32_t INPUT_BINDING = 14;
constexpr std::size_t TELEMETRY_NAME = 32;

float clamp01(float v)
{
  return std::clamp(v, 0.0f, 1.0f);
}

// The comparison ignores case. An unknown word gives 0, and the argument then follows its source
// without smoothing.
std::uint16_t smoothingFlags(const char* word)
{
  if (strcasecmp(word, "smooth_clamp") == 0)
    return ANIM_SMOOTH_LINEAR;
  if (strcasecmp(word, "smooth_wrap") == 0)
    return ANIM_SMOOTH_CYCLIC;
  return 0;
}

std::uint16_t rateFlags(const char* word)
{
  static constexpr struct
  {
    const char* m_sName;
    std::uint16_t m_uFlag;
  } RATES[] = {{"low_freq", 0x0004}, {"med_freq", 0x0008}, {"high_freq", 0x0010}, {"granted_single", GRANTED_SINGLE}};
  for (const auto& rate : RATES)
    if (strcasecmp(word, rate.m_sName) == 0)
      return rate.m_uFlag;
  return 0;
}

// Which side of each threshold a state lies on: greater than 0.99, at least 0.5, at least 0.001.
int thresholdSides(float v)
{
  // 0.6 gives 2 | 4 = 6, 1.0 gives 7 and 0 gives 0, so two states compare equal only if no
  // threshold lies between them.
  return (v > CROSSINGS[0] ? 1 : 0) | (v >= CROSSINGS[1] ? 2 : 0) | (v >= CROSSINGS[2] ? 4 : 0);
}

// Cyclic step of the smoothing: the short way round the wrap at 1.
float smoothWrap(float current, float target, float gain)
{
  // Upwards through 1: from 0.9 to 0.1 the direct way is 0.8 and the way round 0.2. With gain 0.5
  // the step is 0.9 + 0.201 * 0.5 = 1.0005, which wraps to 0.0005.
  if (target <= current && current - target >= target + 1.0f - current)
  {
    const float v = current + (target + 1.001f - current) * gain;
    return v > 1.0f ? v - 1.0f : v;
  }
  // The mirror case, downwards through 0: from 0.1 to 0.9 with gain 0.5 gives -0.0005, which wraps
  // to 0.9995.
  if (target > current && target - current >= current + 1.0f - target)
  {
    const float v = current - (current + 1.001f - target) * gain;
    return v < 0.0f ? v + 1.0f : v;
  }
  return current + (target - current) * gain;
}
} // namespace

// An entry holds, in order: source, id, part, key, start value, smoothing word, smoothing speed
// and rate word. Shorter entries are skipped, and the loop ends at the first number without an
// entry.
void CControlled::readCockpitArgs(CFGREADER* config)
{
  for (int n = 1; CFGVARIABLE* entry = config->GetVarN("CockpitArg", n); ++n)
  {
    if (entry->valueCount() < 8)
      continue;
    const std::int32_t source = entry->getInt(0), id = entry->getInt(1), part = entry->getInt(2);
    const std::int32_t key = entry->getInt(3);
    // A command word holds four 8-bit parts for ids below 1000 and two 16-bit parts from 1000 on,
    // so part 2 is valid for id 999 but not for id 1000. Of several entries with the same key the
    // first one stays.
    if (id < 0 || id >= COCKPIT_ARG_LIMIT || part < 0 || part >= (id < 1000 ? 4 : 2) || m_CockpitArgs.find(key) >= 0)
      continue;
    TCockpitArg arg;
    arg.m_iId = std::int16_t(id);
    arg.m_Part = std::uint8_t(part);
    arg.m_iSource = std::int16_t(source);
    arg.m_fValue = entry->getFloat(4);
    arg.m_uFlags = std::uint16_t(smoothingFlags(entry->text(5)) | rateFlags(entry->text(7)));
    arg.m_fSpeed = std::max(entry->getFloat(6), 0.0f);
    m_CockpitArgs.insert(key, arg);
    // Flags are kept per command, not per part, in one table for each word layout: id 1005 is
    // index 5 of the second table.
    std::vector<std::uint8_t>& table = m_CommandFlags[id < 1000 ? 0 : 1];
    const std::size_t index = std::size_t(id % 1000);
    if (table.size() <= index)
      table.resize(index + 1, 0);
    const std::uint8_t bits = std::uint8_t(arg.m_uFlags & REPLICATION_BITS);
    std::uint8_t& flag = table[index];
    // Parts of one word are sent together, so their flags are merged: 0x04 followed by 0x10 leaves
    // the larger, 0x10. Once granted_single is in, later rates no longer change the byte.
    flag = ((flag | bits) & GRANTED_SINGLE) ? std::uint8_t(flag | GRANTED_SINGLE) : std::max(flag, bits);
    // Sources from 0 up are attach sites, and only they make the refresh look through the
    // children.
    if (source >= 0)
      m_CockpitArgsHaveSources = 1;
  }
}

void CControlled::readEffectArgs(CFGREADER* config)
{
  // A missing key leaves id and factors untouched. With three values the first factor serves both
  // closed and half open: "7, 0.2, 1.0" gives 0.2, 0.2, 1.0. With fewer, only the id is set.
  auto readLight = [config](const char* key, std::int32_t& id, float (&factors)[3]) {
    CFGVARIABLE* v = config->GetVar(key);
    if (!v)
      return;
    id = v->getInt(0);
    if (v->valueCount() == 3)
    {
      factors[0] = factors[1] = v->getFloat(1);
      factors[2] = v->getFloat(2);
    }
    else if (v->valueCount() >= 4)
      for (int i = 0; i < 3; ++i)
        factors[i] = v->getFloat(1 + i);
  };
  readLight("CockpitLightArg", m_iCockpitLightArg, m_CockpitLight);
  readLight("WindowLightArg", m_iWindowLightArg, m_WindowLight);
  // An id of 0 switches the argument off; the code that emits arguments skips it.
  m_iOpenCockpitArg = config->GetVarInt("OpenCockpitArg", 0);
  m_iOpenWindowArg = config->GetVarInt("OpenWindowArg", 0);
  m_iFireArg = config->GetVarInt("FireArg", 0);
}

// Changes one part of a packed command word. The word is read first, so that the other parts
// sharing it keep their values, and it is sent with the flags readCockpitArgs merged for that
// command.
void CControlled::setCockpitArg(std::int32_t id, std::int32_t part, float value)
{
  if (id < 0 || id >= COCKPIT_ARG_LIMIT || part < 0 || part > 3 || (id >= 1000 && part > 1))
    return;
  const std::int32_t command = COCKPIT_COMMAND_BASE + id;
  const std::vector<std::uint8_t>& table = m_CommandFlags[id < 1000 ? 0 : 1];
  const std::size_t index = std::size_t(id % 1000);
  const std::uint16_t flags = index < table.size() ? table[index] : 0;
  std::int32_t current = 0;
  getCommandRaw(command, current);
  setCommandI(command, withCockpitSlot(std::uint32_t(current), id, part, value), flags);
}

// The same read and rewrite for any command with a 16-bit number, always with 8-bit parts and with
// the caller's flags. Returns false, changing nothing, when the byte or the command is out of
// range.
bool CControlled::setCommandByte(std::int32_t command, std::int32_t byte, float value, std::uint16_t flags)
{
  if (byte < 0 || byte > 3 || command < 0 || command > 65535)
    return false;
  std::int32_t current = 0;
  getCommandRaw(command, current);
  setCommandI(command, withCommandByte(std::uint32_t(current), byte, value), flags);
  return true;
}

// Scales the byte to 0..1: byte 2 of 0x00FF0000 reads as 1.0. On false, *out is left alone, so the
// caller needs a default of its own.
bool CControlled::getCommandByte(std::int32_t command, std::int32_t byte, float* out) const
{
  std::int32_t current = 0;
  if (byte < 0 || byte > 3 || !getCommandRaw(command, current))
    return false;
  *out = float((std::uint32_t(current) >> (8 * byte)) & 0xFF) / 255.0f;
  return true;
}

void CControlled::setCommand25001(std::uint8_t value)
{
  // Only the owner writes the command; a replica's call has no effect.
  if (!isNetworkReplica())
    setCommandI(COMMAND_BURNING, value, GRANTED_SINGLE);
}

bool CControlled::isCommand25001Set() const
{
  std::int32_t value = 0;
  return getCommandRaw(COMMAND_BURNING, value) && value != 0;
}

void CControlled::setCanopyState(float value)
{
  value = clamp01(value);
  // Compared before the new state is stored. Going from 0.4 to 0.6 crosses 0.5 and sets the flag,
  // 0.6 to 0.7 does not. The flag is only ever set here, never cleared.
  if (thresholdSides(value) != thresholdSides(m_fCanopyState))
    m_CanopyChanged = 1;
  m_fCanopyState = value;
}

void CControlled::setWindowState(float value)
{
  value = clamp01(value);
  if (thresholdSides(value) != thresholdSides(m_fWindowState))
    m_WindowChanged = 1;
  m_fWindowState = value;
}

bool CControlled::hasSiteSources() const
{
  return m_CockpitArgsHaveSources != 0;
}

// Fetches each argument from its source's command word and smooths it. Source -2 is this body, -3
// the controlled parent or, without one, this body, and 0 or more the child at that site. Entries
// that get no source keep their last value with m_Applied at 0, and callers leave them out.
void CControlled::refreshCockpitArgs(bool withChildren)
{
  CControlled* fallback = m_pControlledParent ? m_pControlledParent : this;
  std::map<std::int32_t, CControlled*> sites;
  if (withChildren)
    for (CControlled* child : m_ControlledChildren)
      if (child->isEnabled())
        sites.emplace(siteOf(child), child);
  for (int i = 0; i < m_CockpitArgs.size(); ++i)
  {
    TCockpitArg& arg = m_CockpitArgs.valueAt(i);
    arg.m_Applied = 0;
    const CControlled* source = nullptr;
    if (arg.m_iSource == -2)
    {
      // On the owner, applyCollisionAnimation writes these commands from the pose; reading them
      // back here would feed the body its own output.
      if (!isNetworkReplica() && m_SetCockpitArgs && (arg.m_uFlags & REPLICATION_BITS))
        continue;
      source = this;
    }
    else if (arg.m_iSource == -3)
      source = fallback;
    else if (arg.m_iSource >= 0)
    {
      auto it = sites.find(arg.m_iSource);
      if (it == sites.end())
        continue;
      source = it->second;
    }
    else
      continue;
    // Without a command the last value is its own target, so smoothing leaves it unchanged.
    float value = arg.m_fValue;
    std::int32_t word = 0;
    if (source->getCommandRaw(COCKPIT_COMMAND_BASE + arg.m_iId, word))
      value = arg.m_iId >= 1000 ? float((std::uint32_t(word) >> (16 * arg.m_Part)) & 0xFFFF) / 65535.0f
                                : float((std::uint32_t(word) >> (8 * arg.m_Part)) & 0xFF) / 255.0f;
    // A speed of 0 follows at once, 0.6 covers a tenth of the remaining way, and anything up to
    // 0.06 all of it. The gain applies per call, not per second, so the number of refreshes sets
    // the real pace.
    const float gain = arg.m_fSpeed == 0.0f ? 1.0f : clamp01(0.06f / arg.m_fSpeed);
    const std::uint16_t smoothing = arg.m_uFlags & (ANIM_SMOOTH_LINEAR | ANIM_SMOOTH_CYCLIC);
    if (smoothing == ANIM_SMOOTH_LINEAR)
      value = arg.m_fValue + (value - arg.m_fValue) * gain;
    else if (smoothing == ANIM_SMOOTH_CYCLIC)
      value = smoothWrap(arg.m_fValue, value, gain);
    arg.m_fValue = value;
    arg.m_Applied = 1;
  }
}

// Blends three brightness levels over the opening state, closed to half below 0.5 and half to open
// above. With factors 0.2, 0.6, 1.0 and full daylight, state 0.25 gives 0.2 + 0.4 * 0.25 * 2 =
// 0.4, and 0.75 gives 0.8.
void CControlled::appendLightArg(CQuickVector<SAnimationVal>& list, std::int32_t id, const float factors[3],
                                 float state, float daylight) const
{
  if (id == 0)
    return;
  const float closed = daylight * factors[0], half = daylight * factors[1], open = daylight * factors[2];
  const float value = state >= 0.5f ? half + (open - half) * (state - 0.5f) * 2.0f : closed + (half - closed) * state * 2.0f;
  SAnimationVal arg;
  arg.m_iId = id;
  arg.setValue(clamp01(value));
  arg.m_uFlags = LIGHT_FLAGS;
  list.push_back(arg);
}

void CControlled::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CPhysicsBody::getAnimationState(list);
  auto push = [&list](std::int32_t id, float value, std::uint16_t flags) {
    if (id == 0)
      return;
    SAnimationVal arg;
    arg.m_iId = id;
    arg.setValue(value);
    arg.m_uFlags = flags;
    list.push_back(arg);
  };
  if (!m_CockpitArgs.empty())
  {
    // Const only in its signature: the refresh stores new smoothed values, so each call of this
    // method moves the smoothing on by a step.
    const_cast<CControlled*>(this)->refreshCockpitArgs(hasSiteSources());
    for (int i = 0; i < m_CockpitArgs.size(); ++i)
      if (const TCockpitArg& arg = m_CockpitArgs.valueAt(i); arg.m_Applied)
        push(m_CockpitArgs.keyAt(i), arg.m_fValue, arg.m_uFlags);
  }
  if (m_ShowsTacticalCodes)
    m_pTacticalCodes->getAnimationState(list);
  push(m_iDropsArg, m_fDrops, 0);
  push(m_iHumidityArg, m_fHumidity, 0);
  // Without a world the lights are scaled as in full daylight.
  const float daylight = m_pWorld ? m_pWorld->getDaylightFactor() : 1.0f;
  appendLightArg(list, m_iCockpitLightArg, m_CockpitLight, m_fCanopyState, daylight);
  appendLightArg(list, m_iWindowLightArg, m_WindowLight, m_fWindowState, daylight);
  push(m_iOpenCockpitArg, m_fCanopyState, LIGHT_FLAGS);
  push(m_iOpenWindowArg, m_fWindowState, LIGHT_FLAGS);
  push(m_iFireArg, m_fFire, 0);
}

// The replica's counterpart of getAnimationState. It writes into a map, so an argument the base
// class received under the same id is overwritten rather than listed twice. Lights, canopy and
// window are not set here.
void CControlled::receiveNetArguments(CCommandMap& arguments)
{
  CPhysicsBody::receiveNetArguments(arguments);
  auto put = [&arguments](std::int32_t id, float value, std::uint16_t flags) {
    if (id == 0)
      return;
    SAnimationVal& arg = arguments.findOrInsert(id);
    arg.m_iId = id;
    arg.setValue(value);
    arg.m_uFlags = flags;
  };
  put(m_iDropsArg, m_fDrops, 0);
  put(m_iHumidityArg, m_fHumidity, 0);
  put(m_iFireArg, m_fFire, 0);
  if (m_CockpitArgs.empty())
    return;
  refreshCockpitArgs(hasSiteSources());
  for (int i = 0; i < m_CockpitArgs.size(); ++i)
    if (const TCockpitArg& arg = m_CockpitArgs.valueAt(i); arg.m_Applied)
      put(m_CockpitArgs.keyAt(i), arg.m_fValue, arg.m_uFlags);
}

bool CControlled::applyCollisionAnimation(CAnimCache& cache, Collision::CAnimatedObject* shape,
                                          const CQuickVector<SAnimationVal>& list, bool onlyAttachSites)
{
  // On the owner the finished pose is the source of the replicated cockpit commands, so it is
  // copied into them before the base class poses the shape.
  if (!isNetworkReplica() && m_SetCockpitArgs)
  {
    std::size_t index = 0;
    for (const SAnimationVal& value : list)
    {
      // 0x3E contains all of REPLICATION_BITS, so arguments that getAnimationState took from the
      // cockpit table with a rate are not written back.
      if (value.m_uFlags & 0x3E)
        continue;
      if (m_CockpitCache.size() <= index)
        m_CockpitCache.resize(index + 1);
      // The cache goes by position among the values that pass the filter. While the same id turns
      // up at the same position, the table search is saved; a different id renews the entry.
      SCockpitCacheEntry& entry = m_CockpitCache[index++];
      if (entry.m_iArgId != value.m_iId)
      {
        entry.m_iArgId = value.m_iId;
        const int at = m_CockpitArgs.find(value.m_iId);
        // Holds an index into m_CockpitArgs, or -1 when the id has no replicated entry, so a miss
        // is remembered too. The table must not be reordered while the cache is in use.
        entry.m_iEntry = at >= 0 && (m_CockpitArgs.valueAt(at).m_uFlags & REPLICATION_BITS) ? at : -1;
      }
      if (entry.m_iEntry >= 0)
      {
        const TCockpitArg& arg = m_CockpitArgs.valueAt(entry.m_iEntry);
        setCockpitArg(arg.m_iId, arg.m_Part, value.getValue());
      }
    }
  }
  return CPhysicsBody::applyCollisionAnimation(cache, shape, list, onlyAttachSites);
}

void CControlled::preProcessNetworkData(float step)
{
  CPhysicsBody::preProcessNetworkData(step);
  float shared = 0.0f;
  // The parent's value is copied into this body's own command on each step, with no replication
  // flags.
  if (m_Parent && m_Parent->getCommand(25002, &shared))
    setCommand(25002, shared, 0);
  updateCockpitEffects();
}

void CControlled::updateCockpitEffects()
{
  // Moves 5% of the remaining way per step: after ignition 0.05, then 0.0975, and it dies down in
  // the same way.
  if (m_iFireArg != 0)
    m_fFire += ((isCommand25001Set() ? 1.0f : 0.0f) - m_fFire) * 0.05f;
  // The body's own tests first: most bodies show neither, and the root lies elsewhere in memory.
  if (m_UpdateCount % 4 != 0 || (m_iDropsArg == 0 && m_iHumidityArg == 0) || !(getRootBody()->getInfoFlags() & 1))
    return;
  MissionManagerSpace::MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  MissionManagerSpace::Mission* mission = manager ? manager->getMission() : nullptr;
  if (!mission)
    return;
  const std::string& season = mission->getSeasonPrefix();
  const bool winter = season == "wi";
  const Vec3d at = getWorldPosition();
  float drops = 0.0f, rain = 0.0f;
  const int kind = mission->getAtmosphereProperties().m_iWeatherKind;
  MissionManagerSpace::CDBSky* sky = manager->getDBSky();
  if (kind != 0 && sky)
  {
    // In winter the precipitation stays in rain, which raises only the humidity; in other seasons
    // it becomes drops.
    rain = sky->getRain(at.x, at.y, at.z);
    if (!winter)
    {
      drops = rain;
      rain = 0.0f;
    }
  }
  if (const MissionManagerSpace::CDBHCloudVol* clouds = sky ? sky->getHCloudVol() : nullptr)
  {
    // Cloud counts up to one half at most: intensity 0.05 gives 0.2, and from 0.125 on it stays at
    // 0.5.
    const float e = std::clamp(clouds->getCloudIntensity(at.x, at.y, at.z) * 4.0f, 0.0f, 0.5f);
    (winter ? rain : drops) = std::max(winter ? rain : drops, e);
  }
  const float speed = Math::length(getVelocity());
  if (MissionManagerSpace::DBLandscape* land = manager->getDBLandscape(); land && m_RiverDrops && season[0] != 'w')
  {
    // Spray over water fades out towards 10 units of height and grows with speed: at speed 20 and
    // height 2 it is 20 * (0.05 - 0.01) = 0.8.
    const double above = at.y - land->getHeight(at.x, at.z);
    if (above < 10.0 && land->isWater(at.x, at.z))
      drops = std::max(drops, clamp01(speed * (0.05f - float(above) * 0.005f)));
  }
  // Rises from 0 at speed 10 to 1 at speed 100; for weather kind 2 full speed leaves a quarter of
  // drops and rain.
  const float k = clamp01((speed - 10.0f) * 0.011111111f);
  if (kind == 2)
  {
    drops *= 1.0f - 0.75f * k;
    rain *= 1.0f - 0.75f * k;
  }
  // Drops count double towards humidity, less up to half for speed: drops of 0.3 give 0.6 at rest
  // and 0.3 from speed 50 on.
  const float target =
    std::max(rain, (1.0f - std::min(std::max(speed * 0.02f, 0.0f), 1.0f) * 0.5f) * clamp01(drops * 2.0f));
  const float old = m_fHumidity;
  m_fHumidity += (target - m_fHumidity) * 0.01f;
  // Closing 1% of the gap per pass would leave a long tail, so a falling value snaps to a target
  // near zero once it is within 0.05.
  if (old > target && target < 0.01f && m_fHumidity - target < 0.05f)
    m_fHumidity = target;
  m_fDrops = drops;
}

void CControlled::receiveObjectMessage(std::int32_t sender, const SObjectMessage& message)
{
  CPhysicsBody::receiveObjectMessage(sender, message);
  if (message.m_iCode != MSG_CREW_STATE)
    return;
  // Only the body this place hangs on hands it the crew state of its seat.
  if (!m_Parent || sender != m_Parent->getId())
    return;
  // Replaces the stored state, passes it on over the network and only then applies it to the crew
  // member. The rewind lets readCrewState start at the health byte.
  m_CrewStateValid = 1;
  m_CrewState.Close();
  if (message.m_pData && message.m_iSize > 0)
    m_CrewState.Write(message.m_pData, message.m_iSize);
  sendCrewState();
  m_CrewState.Seek(0);
  readCrewState(m_CrewState);
}

void CControlled::writeCrewState(CMemStream& stream)
{
  // Adding 0.5 rounds to the nearest step. Without a crew member the byte is 0.
  const std::uint8_t health = m_pCrew ? std::uint8_t(m_pCrew->getHealth() * HEALTH_BYTE + 0.5f) : 0;
  stream.Write(&health, 1);
}

void CControlled::readCrewState(CMemStream& stream)
{
  std::uint8_t h = 0;
  if (stream.Read(&h, 1) != 1 || !m_pCrew || m_pCrew->getCrewBody()->isNetworkReplica())
    return;
  const float health = float(h) * HEALTH_UNIT;
  // Only ever lowers the health, so an old or rounded-up byte cannot heal. A crew member whose
  // body is a replica is not touched.
  if (health < m_pCrew->getHealth())
    m_pCrew->reduceHealth(m_pCrew->getHealth() - health);
}

void CControlled::sendCrewState()
{
  const std::uint8_t* bytes = m_CrewState.GetDataPointer();
  // Remembered before the checks below, so resendCrewState compares with this state even when no
  // packet goes out.
  m_LastCrewState.assign(bytes, bytes + m_CrewState.GetSize());
  const SChannel& channel = getChannel(CH_CREW_STATE);
  CNetPacket* packet = channel.m_pPacket;
  if (!packet || (m_Parent && !m_Parent->isNetworkReplica()))
    return;
  const std::uint16_t size = std::uint16_t(m_LastCrewState.size());
  packet->open();
  addField(packet, m_CrewStateValid);
  addField(packet, size);
  if (size > 0)
    packet->add(size, m_LastCrewState.data());
  packet->close();
  CNetObject::send(packet, NET_TARGET_ALL, DELIVERY_MS);
}

// Reads the fields in the order sendCrewState adds them: valid flag, size, bytes. The members
// change only after everything has been read, so a short packet leaves the old state whole. The
// bytes are stored, not applied to the crew member.
bool CControlled::onCrewStatePacket(CNetPacket* packet)
{
  std::uint8_t valid = 0;
  std::uint16_t size = 0;
  if (!packet || !takeField(packet, valid) || !takeField(packet, size))
    return true;
  // A length past the bytes left drops the packet.
  if (size > packet->remaining())
    return true;
  std::vector<std::uint8_t> bytes(size);
  if (size > 0 && !packet->take(size, bytes.data()))
    return true;
  m_CrewStateValid = valid;
  m_CrewState.Close();
  if (size > 0)
    m_CrewState.Write(bytes.data(), size);
  return true;
}

void CControlled::resendCrewState()
{
  // Passes at update counts 1, 1 + CREW_STATE_STEPS and so on; the state is then rebuilt and sent
  // only if its bytes differ from the last ones.
  if (!m_CrewPlace || (m_UpdateCount - 1) % CREW_STATE_STEPS != 0)
    return;
  m_CrewState.Close();
  writeCrewState(m_CrewState);
  const std::uint8_t* bytes = m_CrewState.GetDataPointer();
  const std::size_t size = std::size_t(m_CrewState.GetSize());
  if (size != m_LastCrewState.size() || (size > 0 && std::memcmp(bytes, m_LastCrewState.data(), size) != 0))
    sendCrewState();
}

// Keeps a copy of the crew state per seat for sendSeatCrewState. The first enabled crew place at a
// site decides; a replica's state counts only once it has been marked valid. Seats without such a
// place keep their earlier copy.
void CControlled::refreshSeatCrewStates()
{
  std::vector<std::int32_t> seen;
  for (CControlled* place : m_ControlledChildren)
  {
    if (!place->m_CrewPlace || !place->isEnabled())
      continue;
    const std::int32_t site = siteOf(place);
    if (std::find(seen.begin(), seen.end(), site) != seen.end())
      continue;
    seen.push_back(site);
    if (place->m_CrewStateValid || !place->isNetworkReplica())
      m_SeatCrewStates[std::int16_t(site)].SetData(place->m_CrewState.GetDataPointer(), place->m_CrewState.GetSize());
  }
}

// Hands the stored state to a body through a message, which points into the map's own buffer
// instead of copying it. The receiver accepts it only if this body is its parent.
void CControlled::sendSeatCrewState(std::int16_t seat, CPhysicsBody* body)
{
  auto it = m_SeatCrewStates.find(seat);
  if (it == m_SeatCrewStates.end() || it->second.GetSize() == 0)
    return;
  SObjectMessage message;
  message.m_iCode = MSG_CREW_STATE;
  message.m_iSize = it->second.GetSize();
  message.m_pData = it->second.GetDataPointer();
  sendObjectMessage(body, message);
}

void CControlled::sendInputFeedback(std::int32_t code, const void* data, std::int32_t size)
{
  if (m_InputOwner)
    if (inputinterface::InputInterface* device = inputinterface::InputInterface::Instance)
      device->output(code, data, size);
}

void CControlled::bindInputDevice(inputinterface::InputInterface* device)
{
  if (!m_InputOwner || !device)
    return;
  std::uint8_t bytes[6];
  // Six bytes go out: the low ten bits of the parent's id, or -1 without a parent, then the
  // coalition. Id 0x1405 is sent as 5.
  const std::int32_t parent = m_Parent ? (m_Parent->getId() & 0x3FF) : -1;
  const std::int16_t coalition =
    std::int16_t(countryCoalition(m_pWorld ? m_pWorld->getMissionManager() : nullptr, m_Attr.m_CountryID));
  std::memcpy(bytes, &parent, 4);
  std::memcpy(bytes + 4, &coalition, 2);
  device->output(INPUT_BINDING, bytes, sizeof(bytes));
}

void CControlled::setupTelemetry(inputinterface::InputInterface* device)
{
  if (!device)
    return;
  const std::size_t length = strnlen(getName(), TELEMETRY_NAME);
  std::uint8_t bytes[TELEMETRY_NAME + 2] = {};
  // Layout is a length byte that counts the terminator, the name and a zero from the cleared
  // array: "ab" becomes 3, 'a', 'b', 0, four bytes in all. Names are cut at 32 characters, which
  // just fills the 34-byte buffer.
  bytes[0] = std::uint8_t(length + 1);
  std::memcpy(bytes + 1, getName(), length);
  device->output(INPUT_TELEMETRY, bytes, std::int32_t(length + 2));
  bindInputDevice(device);
}
} // namespace SimulationSystem
