/*
 * Records a physics body's state, names, decals and animation, and on playback turns them back
 * into values held by the tracker. The writer compares the live body with the members that hold
 * what was last written, sets one flag for each group that differs and writes just those groups;
 * the reader takes them in the same order. Animation arguments and commands travel separately,
 * through the base class's channels. init binds the body, and without one the state block and the
 * samples stay empty. The members are the shared reference of both sides, so writer and reader
 * must update them with the same arithmetic.
 */
#include "recording/tracks/PhysicsTracker.h"

#include "interfaces/common/CfgReader.h"
#include "objects/HitDecals.h"
#include "objects/PacketFields.h"
#include "objects/PhysicsBody.h"
#include "recording/tracks/RecorderFactory.h"
#include "recording/tracks/TrackBody.h"
#include "recording/tracks/TrackRecorders.h"
#include "recording/tracks/TrackWorld.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t SOUND_FIRST = 5000;
constexpr std::int32_t SOUND_LAST = 9999;
// The flag bits readState accepts. A group has no length of its own, so a block with an unknown
// bit could not be read past that group and is refused.
constexpr std::uint16_t BODY_KNOWN_BITS = 0x01FF;
// The fixed fields of a state block at most: flags, parent and site, position, orientation,
// auxiliary vector, deltas, flag words, out of action and radius.
constexpr int PHYSICS_FIXED_BYTES = 2 + 5 + 24 + 8 + 12 + 6 + 8 + 3;

// The length search stops at N - 1, so a field without a terminator is not read beyond its end.
// The last argument has to match the one given to text when reading: true in the creation record,
// false in the state block.
template <std::size_t N>
void putFixed(CMemStream& stream, const char (&field)[N])
{
  putText(stream, field, strnlen(field, N - 1), true);
}

template <std::size_t N>
void copyField(char (&field)[N], const std::string& text)
{
  strcpy_t(field, text.c_str(), N);
  field[N - 1] = 0;
}

// The fraction is cut toward zero, not rounded: 0.5 at scale 32767 becomes 16383. The limit is
// applied before the conversion, so the result fits 16 bits when limit is 32767.
std::int32_t packUnit(float value, float scale, float limit)
{
  return std::int32_t(std::clamp(value * scale, -limit, limit));
}

// A text as its fixed field of size N holds it.
template <std::size_t N>
std::string_view fieldText(const std::string& text)
{
  // The text ends at its first zero byte or after N - 1 characters: with N = 4, "abcdef" gives
  // "abc". The view borrows the text's bytes and must not outlive them.
  return std::string_view(text).substr(0, std::min(text.size(), strnlen(text.c_str(), N - 1)));
}

// The decal block carries the set's own layout, which the replay body copies back whole.
static_assert(offsetof(decalSet, m_Entries) == 4 && sizeof(decalSet::SEntry) == CPhysicsTracker::DECAL_ENTRY_SIZE &&
              offsetof(decalSet::SEntry, m_Material) == 2 && offsetof(decalSet::SEntry, m_fSize) == 4 &&
              offsetof(decalSet::SEntry, m_Position) == 8 && offsetof(decalSet::SEntry, m_Reversed) == 20 &&
              offsetof(decalSet::SEntry, m_Optional) == 32 && offsetof(decalSet::SEntry, m_Stretch) == 44);

// The 56 bytes of a decal entry, field by field (the gaps zero): id, material, size, then the
// four vectors at bytes 8, 20, 32 and 44.
void decalEntryBytes(const decalSet::SEntry& entry, std::uint8_t* out)
{
  std::memset(out, 0, CPhysicsTracker::DECAL_ENTRY_SIZE);
  std::memcpy(out, &entry.m_Id, sizeof(entry.m_Id));
  out[2] = entry.m_Material;
  std::memcpy(out + 4, &entry.m_fSize, sizeof(entry.m_fSize));
  const float* vectors[] = {entry.m_Position, entry.m_Reversed, entry.m_Optional, entry.m_Stretch};
  for (int i = 0; i < 4; ++i)
    std::memcpy(out + 8 + 12 * i, vectors[i], 12);
}

// Whether a written entry differs from the copy: its id, or a vector by any distance.
bool decalEntryChanged(const std::uint8_t* entry, const std::uint8_t* copy)
{
  if (std::memcmp(entry, copy, 2) != 0)
    return true;
  // The vectors start at bytes 8, 20, 32 and 44; the loop ends at 56, the entry's size.
  for (int offset = 8; offset < CPhysicsTracker::DECAL_ENTRY_SIZE; offset += 12)
  {
    float a[3], b[3];
    std::memcpy(a, entry + offset, sizeof(a));
    std::memcpy(b, copy + offset, sizeof(b));
    float squared = 0.0f;
    for (int k = 0; k < 3; ++k)
      squared += (a[k] - b[k]) * (a[k] - b[k]);
    if (squared > 0.0f)
      return true;
  }
  return false;
}
} // namespace

// The field order is the format: read takes the same fields in the same order, so a change here
// needs the same change there.
void SPhysicsInit::write(CMemStream& stream) const
{
  putField(stream, m_uTypeId);
  putField(stream, m_uCloseSphere);
  putField(stream, m_uKeyframeGroup);
  putField(stream, m_uCollisionAnim);
  putField(stream, m_uImageAttrs);
  putField(stream, m_uCountry);
  putField(stream, m_uCockpitArg);
  putField(stream, m_uStatic);
  putFixed(stream, m_sObjectName);
  putFixed(stream, m_sMissionObjectName);
  putFixed(stream, m_sSkin);
  putFixed(stream, m_sSoundFile);
  putFixed(stream, m_sGameObjectType);
  putText(stream, m_sConfigFile.c_str(), m_sConfigFile.size(), true);
  putField(stream, std::uint8_t(m_Images.size()));
  std::size_t written = 0;
  for (const auto& [id, image] : m_Images)
  {
    if (written++ == 255)
      break;
    putField(stream, id);
    putField(stream, image.m_uSecondary);
    putField(stream, image.m_uConfigured);
    putField(stream, image.m_uState);
    putField(stream, image.m_uEffect);
    putFixed(stream, image.m_sFileName);
  }
}

// The chain stops at the first field that fails, leaving the fields before it already overwritten;
// the record is usable only when this returns true.
bool SPhysicsInit::read(CTrackReader& stream)
{
  char config[256] = {};
  std::uint8_t images = 0;
  bool ok = stream.get(m_uTypeId) && stream.get(m_uCloseSphere) && stream.get(m_uKeyframeGroup) &&
            stream.get(m_uCollisionAnim) && stream.get(m_uImageAttrs) && stream.get(m_uCountry) &&
            stream.get(m_uCockpitArg) && stream.get(m_uStatic) &&
            stream.text(m_sObjectName, sizeof(m_sObjectName), true) &&
            stream.text(m_sMissionObjectName, sizeof(m_sMissionObjectName), true) &&
            stream.text(m_sSkin, sizeof(m_sSkin), true) && stream.text(m_sSoundFile, sizeof(m_sSoundFile), true) &&
            stream.text(m_sGameObjectType, sizeof(m_sGameObjectType), true) &&
            stream.text(config, sizeof(config), true) && stream.get(images);
  if (!ok)
    return false;
  m_sConfigFile = config;
  m_Images.clear();
  for (int i = 0; i < images; ++i)
  {
    SPhysicsImage image;
    if (!stream.get(image.m_iId) || !stream.get(image.m_uSecondary) || !stream.get(image.m_uConfigured) ||
        !stream.get(image.m_uState) || !stream.get(image.m_uEffect) ||
        !stream.text(image.m_sFileName, sizeof(image.m_sFileName), true))
      return false;
    m_Images[image.m_iId] = image;
  }
  return true;
}

// Each component maps -1..1 to -32767..32767 and takes 16 bits, two to a word with the first in
// the low half. For (0, 0, 0, 1) the words are 0 and 0x7FFF0000. In little-endian order this lies
// in the stream as four consecutive 16-bit integers, which is how readState takes it.
void CPhysicsTracker::packOrientation(const float q[4], std::uint32_t out[2])
{
  std::uint32_t words[4];
  for (int i = 0; i < 4; ++i)
    words[i] = std::uint32_t(packUnit(q[i], 32767.0f, 32767.0f)) & 0xFFFFu;
  out[0] = words[1] << 16 | words[0];
  out[1] = words[3] << 16 | words[2];
}

std::uint8_t CPhysicsTracker::headerFlag() const
{
  auto* sim = dynamic_cast<CRecorderFactorySim*>(getFactory());
  return sim ? sim->getSimHeader().m_uFlag : 0;
}

// Channels 0 and 1 describe the same arguments, ids with flags in one and values in the other, so
// they share a period and match by index. Key order also matters in playback: channel 0 rebuilds
// the list that channel 1 then fills.
void CPhysicsTracker::addChannels()
{
  addChannel(0, 4, 2);
  addChannel(1, 2, 2);
  const std::uint8_t flag = headerFlag();
  if (flag == 0)
    return;
  addChannel(2, 2, 5);
  // At flag 1 this channel is due every second tick, above that on every tick. The periods are not
  // stored with the records, so playback needs the same header flag when it declares its channels.
  addChannel(3, 2, flag <= 1 ? 2 : 1);
}

// Each stage follows only pointers fetched by an earlier one: first the tracker's own fields, then
// the body, then what the body's state and command list point at.
void CPhysicsTracker::prefetch(EPrefetch stage) const
{
  CObjectTracker::prefetch(stage);
  if (stage == PREFETCH_TRACKER)
  {
    __builtin_prefetch(&m_pBody);
    __builtin_prefetch(&m_Position);
    __builtin_prefetch(&m_Init.m_sSkin);
    return;
  }
  if (!m_pBody)
    return;
  if (stage == PREFETCH_OBJECT)
  {
    m_pBody->prefetchRecorded();
    return;
  }
  const SWorldState* state = m_pBody->getPhysModel(false);
  __builtin_prefetch(&state->m_Position);
  __builtin_prefetch(&state->m_CenterOfMass);
  __builtin_prefetch(&state->m_Animation);
  __builtin_prefetch(&state->m_iParentId);
  __builtin_prefetch(state->m_Animation.data());
  __builtin_prefetch(m_pBody->getCommands().keys().data());
  __builtin_prefetch(m_pBody->getCommands().values().data());
}

// The base call may run captureInit before m_pBody is set, which is why captureInit casts
// m_pObject itself. An object that is not a physics body leaves m_pBody null. The record is
// applied to a replay body only after it was read whole from a stream.
bool CPhysicsTracker::init(CTrackReader* stream)
{
  bool read = CObjectTracker::init(stream);
  m_pBody = dynamic_cast<CPhysicsBody*>(m_pObject);
  if (auto* replay = dynamic_cast<CTrackBody*>(m_pBody); replay && stream && read)
    replay->applyInitRecord();
  return read;
}

// m_pBody refers to the same object as m_pObject, so both are dropped together. From then on
// writeState writes nothing, sampling gives empty lists and readState ignores its block.
void CPhysicsTracker::forgetObject()
{
  CObjectTracker::forgetObject();
  m_pBody = nullptr;
}

void CPhysicsTracker::captureInit()
{
  auto* body = dynamic_cast<CPhysicsBody*>(m_pObject);
  if (!body)
    return;
  m_Init.m_uCloseSphere = std::uint32_t(body->getCloseSphere());
  m_Init.m_uKeyframeGroup = std::uint32_t(body->getKeyframeGroup());
  m_Init.m_uCollisionAnim = std::uint32_t(body->getCollisionAnimation());
  m_Init.m_uCountry = std::uint16_t(body->getAttr().m_CountryID);
  m_Init.m_uTypeId = getTypeId();
  m_Init.m_Images.clear();
  for (const auto& [id, image] : body->getVisualImages())
  {
    SPhysicsImage copy;
    copy.m_iId = id;
    // Copies as many bytes as the record's field holds, so m_FileName must be at least that long;
    // the last byte is then forced to zero.
    std::memcpy(copy.m_sFileName, image.m_FileName, sizeof(copy.m_sFileName));
    copy.m_sFileName[sizeof(copy.m_sFileName) - 1] = 0;
    copy.m_uSecondary = id != 1 ? 1 : 0;
    copy.m_uState = image.m_State;
    copy.m_uEffect = image.m_MeshFlag;
    copy.m_uConfigured = image.m_Parameter;
    m_Init.m_Images[id] = copy;
  }
  m_Init.m_uImageAttrs = body->getImageAttrs();
  CFGREADER* config = body->getConfig();
  // A missing config or setting gives -1, stored as 65535 in the unsigned field.
  m_Init.m_uCockpitArg = std::uint16_t(config ? config->GetVarInt("rec_cockpit_arg", -1) : -1);
  m_Init.m_uStatic = 0;
  copyField(m_Init.m_sObjectName, body->getName() ? body->getName() : "");
  copyField(m_Init.m_sMissionObjectName, body->getMissionObjectName());
  copyField(m_Init.m_sSkin, body->getSkin());
  copyField(m_Init.m_sGameObjectType, std::to_string(body->getGameObjectType()));
  copyField(m_Init.m_sSoundFile, body->getSound() ? body->getSoundScript() : std::string());
  const char* configFile = body->getConfigFileName();
  // Cut to 255 characters so that it fits, with its terminator, the 256-byte buffer in
  // SPhysicsInit::read.
  m_Init.m_sConfigFile = configFile ? std::string(configFile).substr(0, 255) : std::string();
}

// The offset is measured from m_Position, the place the reader has reached, not from the last
// tick. A body drifting 0.4 units a tick yields 0 at first and writes nothing; on the next tick
// 0.8 rounds to 1 and a delta goes out, leaving the reference 0.2 ahead. Slow motion is therefore
// delayed but not lost.
std::uint16_t CPhysicsTracker::positionBits(const double position[3], std::int16_t delta[3]) const
{
  bool moved = false;
  bool far = false;
  for (int axis = 0; axis < 3; ++axis)
  {
    float scaled = std::roundf(float((position[axis] - m_Position[axis]) * DELTA_UNITS));
    double d = std::trunc(double(scaled));
    moved = moved || d != 0.0;
    // Once one axis exceeds the 16-bit range, it and the axes after it get 0; the deltas are not
    // used then, because the full position is written instead.
    far = far || std::fabs(d) > 32767.0;
    delta[axis] = far ? 0 : std::int16_t(d);
  }
  if (!moved)
    return 0;
  // A moving body also sends its full position whenever its update count is a multiple of
  // ABSOLUTE_PERIOD; a body at rest has already returned 0 above.
  if (far || m_pBody->getUpdateCount() % ABSOLUTE_PERIOD == 0)
    return BODY_POSITION;
  const bool turretView = !m_pBody->getParentBody() && m_pBody->hasInheritedState() && getWorld() &&
                          getWorld()->isTurretCameraCurrent();
  return turretView ? BODY_POSITION : BODY_DELTA;
}

// One flag covers four values, two texts and two numbers. writeState must store all four after
// writing them, or the group would be sent again every tick.
bool CPhysicsTracker::namesDiffer() const
{
  // Compared as the record's fields hold them: a longer text is not written again every tick.
  return fieldText<sizeof(m_Init.m_sSkin)>(m_pBody->getSkin()) != m_Init.m_sSkin ||
         fieldText<sizeof(m_Init.m_sMissionObjectName)>(m_pBody->getMissionObjectName()) !=
           m_Init.m_sMissionObjectName ||
         m_Init.m_uCollisionAnim != std::uint32_t(m_pBody->getCollisionAnimation()) ||
         m_Init.m_uImageAttrs != m_pBody->getImageAttrs();
}

// Only the two counters are compared, which spares the walk over the entries on most ticks without
// a change. With no copy yet, an existing set counts as changed. The caller owns the handle and
// has to keep it while it uses the returned pointer.
const decalSet* CPhysicsTracker::changedDecals(CDecalSetHandle& set) const
{
  CDecalsContainer* decals = m_pBody->getDecals();
  if (!decals)
    return nullptr;
  set = decals->getDecalSet();
  if (!set)
    return nullptr;
  if (m_Decals && (*m_Decals)[0] == set->m_uChanges && (*m_Decals)[1] == set->m_uClears)
    return nullptr;
  return set.get();
}

// Writes the kind, a length, the two counters and then each changed entry behind its index. An
// entry is copied to m_Decals only when it is sent, so the copy follows what the reader holds.
void CPhysicsTracker::writeDecals(CMemStream& stream, const decalSet& set)
{
  if (!m_Decals)
    m_Decals = emptyDecals();
  putField(stream, DECAL_KIND);
  const std::int32_t lengthAt = stream.GetSize();
  putField(stream, std::uint16_t(0));
  putField(stream, set.m_uChanges);
  putField(stream, set.m_uClears);
  for (int i = 0; i < DECAL_ENTRIES; ++i)
  {
    std::uint8_t entry[DECAL_ENTRY_SIZE];
    decalEntryBytes(set.m_Entries[i], entry);
    std::uint8_t* copy = m_Decals->data() + 4 + i * DECAL_ENTRY_SIZE;
    if (!decalEntryChanged(entry, copy))
      continue;
    putField(stream, std::uint8_t(i));
    stream.Write(entry, DECAL_ENTRY_SIZE);
    std::memcpy(copy, entry, DECAL_ENTRY_SIZE);
  }
  (*m_Decals)[0] = set.m_uChanges;
  (*m_Decals)[1] = set.m_uClears;
  // The length leaves out the kind and itself. Two changed entries give 2 counter bytes + 2 * (1 +
  // 56) = 116.
  const auto length = std::uint16_t(stream.GetSize() - lengthAt - 2);
  std::memcpy(stream.GetDataPointer() + lengthAt, &length, sizeof(length));
}

// The start both sides share: zeros, with each entry's two id bytes set to 0xFF. An entry with any
// other id then counts as changed and is sent the first time.
std::shared_ptr<CPhysicsTracker::CDecalSet> CPhysicsTracker::emptyDecals()
{
  auto copy = std::make_shared<CDecalSet>();
  copy->fill(0);
  for (int i = 0; i < DECAL_ENTRIES; ++i)
    std::memset(copy->data() + 4 + i * DECAL_ENTRY_SIZE, 0xFF, 2);
  return copy;
}

// With a body the flag word is written even when it is 0, and the return value tells whether
// anything changed. Comparisons come before the members are updated, as they need the old values.
std::int32_t CPhysicsTracker::writeState(CMemStream& stream)
{
  if (!m_pBody)
    return 0;
  const SWorldState& state = *m_pBody->getPhysModel(false);
  const double position[3] = {state.m_Position[0], state.m_Position[1], state.m_Position[2]};
  std::int16_t delta[3] = {};
  std::uint16_t flags = positionBits(position, delta);
  const float orientation[4] = {state.m_Orientation.x, state.m_Orientation.y, state.m_Orientation.z,
                                state.m_Orientation.w};
  std::uint32_t packed[2];
  packOrientation(orientation, packed);
  if (packed[0] != m_Packed[0] || packed[1] != m_Packed[1])
    flags |= BODY_ORIENTATION;
  const float radius = m_pBody->getShapeRadius(0);
  const std::uint8_t out = !m_pBody->isEnabled() || !m_pBody->isNetworkActive() ? 1 : 0;
  if (out != m_uOutOfAction || radius != m_fShapeRadius)
    flags |= BODY_OUT;
  if (m_pBody->getInfoFlags() != m_iInfoFlags || m_pBody->getLocalFlags() != m_iLocalFlags)
    flags |= BODY_FLAGS;
  if (namesDiffer())
    flags |= BODY_NAMES;
  const float aux[3] = {state.m_CenterOfMass[0], state.m_CenterOfMass[1], state.m_CenterOfMass[2]};
  if (std::memcmp(aux, m_Auxiliary, sizeof(aux)) != 0)
    flags |= BODY_AUX;
  if (state.m_iParentId != m_iParentId)
    flags |= BODY_PARENT;
  CDecalSetHandle decals;
  // Declared at this level so that the set behind changed is still held when writeDecals runs
  // further down.
  const decalSet* changed = changedDecals(decals);
  if (changed)
    flags |= BODY_DECALS;

  // The fixed fields go together into one buffer and leave in one write.
  std::uint8_t fixed[PHYSICS_FIXED_BYTES];
  // The order of these groups is the one readState expects; a group longer than now also needs
  // more PHYSICS_FIXED_BYTES.
  CFieldCursor fields(fixed);
  fields.put(flags);
  if (flags & BODY_PARENT)
  {
    fields.put(state.m_iParentId);
    fields.put(std::uint8_t(state.m_iParentId == -1 ? 255 : state.m_iAttachSite));
  }
  if (flags & BODY_POSITION)
    for (double value : position)
      fields.put(value);
  if (flags & BODY_ORIENTATION)
  {
    fields.put(packed[0]);
    fields.put(packed[1]);
  }
  if (flags & BODY_AUX)
    for (float value : aux)
      fields.put(value);
  if (flags & BODY_DELTA)
    for (std::int16_t value : delta)
      fields.put(value);
  if (flags & BODY_FLAGS)
  {
    m_iInfoFlags = m_pBody->getInfoFlags();
    m_iLocalFlags = m_pBody->getLocalFlags();
    fields.put(m_iInfoFlags);
    fields.put(m_iLocalFlags);
  }
  if (flags & BODY_OUT)
  {
    m_uOutOfAction = out;
    m_fShapeRadius = radius;
    fields.put(out);
    // Stored in hundredths: 12.5 becomes 1250, and anything above 327.67 is held at that limit.
    // The comparison above uses the unrounded radius.
    fields.put(std::int16_t(packUnit(radius, 100.0f, 32767.0f)));
  }
  stream.Write(fixed, fields.size());
  if (flags & BODY_NAMES)
  {
    const std::string_view skin = fieldText<sizeof(m_Init.m_sSkin)>(m_pBody->getSkin());
    const std::string_view name = fieldText<sizeof(m_Init.m_sMissionObjectName)>(m_pBody->getMissionObjectName());
    putText(stream, skin.data(), skin.size(), false);
    putText(stream, name.data(), name.size(), false);
    m_Init.m_uCollisionAnim = std::uint32_t(m_pBody->getCollisionAnimation());
    m_Init.m_uImageAttrs = m_pBody->getImageAttrs();
    putField(stream, m_Init.m_uCollisionAnim);
    putField(stream, m_Init.m_uImageAttrs);
    copyField(m_Init.m_sSkin, std::string(skin));
    copyField(m_Init.m_sMissionObjectName, std::string(name));
  }
  if (changed)
    writeDecals(stream, *changed);
  // The reference is the position the reader rebuilds, so slow bodies still move in playback
  // and rounding does not add up.
  if (flags & BODY_POSITION)
    std::copy(position, position + 3, m_Position);
  else if (flags & BODY_DELTA)
    for (int axis = 0; axis < 3; ++axis)
      m_Position[axis] += delta[axis] * (1.0 / DELTA_UNITS);
  m_Packed[0] = packed[0];
  m_Packed[1] = packed[1];
  std::copy(aux, aux + 3, m_Auxiliary);
  m_iParentId = state.m_iParentId;
  return flags != 0 ? stream.GetSize() : 0;
}

bool CPhysicsTracker::readState(CTrackReader& stream)
{
  // A tracker that had no body wrote an empty block, which means no change. Without a body here
  // the block stays unread, and readUpdate skips it by its size.
  if (!m_pBody || stream.atEnd())
    return true;
  std::uint16_t flags = 0;
  if (!stream.get(flags) || (flags & ~BODY_KNOWN_BITS) != 0)
    return stream.fail();
  // Parent and site wait in locals until the position, orientation and auxiliary vector are read,
  // so a block that breaks off before then queues no attachment.
  std::int32_t parent = m_iParentId;
  std::uint8_t site = m_uAttachSite;
  if ((flags & BODY_PARENT) && (!stream.get(parent) || !stream.get(site)))
    return false;
  if (flags & BODY_POSITION)
    for (double& value : m_Position)
      if (!stream.get(value))
        return false;
  if (flags & BODY_ORIENTATION)
  {
    std::int16_t words[4];
    if (!stream.get(words))
      return false;
    for (int i = 0; i < 4; ++i)
      m_Orientation[i] = float(words[i]) * (1.0f / 32767.0f);
  }
  if ((flags & BODY_AUX) && !stream.get(m_Auxiliary))
    return false;
  if ((flags & BODY_PARENT) && parent != m_iParentId)
  {
    if (auto* recorder = dynamic_cast<CPhysicsRecorder*>(m_pRecorder))
      recorder->queueAttach(m_pBody, parent, site);
    m_iParentId = parent;
    m_uAttachSite = site;
  }
  if (flags & BODY_DELTA)
  {
    std::int16_t delta[3];
    if (!stream.get(delta))
      return false;
    // The same expression as in writeState, so the position here stays equal to the writer's
    // reference.
    for (int axis = 0; axis < 3; ++axis)
      m_Position[axis] += delta[axis] * (1.0 / DELTA_UNITS);
  }
  if ((flags & BODY_FLAGS) && (!stream.get(m_iInfoFlags) || !stream.get(m_iLocalFlags)))
    return false;
  if (flags & BODY_OUT)
  {
    std::int16_t radius = 0;
    if (!stream.get(m_uOutOfAction) || !stream.get(radius))
      return false;
    m_fShapeRadius = radius * 0.01f;
  }
  if ((flags & BODY_NAMES) &&
      (!stream.text(m_Init.m_sSkin, sizeof(m_Init.m_sSkin), false) ||
       !stream.text(m_Init.m_sMissionObjectName, sizeof(m_Init.m_sMissionObjectName), false) ||
       !stream.get(m_Init.m_uCollisionAnim) || !stream.get(m_Init.m_uImageAttrs)))
    return false;
  return !(flags & BODY_DECALS) || readDecals(stream);
}

bool CPhysicsTracker::readDecals(CTrackReader& stream)
{
  std::uint8_t kind = 0;
  std::uint16_t length = 0;
  if (!stream.get(kind) || !stream.get(length) || length > stream.left())
    return stream.fail();
  // The block gets its own reader, so an unknown kind can be passed over whole and a bad entry
  // cannot run into what follows.
  CTrackReader block(stream.here(), length);
  stream.skip(length);
  if (kind != DECAL_KIND)
    return true;
  if (!m_Decals)
    m_Decals = emptyDecals();
  if (!block.bytes(m_Decals->data(), 2))
    return stream.fail();
  // The index is checked before it becomes an offset into the copy. When an entry fails, those
  // read before it stay applied.
  for (int read = 0; read < DECAL_ENTRIES && !block.atEnd(); ++read)
  {
    std::uint8_t index = 0;
    if (!block.get(index) || index >= DECAL_ENTRIES ||
        !block.bytes(m_Decals->data() + 4 + index * DECAL_ENTRY_SIZE, DECAL_ENTRY_SIZE))
      return stream.fail();
  }
  return true;
}

void CPhysicsTracker::sampleCommands(bool dispatched, CQuickVector<std::int32_t>& values) const
{
  // Filled in place in one pass: the count, the (id, flag word) pairs, and the values gathered
  // at the tail, then moved up behind the pairs.
  const auto& commands = m_pBody->getCommands();
  const int size = commands.size();
  // Sized as if every command were kept. With 3 commands the pairs start at 1 and the tail at 7;
  // if 2 are kept, their values move from 7 and 8 to 5 and 6, and the list shrinks to 7: count,
  // two pairs, two values.
  values.resize(1 + 3 * size, false);
  std::int32_t* pairs = values.data() + 1;
  std::int32_t* tail = pairs + 2 * size;
  std::int32_t count = 0;
  for (int i = 0; i < size; ++i)
  {
    const std::int32_t id = commands.keyAt(i);
    const SAnimationVal& command = commands.valueAt(i);
    // The report flag splits the commands in range between two channels: dispatched picks those
    // that have it, the other call those that do not.
    if (id < SOUND_FIRST || id > SOUND_LAST || ((command.m_uFlags & ANIM_REPORT_CHANGE) != 0) != dispatched)
      continue;
    pairs[2 * count] = id;
    pairs[2 * count + 1] = command.m_uFlags;
    // Twentieths of a unit, held within two bytes because the channel is two bytes wide: 1.5
    // becomes 30, and a negative value becomes 0.
    tail[count] = std::clamp(std::int32_t(command.getValue() * 20.0f), 0, 65535);
    ++count;
  }
  // The two ranges can overlap when few commands were dropped, hence memmove.
  std::memmove(pairs + 2 * count, tail, sizeof(std::int32_t) * std::size_t(count));
  // No commands give an empty list instead of a lone 0, so the channel needs no record.
  values.resize(count == 0 ? 0 : 1 + 3 * count, false);
  if (count != 0)
    values[0] = count;
}

void CPhysicsTracker::sampleChannel(std::int8_t key, CQuickVector<std::int32_t>& values)
{
  values.clear();
  if (!m_pBody)
    return;
  const CQuickVector<SAnimationVal>& arguments = m_pBody->getPhysModel(false)->m_Animation;
  switch (key)
  {
  case 0:
  {
    values.resize(arguments.size(), false);
    std::int32_t* out = values.data();
    for (const SAnimationVal& argument : arguments)
    {
      // The id moves up two bits to make room for the code, and bit 0x01 wins if both flags are
      // set. Id 38 with 0x80 gives 38 * 4 + 2 = 154, from which applyChannel gets 38 and 0x80
      // back. Ids must fit in 30 bits.
      const std::int32_t code = (argument.m_uFlags & 0x01) ? 1 : (argument.m_uFlags & 0x80) ? 2 : 0;
      *out++ = std::int32_t(std::uint32_t(argument.m_iId) << 2) | code;
    }
    break;
  }
  case 1:
  {
    values.resize(arguments.size(), false);
    std::int32_t* out = values.data();
    // Values are limited to 0..1 and rounded to the nearest of 65535 steps: 0.5 becomes 32768.
    for (const SAnimationVal& argument : arguments)
      *out++ = std::int32_t(std::clamp(argument.getValue(), 0.0f, 1.0f) * 65535.0f + 0.5f);
    break;
  }
  case 2:
  case 3:
    sampleCommands(key == 3, values);
    break;
  default:
    break;
  }
}

void CPhysicsTracker::applyChannel(std::int8_t key, const CQuickVector<std::int32_t>& values)
{
  if (key == 0)
  {
    m_Animation.clear();
    for (std::int32_t value : values)
    {
      STrackArgument argument;
      argument.m_iId = std::int32_t(std::uint32_t(value) >> 2);
      argument.m_uFlags = (value & 1) ? 0x01 : (value & 2) ? 0x80 : 0;
      m_Animation.push_back(argument);
    }
    return;
  }
  if (key == 1)
  {
    // Matched by index with the list channel 0 built; the shorter of the two sets the end, so
    // surplus values are ignored.
    for (int i = 0; i < m_Animation.size() && i < values.size(); ++i)
    {
      m_Animation[i].m_fPrevValue = m_Animation[i].m_fValue;
      m_Animation[i].m_fValue = float(values[i]) * (1.0f / 65535.0f);
    }
    return;
  }
  if (key != 2 && key != 3)
    return;
  readCommandSample(values, key == 2 ? m_CommandsA : m_CommandsB);
}

void readCommandSample(const CQuickVector<std::int32_t>& values, CQuickVector<STrackArgument>& list)
{
  list.clear();
  if (values.empty())
    return;
  const std::int32_t n = values[0];
  // A count the list cannot hold is read as no commands.
  if (n < 0 || 1 + 2 * std::int64_t(n) + n > values.size())
    return;
  for (std::int32_t i = 0; i < n; ++i)
  {
    STrackArgument command;
    command.m_iId = values[1 + 2 * i];
    command.m_uFlags = std::uint16_t(values[2 + 2 * i]);
    // Values follow the pairs: with n = 2 they start at index 5. A stored 30 comes back as 1.5.
    command.m_fValue = float(values[1 + 2 * n + i]) * 0.05f;
    list.push_back(command);
  }
}
} // namespace SimulationSystem
