/*
 * Records what changes in the mission from tick to tick and plays it back into the mission's
 * world. The writer takes the messages the mission has posted, scans the damage of its statics in
 * the first block, and finds bent trees by comparing the forest with copies kept from the last
 * call. The reader applies damage and tree angles at once through the mission manager, but posts
 * messages to the tracker's own queue and holds the landscape time until it is taken. Sections
 * carry no length, so each must be read to its end even when there is nothing to apply it to.
 */
#include "recording/tracks/MissionTracker.h"

#include "interfaces/mission/DBForest.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "interfaces/mission/ObjectsCache.h"
#include "mission/GameMission.h"
#include "recording/tracks/TrackWorld.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace SimulationSystem
{
namespace
{
constexpr std::uint16_t MAX_COUNT = 65535;
// All six MISSION_ flags. The reader accepts every one of them, including the damage map and image
// sections that writeState does not produce.
constexpr std::uint8_t KNOWN_BITS = 0x3F;
// A part number shares a 16-bit word with its damage level and has the low byte to itself.
constexpr int MAX_PART = 255;

using MissionManagerSpace::MDamageableStatic;
using MissionManagerSpace::MFastObjectIterator;
using MissionManagerSpace::MissionObject;

// The damageable statics of one kind; other objects of the kind are passed over.
template <class Visit>
void forEachDamageable(MissionManagerSpace::MissionManager& manager, int kind, Visit visit)
{
  MFastObjectIterator objects;
  // Held until the walk ends, so the visitor runs with the objects cache still locked and should
  // stay short.
  auto cache = manager.getObjectsCacheLocked();
  cache->setupObjectIterator(objects, kind);
  while (MissionObject* object = objects.next())
    if (auto* damageable = dynamic_cast<MDamageableStatic*>(object))
      visit(*damageable);
}
} // namespace

void SMissionInit::write(CMemStream& stream) const
{
  putField(stream, m_uLocalCountry);
}

bool SMissionInit::read(CTrackReader& stream)
{
  // An empty record is valid and leaves the country at its default, 0xFFFF.
  return stream.atEnd() || stream.get(m_uLocalCountry);
}

// Messages posted during playback and not yet fetched are taken out and freed here, as nobody else
// will do it afterwards.
CMissionTracker::~CMissionTracker()
{
  SStructMessageList left;
  PeekOutMessages(left);
  freeMessages(left);
}

MissionManagerSpace::MissionManager* CMissionTracker::getManager() const
{
  ITrackWorld* world = getWorld();
  return world ? world->getMissionManager() : nullptr;
}

void CMissionTracker::captureInit()
{
  if (auto* mission = dynamic_cast<CGameMission*>(m_pObject))
    m_Init.m_uLocalCountry = std::uint16_t(mission->getLocalCountry());
}

bool CMissionTracker::init(CTrackReader* stream)
{
  bool read = CObjectTracker::init(stream);
  // Set only when there is no stream to read, that is, for recording. In playback it stays null,
  // and writeState then returns 0 at once.
  m_pMission = stream ? nullptr : dynamic_cast<CGameMission*>(m_pObject);
  return read;
}

void CMissionTracker::release()
{
  // Without the copies a later comparison starts from zero angles and reports every bent tree
  // again.
  m_TreeCopies.clear();
}

// Hands the time over once: a second call before the next block gets -1.
float CMissionTracker::takeLandscapeTime()
{
  float time = m_fLandscapeTime;
  m_fLandscapeTime = -1.0f;
  return time;
}

// Writes the flags, then the sections in ascending order of their bits, then the landscape time.
// readState relies on exactly this order.
std::int32_t CMissionTracker::writeState(CMemStream& stream)
{
  if (!m_pMission)
    return 0;
  SStructMessageList messages;
  // Takes the messages out of the mission's queue; from here on this method owns the list and must
  // free it.
  m_pMission->PeekOutMessages(messages);
  MissionManagerSpace::MissionManager* manager = getManager();
  std::uint8_t flags = 0;
  if (!messages.empty())
    flags |= MISSION_MESSAGES;
  // The static-damage map and the ground images wait for their owners (static blocks, terrain):
  // until then the first block's scans carry the statics' damage.
  if (m_iStates == 0 && manager)
    flags |= MISSION_DAMAGE_SCAN;
  // Must run before the flags are written, since its result decides whether MISSION_TREES is set.
  collectTreeChanges();
  if (!m_TreeChanges.empty())
    flags |= MISSION_TREES;
  putField(stream, flags);
  if (flags & MISSION_MESSAGES)
    writeMessages(stream, messages);
  CAsyncMessageQueue::freeMessages(messages);
  if (flags & MISSION_DAMAGE_SCAN)
    writeDamageScans(stream);
  if (flags & MISSION_TREES)
  {
    const std::uint16_t count = std::uint16_t(std::min<int>(m_TreeChanges.size(), MAX_COUNT));
    putField(stream, count);
    stream.Write(m_TreeChanges.data(), std::int32_t(count * sizeof(STreeRotationChange)));
  }
  const MissionManagerSpace::DBLandscape* landscape = manager ? manager->getDBLandscape() : nullptr;
  putField(stream, landscape ? float(landscape->getTime()) : 0.0f);
  // Counted even when 0 is returned below, so the damage scan belongs to the first call alone.
  ++m_iStates;
  // The time by itself does not make a block: with no flag set the tick counts as empty, although
  // bytes have been put in the stream.
  return flags != 0 ? stream.GetSize() : 0;
}

void CMissionTracker::writeMessages(CMemStream& stream, const SStructMessageList& messages)
{
  const std::uint16_t count = std::uint16_t(std::min<std::size_t>(messages.size(), MAX_COUNT));
  putField(stream, count);
  std::uint16_t written = 0;
  for (const SStructMessage& message : messages)
  {
    // Stops at the announced count, so a list longer than 65535 messages is cut and the reader
    // still finds what the count promised.
    if (written++ == count)
      break;
    putField(stream, message.m_iType);
    putField(stream, message.m_iParam1);
    putField(stream, message.m_iParam2);
    // A message without data, or with a negative size, is written with size 0, because the reader
    // rejects negative sizes.
    const std::int32_t size = message.m_pData ? std::max(message.m_iSize, 0) : 0;
    putField(stream, size);
    stream.Write(message.m_pData, size);
  }
}

// Writes one list per entry of SCAN_KINDS, empty ones included, so the reader can tell the kinds
// by their order. The manager is not checked here: the caller sets the scan flag only when there
// is one.
void CMissionTracker::writeDamageScans(CMemStream& stream)
{
  MissionManagerSpace::MissionManager& manager = *getManager();
  for (int kind : SCAN_KINDS)
  {
    // How many objects have damage is known only after the walk, so a zero holds the place and is
    // overwritten afterwards.
    const std::int32_t countAt = stream.GetPosition();
    putField(stream, std::uint16_t(0));
    std::uint16_t count = 0;
    forEachDamageable(manager, kind, [&](MDamageableStatic& object) {
      std::vector<int> parts = object.getAllDamagedIndexes();
      parts.erase(std::remove_if(parts.begin(), parts.end(), [](int part) { return part < 0 || part > MAX_PART; }),
                  parts.end());
      // Undamaged objects are left out; the reader takes absence from the list to mean no damage.
      if (parts.empty() || count == MAX_COUNT)
        return;
      ++count;
      putField(stream, std::int32_t(object.getId()));
      putField(stream, std::uint16_t(parts.size()));
      for (int part : parts)
      {
        const float level = std::clamp(object.getDamageLevel(part), 0.0f, 1.0f);
        // The shift binds before the or: part in the low byte, level in the high one. Part 7 at
        // level 0.5 gives 127 for the level and 0x7F07 for the word, which reads back as about
        // 0.498.
        putField(stream, std::uint16_t(part | std::int32_t(level * 255.0f) << 8));
      }
    });
    const std::int32_t end = stream.GetPosition();
    stream.Seek(countAt);
    putField(stream, count);
    // Back to the end, or the next kind would be written over this one's entries.
    stream.Seek(end);
  }
}

// Lists the trees whose angle differs from the copy and brings the copy up to date, so each change
// is listed once. Entries of one block stay together, which readTrees uses to look up each block
// once per run.
void CMissionTracker::collectTreeChanges()
{
  m_TreeChanges.clear();
  MissionManagerSpace::MissionManager* manager = getManager();
  MissionManagerSpace::CDBForest* forest = manager ? manager->getDBForest() : nullptr;
  if (!forest)
    return;
  const auto blocks = forest->getTreeRotations();
  // Copies of blocks the forest no longer lists are dropped. Should such a block return, it is
  // compared with zeros again, like a new one.
  for (auto copy = m_TreeCopies.begin(); copy != m_TreeCopies.end();)
  {
    bool held = std::any_of(blocks.begin(), blocks.end(),
                            [&](const auto& block) { return std::uint32_t(block.first) == copy->first; });
    copy = held ? std::next(copy) : m_TreeCopies.erase(copy);
  }
  for (const auto& [key, rotations] : blocks)
  {
    std::vector<std::uint32_t>& copy = m_TreeCopies[std::uint32_t(key)];
    // A new copy starts with all angles zero, so only trees with a nonzero angle are listed for
    // it. For a copy already in use this changes nothing.
    copy.resize(MissionManagerSpace::SDBTreeRotations::SIZE, 0);
    for (int index = 0; index < MissionManagerSpace::SDBTreeRotations::SIZE; ++index)
    {
      const std::uint32_t angle = rotations->getAngle(index);
      if (angle == copy[std::size_t(index)])
        continue;
      copy[std::size_t(index)] = angle;
      m_TreeChanges.push_back({std::uint32_t(key), angle, std::uint32_t(index)});
    }
  }
}

bool CMissionTracker::readState(CTrackReader& stream)
{
  // With no mission object, or with an empty block, nothing is read and the call succeeds.
  if (!m_pObject || stream.atEnd())
    return true;
  std::uint8_t flags = 0;
  if (!stream.get(flags) || (flags & ~KNOWN_BITS) != 0)
    return stream.fail();
  // Each section starts where the one before it stopped, so the first failure ends the chain and
  // the later sections are not tried. What earlier sections applied stays applied.
  bool ok = (!(flags & MISSION_MESSAGES) || readMessages(stream)) &&
            (!(flags & MISSION_DAMAGE_MAP) || readDamageMap(stream)) &&
            (!(flags & MISSION_DAMAGE_SCAN) || readDamageScans(stream)) &&
            (!(flags & MISSION_IMAGES_ADDED) || readImagesAdded(stream)) &&
            (!(flags & MISSION_IMAGES_REMOVED) || readImagesRemoved(stream)) &&
            (!(flags & MISSION_TREES) || readTrees(stream));
  return ok && stream.get(m_fLandscapeTime);
}

bool CMissionTracker::readMessages(CTrackReader& stream)
{
  std::uint16_t count = 0;
  if (!stream.get(count))
    return false;
  for (std::uint16_t i = 0; i < count; ++i)
  {
    std::int32_t type = 0, first = 0, second = 0, size = 0;
    // The size is checked against the bytes left before the data is handed on, so a message cannot
    // reach past the end of the block.
    if (!stream.get(type) || !stream.get(first) || !stream.get(second) || !stream.get(size) || size < 0 ||
        size > stream.left())
      return stream.fail();
    // A track replays only what a mission records: a crafted one could otherwise have the
    // controller act on any message (upload and delete a named log part).
    if (CGameMission::isRecordedMessage(type))
      PostOutMessage(type, stream.here(), size, first, second);
    // Also done for a message that was not posted, or the next one would be read from the middle
    // of its data.
    stream.skip(size);
  }
  return true;
}

bool CMissionTracker::readDamageMap(CTrackReader& stream)
{
  std::uint16_t count = 0;
  if (!stream.get(count))
    return false;
  MissionManagerSpace::MissionManager* manager = getManager();
  for (std::uint16_t i = 0; i < count; ++i)
  {
    std::int32_t id = 0;
    std::int16_t part = 0, reserved = 0, level = 0;
    if (!stream.get(id) || !stream.get(part) || !stream.get(reserved) || !stream.get(level))
      return false;
    // The entry has been read by now, so the stream stays in step even without a manager.
    if (!manager)
      continue;
    // Held over both the lookup and the change, so the object is used under the same lock it was
    // found under.
    auto lock = manager->getObjectsCacheLocked();
    if (auto* object = dynamic_cast<MDamageableStatic*>(manager->getObjectByID(id)))
      object->setDamageLevel(part, float(level) * (1.0f / 32767.0f));
  }
  return true;
}

bool CMissionTracker::readDamageScans(CTrackReader& stream)
{
  MissionManagerSpace::MissionManager* manager = getManager();
  for (int kind : SCAN_KINDS)
  {
    std::map<std::int32_t, std::vector<std::uint16_t>> scan;
    std::uint16_t count = 0;
    if (!stream.get(count))
      return false;
    for (std::uint16_t i = 0; i < count; ++i)
    {
      std::int32_t id = 0;
      std::uint16_t parts = 0;
      // Checked before the resize, so a false count cannot cause a large allocation. The product
      // is computed as int and is at most 131070.
      if (!stream.get(id) || !stream.get(parts) || parts * 2 > stream.left())
        return stream.fail();
      // If an id occurs twice in one kind, the later entry replaces the earlier one.
      std::vector<std::uint16_t>& values = scan[id];
      values.resize(parts);
      stream.bytes(values.data(), parts * 2);
    }
    if (!manager)
      continue;
    forEachDamageable(*manager, kind, [&](MDamageableStatic& object) {
      // Every damaged part is reset first, including those of objects missing from the scan. The
      // statics of this kind then end up with the recorded damage and no more.
      for (int part : object.getAllDamagedIndexes())
        object.setDamageLevel(std::int16_t(part), 0.0f);
      auto found = scan.find(object.getId());
      if (found == scan.end())
        return;
      for (std::uint16_t value : found->second)
        object.setDamageLevel(std::int16_t(value & 0xFF), float(value >> 8) * (1.0f / 255.0f));
    });
  }
  return true;
}

bool CMissionTracker::readImagesAdded(CTrackReader& stream)
{
  // PLACEHOLDER: ground images are read over until the terrain's ground-image list replays them.
  std::uint16_t count = 0;
  if (!stream.get(count))
    return false;
  for (std::uint16_t i = 0; i < count; ++i)
  {
    char name[256];
    std::int32_t id = 0;
    if (!stream.get(id) || !stream.text(name, sizeof(name), false) || !stream.skip(3 * 8 + 3 * 4))
      return false;
  }
  return true;
}

bool CMissionTracker::readImagesRemoved(CTrackReader& stream)
{
  std::uint16_t count = 0;
  // Four bytes per entry are passed over, which puts the stream at the start of the tree section.
  return stream.get(count) && stream.skip(count * 4);
}

bool CMissionTracker::readTrees(CTrackReader& stream)
{
  std::uint16_t count = 0;
  // An entry is three 32-bit words, 12 bytes, so the largest count needs 786420 bytes and the
  // product fits in 32 bits.
  if (!stream.get(count) || count * std::int32_t(sizeof(STreeRotationChange)) > stream.left())
    return stream.fail();
  m_TreeChanges.resize(count, false);
  stream.bytes(m_TreeChanges.data(), count * std::int32_t(sizeof(STreeRotationChange)));
  MissionManagerSpace::MissionManager* manager = getManager();
  MissionManagerSpace::CDBForest* forest = manager ? manager->getDBForest() : nullptr;
  // Zero without a forest: the loop below then does nothing, though the entries have already been
  // taken from the stream.
  const int width = forest ? forest->getRenderWidth() : 0;
  MissionManagerSpace::SDBTreeRotations* block = nullptr;
  for (int i = 0; i < m_TreeChanges.size() && width > 0; ++i)
  {
    const STreeRotationChange& change = m_TreeChanges[i];
    if (i == 0 || change.m_uBlock != m_TreeChanges[i - 1].m_uBlock)
      block = forest->getBlockTreeRot(int(change.m_uBlock % std::uint32_t(width)),
                                      int(change.m_uBlock / std::uint32_t(width)), true);
    // The index comes from the track and is checked here, as it selects an entry in the block's
    // angles.
    if (block && change.m_uIndex < std::uint32_t(MissionManagerSpace::SDBTreeRotations::SIZE))
      block->setAngle(int(change.m_uIndex), change.m_uAngle);
  }
  return true;
}

void CMissionTracker::sampleChannel(std::int8_t, CQuickVector<std::int32_t>& values)
{
  // The mission object keeps no sound commands of its own yet: the channel stays empty.
  values.clear();
}

void CMissionTracker::applyChannel(std::int8_t key, const CQuickVector<std::int32_t>& values)
{
  // Key 0 is the one channel addChannels registers; values for another key are ignored.
  if (key == 0)
    readCommandSample(values, m_Commands);
}
} // namespace SimulationSystem
