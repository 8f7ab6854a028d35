// Hit decals: the ring of the 4 newest, the budget, the shared set and its compact form.
#include "objects/HitDecals.h"

#include "collision/Outliner.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/net/NetPacket.h"
#include "objects/PhysicsBody.h"
#include "objects/RotationHelpers.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr float POSITION_UNIT = 200.0f; // 0.005 m
constexpr float UNIT_VECTOR_UNIT = 127.0f;
// A signed byte at 32 steps per unit covers -4 to about 3.97.
constexpr float STRETCH_UNIT = 32.0f;
// Two stretch steps, enough to cover the rounding of a unit vector's three parts.
constexpr float NORMALISED_SLACK = 0.0625f;

bool isZero(const float (&v)[3])
{
  return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

// Rounds to the nearest step, halves upward, then clamps: 1.2345 at 200 steps gives 247, which
// reads back as 1.235. Positions therefore reach about 163.8 units each way.
std::int32_t quantise(float value, float unit, std::int32_t low, std::int32_t high)
{
  return std::clamp(std::int32_t(std::floor(value * unit + 0.5f)), low, high);
}

float length(const float (&v)[3])
{
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void scale(float (&v)[3], float factor)
{
  for (float& c : v)
    c *= factor;
}

// A zero vector is left as it is, which avoids a division by zero.
void normalise(float (&v)[3])
{
  const float l = length(v);
  if (l > 0.0f)
    scale(v, 1.0f / l);
}

// A null source gives zeros, which is how an absent fourth vector is stored.
void copy3(float (&to)[3], const float* from)
{
  for (int i = 0; i < 3; ++i)
    to[i] = from ? from[i] : 0.0f;
}

// Sends the raw bytes of the value, so its type fixes the width on the wire; get must be called
// with the same type.
template <class T>
void put(CNetPacket* packet, T value)
{
  packet->add(sizeof(value), &value);
}

template <class T>
bool get(CNetPacket* packet, T& value)
{
  return packet->take(sizeof(value), &value);
}

// Mirrors the entry layout of writeDecalSet field by field. False means the packet ran out, with
// the entry partly filled.
bool readEntry(CNetPacket* packet, decalSet::SEntry& entry)
{
  std::uint8_t sizeByte = 0;
  if (!get(packet, entry.m_Id) || !get(packet, sizeByte) || !get(packet, entry.m_Material))
    return false;
  // The low seven bits are the size in hundredths and the top bit announces the optional vector:
  // 0x99 is size 0.25 with the vector present.
  entry.m_fSize = float(sizeByte & 0x7F) * 0.01f;
  const bool optional = (sizeByte & 0x80) != 0;
  for (int axis = 0; axis < 3; ++axis)
  {
    std::int16_t position = 0;
    std::int8_t reversed = 0, extra = 0, stretch = 0;
    // The optional byte is taken only when announced; otherwise extra stays 0 and the vector reads
    // as zero.
    if (!get(packet, position) || !get(packet, reversed) || (optional && !get(packet, extra)) ||
        !get(packet, stretch))
      return false;
    entry.m_Position[axis] = float(position) / POSITION_UNIT;
    entry.m_Reversed[axis] = float(reversed) / UNIT_VECTOR_UNIT;
    entry.m_Optional[axis] = float(extra) / UNIT_VECTOR_UNIT;
    entry.m_Stretch[axis] = float(stretch) / STRETCH_UNIT;
  }
  // Rounding to bytes changes the length slightly, so unit length is restored.
  normalise(entry.m_Reversed);
  if (optional)
    normalise(entry.m_Optional);
  // A stretched vector keeps its length; one near unit length was a unit vector.
  if (std::fabs(length(entry.m_Stretch) - 1.0f) <= NORMALISED_SLACK)
    normalise(entry.m_Stretch);
  return true;
}
} // namespace

void initDecalSet(decalSet& set)
{
  set = decalSet();
}

void copyDecalSet(decalSet& to, const decalSet& from)
{
  to = from;
}

// Writes both counters and the number of used entries, then those entries without the empty ones.
// Order and widths must match readDecalSet and readEntry.
void writeDecalSet(const decalSet& set, CNetPacket* packet)
{
  std::uint8_t count = 0;
  for (const decalSet::SEntry& entry : set.m_Entries)
    count += entry.m_Id != decalSet::EMPTY_ID ? 1 : 0;
  put(packet, set.m_uChanges);
  put(packet, set.m_uClears);
  put(packet, count);
  for (const decalSet::SEntry& entry : set.m_Entries)
  {
    if (entry.m_Id == decalSet::EMPTY_ID)
      continue;
    // 0.25 becomes 25; sizes above 1.27 are cut to 127 to leave the top bit free.
    std::int32_t size = std::clamp(std::int32_t(entry.m_fSize * 100.0f + 0.5f), 0, 127);
    if (size == 0 && entry.m_fSize > 0.0f)
      size = 1; // a tiny decal is still a decal
    const bool optional = !isZero(entry.m_Optional);
    put(packet, entry.m_Id);
    put(packet, std::uint8_t(size | (optional ? 0x80 : 0)));
    put(packet, entry.m_Material);
    for (int axis = 0; axis < 3; ++axis)
    {
      put(packet, std::int16_t(quantise(entry.m_Position[axis], POSITION_UNIT, -32768, 32767)));
      put(packet, std::int8_t(quantise(entry.m_Reversed[axis], UNIT_VECTOR_UNIT, -128, 127)));
      if (optional)
        put(packet, std::int8_t(quantise(entry.m_Optional[axis], UNIT_VECTOR_UNIT, -128, 127)));
      put(packet, std::int8_t(quantise(entry.m_Stretch[axis], STRETCH_UNIT, -128, 127)));
    }
  }
}

// Fills set from the front, so ring positions with gaps are not kept. On false the counters and
// some entries may already be overwritten.
bool readDecalSet(decalSet& set, CNetPacket* packet)
{
  std::uint8_t count = 0;
  if (!get(packet, set.m_uChanges) || !get(packet, set.m_uClears) || !get(packet, count))
    return false;
  int read = 0;
  for (int i = 0; i < count; ++i)
  {
    // Entries past the fourth are read to keep the fields after the set in step, then dropped.
    decalSet::SEntry entry;
    if (!readEntry(packet, entry))
      return false;
    if (read < decalSet::ENTRIES)
      set.m_Entries[read++] = entry;
  }
  // Marks the remaining places empty, so nothing the set held before shows through.
  for (int i = read; i < decalSet::ENTRIES; ++i)
    set.m_Entries[i].m_Id = decalSet::EMPTY_ID;
  return true;
}

// Without a configuration the settings stay as they were and the call still succeeds.
bool CDecalsContainer::init(CFGREADER* config, CPhysicsBody* owner)
{
  m_pOwner = owner;
  if (!config)
    return true;
  m_bEnabled = config->GetVarBoolean("EnabledDecals", false) ? 1 : 0;
  m_iMaxDecals = config->GetVarInt("MaxDecals", 512);
  m_fSmallSize = config->GetVarFloat("DecalsSmallSize", 0.065f);
  m_fMedSize = config->GetVarFloat("DecalsMedSize", 0.105f);
  return true;
}

// Drops the owner but keeps the set; addDecalWorld and debugDrawDecals do nothing from then on.
bool CDecalsContainer::deinit()
{
  m_pOwner = nullptr;
  return true;
}

void CDecalsContainer::addDecal(const float position[3], const float second[3], const float third[3],
                                const float* fourth, std::uint16_t id, float size, std::uint8_t material)
{
  if (!m_bEnabled)
    return;
  // Small decals are refused first to leave budget for larger ones. With a maximum of 512, sizes
  // up to the small limit stop at 256, up to the medium limit at 384, the rest at 512.
  if (m_iCount >= m_iMaxDecals || (size <= m_fSmallSize && m_iCount >= m_iMaxDecals / 2) ||
      (size <= m_fMedSize && m_iCount >= 3 * m_iMaxDecals / 4))
    return;
  if (!m_Set)
    m_Set = CDecalSetHandle(new decalSet);
  // A decal with the same id within half its size, and at least 0.05, of an existing one is
  // skipped. Size 0.2 gives a radius of 0.1; squared distances save the root.
  const float r = std::max(size * 0.5f, 0.05f);
  for (const decalSet::SEntry& entry : m_Set->m_Entries)
  {
    if (entry.m_Id != id)
      continue;
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i)
      d2 += (entry.m_Position[i] - position[i]) * (entry.m_Position[i] - position[i]);
    if (d2 <= r * r)
      return;
  }
  // The change is made on a copy and the handle then swapped, so a holder of the old set never
  // sees a half-written entry.
  auto* next = new decalSet(*m_Set);
  decalSet::SEntry& entry = next->m_Entries[m_iRing];
  entry.m_Id = id;
  entry.m_Material = material;
  entry.m_fSize = size;
  copy3(entry.m_Position, position);
  copy3(entry.m_Reversed, second);
  // Stored negated; debugDrawDecals negates it again to get the outward direction.
  scale(entry.m_Reversed, -1.0f);
  copy3(entry.m_Optional, fourth);
  copy3(entry.m_Stretch, third);
  ++next->m_uChanges;
  m_Set = CDecalSetHandle(next);
  // The next place is the oldest once the ring is full. m_iCount keeps rising when entries are
  // overwritten, so the budget counts decals added since the last clear, not those visible.
  m_iRing = (m_iRing + 1) % decalSet::ENTRIES;
  ++m_iCount;
}

// Brings the point and vectors into the owner's body space, so the decals move with the body.
// Without an owner nothing is added.
void CDecalsContainer::addDecalWorld(const double position[3], const float second[3], const float third[3],
                                     const float* fourth, std::uint16_t id, float size, std::uint8_t material)
{
  if (!m_pOwner)
    return;
  const auto& m = m_pOwner->getWorldMatrix();
  float local[3], a[3], b[3], c[3] = {};
  const auto copy = [](float* to, const Vec3f& from) {
    for (int i = 0; i < 3; ++i)
      to[i] = from[i];
  };
  copy(local, worldPointToBody(m, position));
  copy(a, worldVectorToBody(m, second));
  copy(b, worldVectorToBody(m, third));
  if (fourth)
    copy(c, worldVectorToBody(m, fourth));
  addDecal(local, a, b, fourth ? c : nullptr, id, size, material);
}

// Swaps in an empty set that keeps the change counter and raises the clear counter, so
// acknowledgeChange and receivers can tell it from the old one. The budget starts afresh.
void CDecalsContainer::clearDecals()
{
  if (m_Set)
  {
    auto* empty = new decalSet;
    empty->m_uChanges = m_Set->m_uChanges;
    empty->m_uClears = std::uint8_t(m_Set->m_uClears + 1);
    m_Set = CDecalSetHandle(empty);
  }
  m_iCount = 0;
}

// Tells whether the set differs from the last acknowledged counters. Passing false only looks, so
// the next call still reports the change.
bool CDecalsContainer::acknowledgeChange(bool acknowledge)
{
  if (!m_Set)
    return false;
  const bool changed = m_Set->m_uChanges != m_uAckChanges || m_Set->m_uClears != m_uAckClears;
  if (acknowledge)
  {
    m_uAckChanges = m_Set->m_uChanges;
    m_uAckClears = m_Set->m_uClears;
  }
  return changed;
}

// Equal counters mean the same set, which is skipped. Otherwise a fresh copy replaces the handle;
// the local ring position and budget are untouched.
void CDecalsContainer::receiveDecalSet(const decalSet& received)
{
  if (m_Set && m_Set->m_uChanges == received.m_uChanges && m_Set->m_uClears == received.m_uClears)
    return;
  auto* next = new decalSet;
  copyDecalSet(*next, received);
  m_Set = CDecalSetHandle(next);
}

bool CDecalsContainer::hasDecals() const
{
  // A set can exist with every entry empty, as after clearDecals, so the ids are checked too.
  if (!m_Set)
    return false;
  for (const decalSet::SEntry& entry : m_Set->m_Entries)
    if (entry.m_Id != decalSet::EMPTY_ID)
      return true;
  return false;
}

void CDecalsContainer::debugDrawDecals()
{
  IObjectWorld* world = m_pOwner ? m_pOwner->getWorld() : nullptr;
  Collision::IOutliner* outliner = world ? world->getOutliner() : nullptr;
  // The local handle keeps this set alive through the loop even if m_Set is replaced.
  const CDecalSetHandle set = m_Set;
  if (!outliner || !set)
    return;
  static constexpr float GREEN[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  const auto& m = m_pOwner->getWorldMatrix();
  for (const decalSet::SEntry& entry : set->m_Entries)
  {
    if (entry.m_Id == decalSet::EMPTY_ID)
      continue;
    const Vec3d start = Math::transformPoint(
      Vec3d{entry.m_Position[0], entry.m_Position[1], entry.m_Position[2]}, m);
    const Vec3d out = Math::transformVector(
      Vec3d{-entry.m_Reversed[0], -entry.m_Reversed[1], -entry.m_Reversed[2]}, m);
    // The line starts at the decal and is twice its size long.
    const Vec3d end = start + out * double(entry.m_fSize * 2.0f);
    const double a[3] = {start.x, start.y, start.z}, b[3] = {end.x, end.y, end.z};
    outliner->drawLine(a, b, GREEN);
  }
}
} // namespace SimulationSystem
