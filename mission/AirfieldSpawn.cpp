// Spawn places of an airfield's model, the reservation of a craft and a place, the spawn record
// and the snapshot that the dogfight mission hands to clients.
#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/Airfield.h"
#include "mission/MissionHost.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "base/RawBytes.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
using namespace MissionManagerSpace;

namespace
{
using RawBytes::put;
constexpr const char* SPAWN_NODE_MARK = "m_";

// Only these types keep a spawn place occupied; a body of another type is ignored even if it
// stands right on the place. The vehicle test is a range, so it relies on the order of the enum
// values from GOT_VEHICLE to GOT_STATIC_VEHICLE.
bool blocksSpawnPlace(std::int32_t type)
{
  return type == GOT_PLANE || type == GOT_AEROSTAT || type == GOT_AIRSHIP ||
         (type >= GOT_VEHICLE && type <= GOT_STATIC_VEHICLE) || type == GOT_SUBMARINE || type == GOT_PHYS_PLATFORM ||
         type == GOT_BOT;
}

// N is deduced from the array itself, so the limit follows the record field when its size changes.
template <std::size_t N>
void copyText(char (&field)[N], const std::string& text)
{
  strcpy_t(field, text.c_str(), N);
}

// Writes a text field of fixed width and moves the cursor by the full width whatever the length of
// the text, so the fields behind it keep their offsets. The buffer comes uninitialised from new[];
// clearing the field first keeps leftover memory out of the snapshot.
void putText(std::uint8_t*& at, const std::string& text, std::size_t size)
{
  std::memset(at, 0, size);
  strcpy_t(reinterpret_cast<char*>(at), text.c_str(), size);
  at += size;
}

} // namespace

// Builds the list on first use and keeps it from then on. A model without marked nodes leaves the
// list empty, so the next call searches again. The list order matters: findFreeSpawnPoint() hands
// out the first place that fits.
void CAirfield::buildSpawnPoints()
{
  if (!m_SpawnPoints.empty() || isNetworkReplica() || !m_MainShape)
    return;
  MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  const DBLandscape* land = manager ? manager->getDBLandscape() : nullptr;
  const Collision::CAnimatedObjectTemplate* model = m_MainShape->getTemplate();
  if (!model)
    return;
  // Face-less nodes: those the shape keeps, then the bare markers it sets aside.
  std::vector<const Collision::CConvex*> markers;
  for (const Collision::CConvex* node : model->getNodes())
    if (!node->hasFaces())
      markers.push_back(node);
  markers.insert(markers.end(), model->getEmptyNodes().begin(), model->getEmptyNodes().end());
  for (const Collision::CConvex* node : markers)
  {
    // The mark may stand anywhere in the name, not just at its start.
    if (node->getName().find(SPAWN_NODE_MARK) == std::string::npos)
      continue;
    Math::Matrix4f frame;
    node->calcTransform(frame);
    // Row vectors are used here: the node's own frame comes first, then the placement of the
    // airfield, and the translation ends up in row 3.
    const Math::Matrix4d world = Math::multiply(Math::convert<double>(frame), getPlacementMatrix());
    auto point = std::make_unique<SSpawnPoint>();
    point->m_Position[0] = world.m[3][0];
    point->m_Position[2] = world.m[3][2];
    // With a landscape the place takes the ground height under the node; the node's own height
    // counts only without one.
    point->m_Position[1] = land ? land->getHeight(world.m[3][0], world.m[3][2], nullptr, HEIGHT_QUERY_FLAGS)
                                : world.m[3][1];
    // This is row 0 with x and z swapped and the new z negated, a quarter turn about the vertical
    // axis. An unrotated row (1, 0, 0) gives the direction (0, 0, -1).
    point->m_Direction[0] = world.m[0][2];
    point->m_Direction[1] = world.m[0][1];
    point->m_Direction[2] = -world.m[0][0];
    m_SpawnPoints.push_back(std::move(point));
  }
}

// A busy time of 0 means free. findFreeSpawnPoint() tests only for 0 and does not look at the
// clock, so expired times must be cleared here first, as reserve() does. A place whose time equals
// the clock is still busy.
void CAirfield::updateSpawnPoints()
{
  for (auto& point : m_SpawnPoints)
    if (point->m_dBusyUntil != 0.0 && point->m_dBusyUntil < m_dClock)
      point->m_dBusyUntil = 0.0;
}

// Takes the first place that is neither reserved nor blocked by a body, and marks it busy as part
// of the search. Position and direction are written only on success. If the world is not a mission
// host there are no bodies to test, and the busy times alone decide.
bool CAirfield::findFreeSpawnPoint(float radius, double position[3], double direction[3])
{
  auto* host = dynamic_cast<IMissionHost*>(m_pWorld);
  for (auto& point : m_SpawnPoints)
  {
    if (point->m_dBusyUntil != 0.0)
      continue;
    const Vec3d place{point->m_Position[0], point->m_Position[1], point->m_Position[2]};
    bool blocked = false;
    if (host)
      for (CPhysicsBody* body : host->getBodies())
      {
        if (!body || !blocksSpawnPlace(body->getObjectType()))
          continue;
        const Vec3d centre = body->getWorldPosition() + Math::convert<double>(body->getShapeCenter(0));
        // Both radii count, scaled by the clearance factor: a body of radius 8 and a craft of
        // radius 12 need 20 times SPAWN_CLEARANCE between the body's centre and the place.
        if (Math::length(centre - place) < SPAWN_CLEARANCE * (body->getShapeRadius(0) + radius))
        {
          blocked = true;
          break;
        }
      }
    if (blocked)
      continue;
    // The time stamp holds the place even while no body stands on it, so a second request shortly
    // afterwards gets a different one.
    point->m_dBusyUntil = m_dClock + SPAWN_BUSY_SECONDS;
    std::copy_n(point->m_Position, 3, position);
    std::copy_n(point->m_Direction, 3, direction);
    return true;
  }
  return false;
}

// Translates an index that counts just the entries of the active set into a position in m_Craft.
// With sets 1, 2, 1, 2 and set 2 active, index 1 passes over position 1 and returns 3. A negative
// index or one past the last match gives -1.
std::int32_t CAirfield::activeEntry(std::int32_t index) const
{
  for (std::size_t i = 0; i < m_Craft.size() && index >= 0; ++i)
    if (m_Craft[i].m_iSet == m_iActiveSet && index-- == 0)
      return std::int32_t(i);
  return -1;
}

// The craft's own configuration decides how much room it needs; m_fSpawnRadius steps in when there
// is no world, no configuration or no such variable.
float CAirfield::clearanceRadius(const PlaneDesc& entry) const
{
  const CFGREADER* config = m_pWorld ? m_pWorld->getObjectConfig(entry.m_sScript.c_str()) : nullptr;
  return config && config->HasVar("ObjectRadius") ? config->GetVarFloat("ObjectRadius") : m_fSpawnRadius;
}

// Fills what the airfield and the bot field have in common. Position, direction, m_sTextM and
// m_sTextN are not touched, so the callers must set them or accept what the record held before.
void CAirfield::fillRecord(const PlaneDesc& entry, std::uint8_t sequence, SAirfieldSpawnRecord& record) const
{
  record.m_iAirfield = getId();
  record.m_iSpawnKind = m_iSpawnKind;
  record.m_uFilled = 1;
  copyText(record.m_sScript, entry.m_sScript);
  record.m_iCountry = getAttr().m_CountryID;
  record.m_iValueA = entry.m_iValueA;
  record.m_iStartMode = entry.m_iStartMode;
  record.m_uZero = 0;
  record.m_fOne = 1.0f;
  record.m_fFifty = 50.0f;
  record.m_uFlagB = entry.m_uFlagB;
  record.m_uFlagC = entry.m_uFlagC;
  record.m_uFlagD = entry.m_uFlagD;
  record.m_iValueF = entry.m_iValueF;
  record.m_fValueH = entry.m_fValueH;
  copyText(record.m_sTextL, entry.m_sTextL);
  copyText(record.m_sSkin, entry.m_sSkin);
  record.m_iValueI = entry.m_iValueI;
  record.m_uFlagE = entry.m_uFlagE;
  record.m_uFlagJ = entry.m_uFlagJ;
  record.m_uSequence = sequence;
  record.m_iValueK = entry.m_iValueK;
}

// The refusals that change nothing come first, then the search that marks a place, and the craft
// is taken last. A refused request therefore costs neither a craft nor a place, and leaves the
// record as it was.
std::int32_t CAirfield::reserve(std::int32_t index, SAirfieldSpawnRecord& record, bool airfieldRules)
{
  buildSpawnPoints();
  updateSpawnPoints();
  if (getCoalition() == 0)
    return ARS_NEUTRAL;
  if (m_bClosed)
    return ARS_CLOSED;
  const std::int32_t i = activeEntry(index);
  if (i < 0)
    return ARS_NO_ENTRY;
  // m_Slots runs parallel to m_Craft, so one position serves both. Exactly 0 refuses; a negative
  // count passes.
  if (m_Slots[std::size_t(i)].m_iAvailable == 0)
    return ARS_NO_CRAFT;
  const PlaneDesc& entry = m_Craft[std::size_t(i)];
  double position[3], direction[3];
  if (!findFreeSpawnPoint(clearanceRadius(entry), position, direction))
    return ARS_NO_PLACE;
  takeCraft(i);
  SAirfieldCraftSlot& slot = m_Slots[std::size_t(i)];
  fillRecord(entry, slot.m_uSequence, record);
  std::copy_n(position, 3, record.m_Position);
  std::copy_n(direction, 3, record.m_Direction);
  // CAirfield starts an air start at its height; CBotField a ground start.
  const bool atStartHeight = airfieldRules ? entry.m_iStartMode == 0 : entry.m_iStartMode != 0;
  // Only the height is replaced; x and z stay those of the reserved place.
  if (atStartHeight)
    record.m_Position[1] = entry.m_dStartHeight;
  if (airfieldRules)
  {
    copyText(record.m_sTextM, entry.m_sTextM);
    copyText(record.m_sTextN, entry.m_sTextN);
    // The record already holds the current number; this prepares the next one. 0 stays 0, other
    // numbers run from 1 to LAST_SEQUENCE and wrap back to 1, so counting never arrives at 0.
    if (slot.m_uSequence != 0)
      slot.m_uSequence = slot.m_uSequence >= LAST_SEQUENCE ? 1 : slot.m_uSequence + 1;
  }
  return ARS_RESERVED;
}

std::int32_t CAirfield::reserveSpawn(std::int32_t index, SAirfieldSpawnRecord& record)
{
  return reserve(index, record, true);
}

// Describes an entry without reserving anything: coalition, closing and stock are not checked. It
// reports the entry's first sequence number instead of the slot's running one, and leaves position
// and direction alone.
std::int32_t CAirfield::describeEntry(std::int32_t index, SAirfieldSpawnRecord& record)
{
  const std::int32_t i = activeEntry(index);
  if (i < 0)
    return ARS_NO_ENTRY;
  const PlaneDesc& entry = m_Craft[std::size_t(i)];
  fillRecord(entry, entry.m_uFirstSequence, record);
  copyText(record.m_sTextM, entry.m_sTextM);
  copyText(record.m_sTextN, entry.m_sTextN);
  return ARS_RESERVED;
}

std::int32_t CBotField::reserveSpawn(std::int32_t index, SAirfieldSpawnRecord& record)
{
  // Without the airfield rules the start-mode test is reversed, the sequence number does not
  // advance, and m_sTextM and m_sTextN are not written.
  return reserve(index, record, false);
}

std::int32_t CBotField::describeEntry(std::int32_t index, SAirfieldSpawnRecord& record)
{
  const std::int32_t i = activeEntry(index);
  if (i < 0)
    return ARS_NO_ENTRY;
  const PlaneDesc& entry = getCraftList()[std::size_t(i)];
  fillRecord(entry, entry.m_uFirstSequence, record);
  return ARS_RESERVED;
}

// Returns the snapshot it was given, so a caller can read a field in the same expression and reuse
// one object for several airfields.
SAirfieldSnapshot& CAirfield::fillSnapshot(SAirfieldSnapshot& snapshot) const
{
  snapshot.m_iAirfield = getId();
  snapshot.m_iCoalition = getCoalition();
  snapshot.m_iCountry = getAttr().m_CountryID;
  snapshot.m_iActiveSet = m_iActiveSet;
  snapshot.m_iChanges = m_iChanges;
  snapshot.m_bHydrodrome = m_bHydrodrome;
  snapshot.m_bClosed = m_bClosed;
  snapshot.m_iSpawnKind = m_iSpawnKind;
  const MAirfield* own = findMissionAirfield(getMissionObjectId());
  snapshot.m_sName = own ? own->getName() : std::string();
  std::copy_n(getPlacement().m_Matrix + 12, 3, snapshot.m_Position);
  snapshot.m_Entries.clear();
  // Entries keep the order of m_Craft, so an entry's position in the snapshot is the index that
  // reserveSpawn() and describeEntry() expect.
  for (std::size_t i = 0; i < m_Craft.size() && i < m_Slots.size(); ++i)
  {
    const PlaneDesc& e = m_Craft[i];
    if (e.m_iSet == m_iActiveSet)
      snapshot.m_Entries.push_back({m_Slots[i].m_iAvailable, e.m_sScript, e.m_iValueF, e.m_iValueG, e.m_fValueH,
                                    e.m_sSkin, e.m_sTextL, e.m_sTextO, e.m_sTextP, e.m_sTextQ, e.m_sTextM,
                                    e.m_sTextN});
  }
  return snapshot;
}

// The caller owns the returned buffer and must release it with delete[]. SNAPSHOT_HEAD and
// SNAPSHOT_ENTRY must equal the bytes written below, so a new or resized field needs its constant
// changed too, or the writes run past the end.
std::uint8_t* packAirfieldSnapshot(const SAirfieldSnapshot& snapshot, std::int32_t& size)
{
  const std::int32_t n = std::int32_t(snapshot.m_Entries.size());
  size = CAirfield::SNAPSHOT_HEAD + CAirfield::SNAPSHOT_ENTRY * n;
  auto* buffer = new std::uint8_t[std::size_t(size)];
  std::uint8_t* at = buffer;
  put(at, snapshot.m_iCoalition);
  put(at, snapshot.m_iCountry);
  put(at, snapshot.m_iAirfield);
  put(at, snapshot.m_iActiveSet);
  put(at, snapshot.m_iChanges);
  putText(at, snapshot.m_sName, 128);
  for (double coordinate : snapshot.m_Position)
    put(at, coordinate);
  put(at, std::uint8_t(snapshot.m_bHydrodrome));
  put(at, std::uint8_t(snapshot.m_bClosed));
  put(at, snapshot.m_iSpawnKind);
  put(at, n);
  // The eight text fields take 418 bytes of each entry: 128 + 128 + 32 + 18 + 40 + 40 + 16 + 16.
  for (const SAirfieldSnapshotEntry& e : snapshot.m_Entries)
  {
    put(at, e.m_iAvailable);
    putText(at, e.m_sScript, 128);
    // Sent as 16 bits, so only values from 0 to 65535 arrive unchanged.
    put(at, std::uint16_t(e.m_iValueF));
    put(at, e.m_iValueG);
    put(at, e.m_fValueH);
    putText(at, e.m_sSkin, 128);
    putText(at, e.m_sTextL, 32);
    putText(at, e.m_sTextO, 18);
    putText(at, e.m_sTextP, 40);
    putText(at, e.m_sTextQ, 40);
    putText(at, e.m_sTextM, 16);
    putText(at, e.m_sTextN, 16);
  }
  return buffer;
}
} // namespace SimulationSystem
