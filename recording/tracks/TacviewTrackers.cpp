/*
 * Adds readable ACMI text to a world recording while leaving the track's binary chunks as they
 * are. Trackers made by the two recorders hook into the base class calls: they ask the factory for
 * the ACMI file, print a line if one is due, then hand the stream to the base. The factory decides
 * when a frame exists: ordinary position lines wait for a due frame, while removals and new
 * handler items force one. Each tracker remembers the values it last printed, so later lines carry
 * only what changed. With another kind of factory no text is produced.
 */
#include "recording/tracks/TacviewTrackers.h"

#include "effects/batch/BatchExplosion.h"
#include "effects/batch/BatchHandler.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/GameMission.h"
#include "objects/CountryCoalition.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "recording/tracks/AcmiText.h"
#include "recording/tracks/RecorderFactory.h"
#include "recording/tracks/TrackWorld.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace SimulationSystem
{
namespace
{
// Significant digits of the short lines: changedFields uses the first for indices 0 to 2 and the
// second for the angles after them.
constexpr int POSITION_DIGITS = 11;
constexpr int ANGLE_DIGITS = 4;
constexpr unsigned GROUND_QUERY = 6;
constexpr std::int32_t PLAYER_BODY = 0x1;
constexpr std::int32_t NET_INDEX_MASK = 0x3FF;
// Indexed by colour class, or by the coalition itself when there is no local one. Entry 0 is also
// the fallback for an index out of range.
constexpr const char* COLOURS[] = {"Green", "Red", "Blue", "Red", "Blue"};

// A type absent from this table gets a null from acmiType, which excludes its bodies from the
// export.
const std::map<std::int32_t, const char*>& physicsTypes()
{
  static const std::map<std::int32_t, const char*> types = {
      {GOT_PLANE, "Air+FixedWing"},
      {GOT_AEROSTAT, "Air+Light"},
      {GOT_AIRSHIP, "Air+Light"},
      {GOT_VEHICLE, "Ground+Vehicle"},
      {GOT_SHIP, "Sea+Watercraft"},
      {GOT_TANK, "Ground+Vehicle+Tank"},
      {GOT_TRASH, "Misc+Shrapnel"},
      {GOT_DEBRIS, "Misc+Shrapnel"},
      {GOT_AIRFIELD, "Ground+Static+Building+Aerodrome"},
      {GOT_AMMO, "Medium+Weapon+Bomb"},
      {GOT_ROCKET, "Medium+Weapon+Rocket"},
      {GOT_PHYS_PLATFORM, "Ground+Vehicle"},
      {GOT_PARACHUTE, "Air+Parachutist"},
  };
  return types;
}

CRecorderFactorySimTac* tacFactory(CRecorderFactory* factory)
{
  return dynamic_cast<CRecorderFactorySimTac*>(factory);
}

const MissionManagerSpace::DBLandscape* landscapeOf(ITrackWorld* world)
{
  MissionManagerSpace::MissionManager* manager = world ? world->getMissionManager() : nullptr;
  return manager ? manager->getDBLandscape() : nullptr;
}

// Longitude, latitude and altitude of a world position; the ground's height under it.
double toGeographic(const MissionManagerSpace::DBLandscape* landscape, const double position[3], double values[3])
{
  // Without a landscape these zeros stay, the ground is 0, and the height above ground equals the
  // world y coordinate.
  float corners[8] = {};
  double sizeX = 0.0, sizeY = 0.0, ground = 0.0;
  if (landscape)
  {
    landscape->getMapCorners(corners);
    sizeX = landscape->getMapSizeXMetric();
    sizeY = landscape->getMapSizeYMetric();
    // The second world coordinate is the vertical one, so the ground is looked up by the first and
    // third.
    ground = landscape->getHeight(position[0], position[2], nullptr, GROUND_QUERY);
  }
  worldToGeographic(corners, sizeX, sizeY, position, values);
  return ground;
}

// The "|"-joined values, each only where it differs from the one last written.
std::string changedFields(const double* values, const double* written, int count)
{
  // Separators are kept for unchanged values, so a field is known by its place. With three values
  // of which only the second changed the result is "|37.5|"; with none changed it is "||", or
  // "|||||" for six, and the callers test for exactly these strings.
  std::string fields;
  for (int i = 0; i < count; ++i)
  {
    if (i > 0)
      fields += '|';
    // The comparison is exact and made before rounding to text, so even a tiny change fills the
    // field.
    if (values[i] != written[i])
      fields += significantText(values[i], i < 3 ? POSITION_DIGITS : ANGLE_DIGITS);
  }
  return fields;
}

// The body's game object type; an image whose owner never sent it (a parachute canopy replicates
// on its own channel alone) is of its class's kind.
std::int32_t gameObjectTypeOf(const CPhysicsBody& body)
{
  return body.getGameObjectType() >= 0 ? body.getGameObjectType() : body.getObjectType();
}

// A body that gets lines: free, of a mapped type, updated at least twice.
bool isExported(const CPhysicsBody* body)
{
  // The type test also protects fullLine, which appends the acmiType result as a C string and so
  // needs it not to be null.
  return body && !body->getParentBody() && CPhysicsTrackerTac::acmiType(gameObjectTypeOf(*body)) &&
         body->getUpdateCount() > 1;
}
} // namespace

CObjectTracker* CPhysicsRecorderTac::createTracker(std::int32_t id)
{
  return new CPhysicsTrackerTac(this, id);
}

CPhysicsTrackerTac::CPhysicsTrackerTac(CRecorder* recorder, std::int32_t id)
  : CPhysicsTracker(recorder, id), m_pLandscape(landscapeOf(getWorld()))
{
}

const char* CPhysicsTrackerTac::acmiType(std::int32_t gameObjectType)
{
  const auto found = physicsTypes().find(gameObjectType);
  return found == physicsTypes().end() ? nullptr : found->second;
}

std::int32_t CPhysicsTrackerTac::writeState(CMemStream& stream)
{
  CRecorderFactorySimTac* factory = tacFactory(getFactory());
  // Asked first: a due frame gets its line even when no object line follows.
  std::FILE* file = factory ? factory->getFrameFile(false) : nullptr;
  const CPhysicsBody* body = getBody();
  // A body that is skipped here keeps its written values, so its next line carries everything that
  // changed in between. Its track chunk is recorded either way.
  if (file && isExported(body) && body->isNetworkActive())
    writeLine(file, *body);
  return CPhysicsTracker::writeState(stream);
}

void CPhysicsTrackerTac::forgetObject()
{
  // Only a body whose full line was written leaves: a reader knows no other.
  CRecorderFactorySimTac* factory = tacFactory(getFactory());
  // The frame is requested last, so none is forced for a body that gets no line. It is forced
  // because a removal cannot wait up to ten ticks for the next due frame.
  if (factory && !m_bFullLinePending && isExported(getBody()))
    if (std::FILE* file = factory->getFrameFile(true))
      std::fprintf(file, "-%x\n", unsigned(getBody()->getId()));
  CPhysicsTracker::forgetObject();
}

// Values 0 to 2 come from toGeographic and 3 to 5 from quaternionToAngles. This order has to match
// m_Written and the digit choice in changedFields.
void CPhysicsTrackerTac::sample(const CPhysicsBody& body, double values[6], double& aboveGround) const
{
  const SWorldState& state = *body.getPhysModel(false);
  const double position[3] = {state.m_Position[0], state.m_Position[1], state.m_Position[2]};
  const double ground = toGeographic(m_pLandscape, position, values);
  const float q[4] = {state.m_Orientation.x, state.m_Orientation.y, state.m_Orientation.z, state.m_Orientation.w};
  quaternionToAngles(q, values + 3);
  aboveGround = position[1] - ground;
}

void CPhysicsTrackerTac::writeLine(std::FILE* file, const CPhysicsBody& body)
{
  double values[6];
  double aboveGround = 0.0;
  sample(body, values, aboveGround);
  if (m_bFullLinePending)
  {
    // The written values stay 0: the first short line carries every value that is not 0.
    m_bFullLinePending = false;
    std::fputs(fullLine(body, values, aboveGround).c_str(), file);
    return;
  }
  const std::string fields = changedFields(values, m_Written, 6);
  // Narrowed before the comparison, because the stored height is a float too; a double would
  // differ from its own rounded copy on nearly every call.
  const float height = float(aboveGround);
  // A body at rest prints nothing. If only the height changed, the line still has its empty
  // fields: id 0x1a2 at 35.2 above ground gives "1a2,T=|||||,AGL=35.20".
  if (fields == "|||||" && height == m_fWrittenAboveGround)
    return;
  std::fprintf(file, "%x,T=%s", unsigned(body.getId()), fields.c_str());
  if (height != m_fWrittenAboveGround)
    std::fprintf(file, ",AGL=%.2f", double(height));
  std::fputc('\n', file);
  // Stored only after a line went out, so the next comparison is made against what the reader last
  // received.
  std::memcpy(m_Written, values, sizeof(m_Written));
  m_fWrittenAboveGround = height;
}

// Tries the player's name first, then the mission object name, and falls back to the plain body
// name. A player body whose record is not found continues with the mission name.
std::string CPhysicsTrackerTac::nameOf(const CPhysicsBody& body) const
{
  const std::string name = body.getName() ? body.getName() : "";
  ITrackWorld* world = getWorld();
  CGameMission* mission = world ? world->getMission() : nullptr;
  if ((body.getInfoFlags() & PLAYER_BODY) && mission)
    if (const SPlayerRecord* player = mission->findPlayer(body.getId() & NET_INDEX_MASK))
      return name + " - " + std::string(player->m_sName, strnlen(player->m_sName, sizeof(player->m_sName)));
  const std::string& missionName = body.getMissionObjectName();
  // These two texts are treated like an empty name and are not appended.
  if (!missionName.empty() && missionName != "noname" && missionName != "NOICON")
    return name + " - " + missionName;
  return name;
}

// Declares the object to the reader with its name, type, coalition and colour, which the short
// lines never repeat. The body must have passed isExported.
std::string CPhysicsTrackerTac::fullLine(const CPhysicsBody& body, const double values[6], double aboveGround) const
{
  ITrackWorld* world = getWorld();
  const int coalition = countryCoalition(world ? world->getMissionManager() : nullptr, body.getAttr().m_CountryID);
  CGameMission* mission = world ? world->getMission() : nullptr;
  // Without a player of its own (a dedicated server) nobody is "ours": each coalition keeps its colour.
  std::int32_t colour = 0;
  if (mission)
    colour = mission->getLocalCoalition() ? mission->getCoalitionColorClass(coalition, -1) : coalition;
  // With no local coalition, coalition 2 gives "Blue" directly. Without a mission the index stays
  // 0 and the result is "Green".
  const char* colourName = colour >= 0 && colour < std::int32_t(std::size(COLOURS)) ? COLOURS[colour] : COLOURS[0];
  // Only the numbers go through this fixed buffer. The names can have any length and are appended
  // as strings, so they cannot be cut off by it.
  char numbers[256];
  std::snprintf(numbers, sizeof(numbers), "%x,T=%.9f|%.9f|%.9f|%.1f|%.1f|%.1f,AGL=%.2f", unsigned(body.getId()),
                values[0], values[1], values[2], values[3], values[4], values[5], aboveGround);
  return std::string(numbers) + ",Name=" + acmiEscape(nameOf(body)) + ",Type=" + acmiType(gameObjectTypeOf(body)) +
         ",Coalition=" + acmiEscape(MissionManagerSpace::Mission::getCoalitionName(coalition)) +
         ",Color=" + colourName + "\n";
}

CObjectTracker* CHandlerRecorderTac::createTracker(std::int32_t id)
{
  // The id holds the handler index above its low ID_SHIFT bits, offset by ID_BASE; both are undone
  // to get the index.
  return new CHandlerTrackerTac(this, (id >> ID_SHIFT) - ID_BASE);
}

CHandlerTrackerTac::CHandlerTrackerTac(CRecorder* recorder, std::int32_t index)
  : CHandlerTracker(recorder, index), m_pLandscape(landscapeOf(getWorld()))
{
}

// Decides by class name, so a handler of any other class writes neither position lines nor
// removals.
const char* CHandlerTrackerTac::acmiType(const CBatchHandler& handler)
{
  const char* name = handler.getClassName();
  if (std::strcmp(name, "CBatchBallistics") == 0)
    return "Projectile+Shell";
  if (std::strcmp(name, "CBatchExplosion") != 0)
    return nullptr;
  // An explosion without a blast radius is a mere effect.
  const auto* explosion = dynamic_cast<const CBatchExplosion*>(&handler);
  // A radius of exactly 0 also counts as a mere effect.
  return explosion && explosion->getRadius() > 0.0f ? "Explosion" : nullptr;
}

void CHandlerTrackerTac::writeItem(CMemStream& stream, int index)
{
  const CBatchHandler* handler = getHandler();
  const char* type = handler ? acmiType(*handler) : nullptr;
  const SBatchObject* current = handler ? handler->getRecordAddress(index, 0) : nullptr;
  CRecorderFactorySimTac* factory = tacFactory(getFactory());
  // The index must lie within the known list as well, since the GID and the new mark are read from
  // there.
  if (type && current && factory && index < getKnown().size())
  {
    const SHandlerKnownObject& known = getKnown()[index];
    const bool isNew = known.m_uNew != 0;
    // A new item forces a frame so that its line with type and name appears at once; a known one
    // waits for a due frame.
    if (std::FILE* file = factory->getFrameFile(isNew))
    {
      double values[3];
      toGeographic(m_pLandscape, current->m_Position, values);
      // A GID seen for the first time gets an entry of zeros, so its first line carries each
      // coordinate that is not 0.
      std::array<double, 3>& written = m_Written[known.m_iGid];
      const std::string fields = changedFields(values, written.data(), 3);
      // A new item is written even if all its fields are empty, because the line also declares its
      // type and name.
      if (isNew || fields != "||")
      {
        std::fprintf(file, "%x,T=%s", unsigned(known.m_iGid), fields.c_str());
        if (isNew)
          std::fprintf(file, ",Type=%s,Name=%s", type, acmiEscape(handler->getObjectName()).c_str());
        std::fputc('\n', file);
        std::copy(values, values + 3, written.begin());
      }
    }
  }
  CHandlerTracker::writeItem(stream, index);
}

// Must be called while the known list still holds the removed item at this index, since its GID is
// read from there.
void CHandlerTrackerTac::onItemRemoved(int index)
{
  const CBatchHandler* handler = getHandler();
  CRecorderFactorySimTac* factory = tacFactory(getFactory());
  if (!handler || !acmiType(*handler) || !factory || index >= getKnown().size())
    return;
  const std::int32_t gid = getKnown()[index].m_iGid;
  if (std::FILE* file = factory->getFrameFile(true))
    std::fprintf(file, "-%x\n", unsigned(gid));
  // Dropped even when no file is open, so a GID used again later starts from zeros and not from
  // the old object's position.
  m_Written.erase(gid);
}
} // namespace SimulationSystem
