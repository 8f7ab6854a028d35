/*
 * Stands in for a recorded object during playback: its state comes from the attached tracker
 * instead of from a simulation of its own. applyInitRecord sets up looks, names, sound and shapes
 * from the recorded description. After that each simulate call follows changed names, derives
 * velocities from successive poses and takes over decals. Pose, animation arguments and commands
 * are read from the tracker when they are asked for. Without a tracker the body stays inert and
 * its getters return empty or zero results.
 */
#include "recording/tracks/TrackBody.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/sound/SoundManager.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "recording/tracks/PhysicsTracker.h"
#include "recording/tracks/TrackWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace SimulationSystem
{
namespace
{
constexpr float SMOOTHING = 0.25f;
// An argument with neither flag is passed on as recorded. With both set, the plain smoothing wins
// over the turn.
constexpr std::uint16_t ARG_SMOOTHED = 0x01;
constexpr std::uint16_t ARG_TURN = 0x80;

static_assert(sizeof(decalSet) == std::tuple_size_v<CPhysicsTracker::CDecalSet>,
              "a recorded decal set is the body's set byte for byte");

// Row-major rotation of a unit quaternion (x, y, z, w).
void quaternionRows(const float q[4], float r[9])
{
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  r[0] = 1 - 2 * (y * y + z * z);
  r[1] = 2 * (x * y - z * w);
  r[2] = 2 * (x * z + y * w);
  r[3] = 2 * (x * y + z * w);
  r[4] = 1 - 2 * (x * x + z * z);
  r[5] = 2 * (y * z - x * w);
  r[6] = 2 * (x * z - y * w);
  r[7] = 2 * (y * z + x * w);
  r[8] = 1 - 2 * (x * x + y * y);
}

// The argument is twice the sine of an angle: a turn of 0.1 rad arrives as about 0.1997 and
// returns 0.1. The clamp keeps rounding errors from pushing the sine past 1, where asin gives NaN.
float halfAngle(float value)
{
  return std::asin(std::clamp(value * 0.5f, -1.0f, 1.0f));
}

// A turn fraction in [0, 1) moved a quarter of the way along the shorter arc; of two equal arcs
// the one across 0 is taken.
float smoothTurn(float from, float to)
{
  // From 0.98 to 0.1 the direct arc is -0.88, which becomes 0.12 across 0. A quarter of it leads
  // to 1.01, which wraps to 0.01.
  float arc = to - from;
  if (arc > 0.5f)
    arc -= 1.0f;
  else if (arc < -0.5f)
    arc += 1.0f;
  else if (std::fabs(arc) == 0.5f)
    arc = from < to ? -0.5f : 0.5f;
  float value = from + arc * SMOOTHING;
  if (value >= 1.0f)
    value -= 1.0f;
  else if (value < 0.0f)
    value += 1.0f;
  return value;
}

SAnimationVal toAnimation(const STrackArgument& argument)
{
  SAnimationVal value;
  value.m_iId = argument.m_iId;
  value.setValue(argument.m_fValue);
  value.setPrevValue(argument.m_fPrevValue);
  value.m_uFlags = argument.m_uFlags;
  return value;
}
} // namespace

CTrackBody::CTrackBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_TRACK)
{
}

CTrackBody::~CTrackBody() = default;

bool CTrackBody::init(CFGREADER* config, const SObjectAttr* attr)
{
  // If the base fails, neither the config-driven setup nor the decals are started.
  if (!CPhysicsBody::init(config, attr))
    return false;
  initFromConfig(config, this);
  CDecalsContainer::init(config, this);
  return true;
}

bool CTrackBody::deinit()
{
  CDamage::deinit();
  CDecalsContainer::deinit();
  // The base goes last because init set it up first.
  return CPhysicsBody::deinit();
}

// The pointer refers to the string inside the tracker's init record and is valid only while that
// string is unchanged.
const char* CTrackBody::getConfigFileName() const
{
  return m_pTracker ? m_pTracker->getInit().m_sConfigFile.c_str() : "";
}

std::int32_t CTrackBody::getInfoFlags() const
{
  return m_pTracker ? m_pTracker->getInfoFlags() : 0;
}

std::int32_t CTrackBody::getLocalFlags() const
{
  return m_pTracker ? m_pTracker->getLocalFlags() : 0;
}

void CTrackBody::applyInitRecord()
{
  if (!m_pTracker)
    return;
  const SPhysicsInit& record = m_pTracker->getInit();
  // Cleared first, so that images missing from the record do not survive from an earlier one.
  m_VisualImages.clear();
  for (const auto& [id, image] : record.m_Images)
  {
    SVisualImage& copy = m_VisualImages[id];
    copy.m_iId = id;
    // Copies the size of the body's field, so the record's file name array must be at least that
    // long.
    std::memcpy(copy.m_FileName, image.m_sFileName, sizeof(copy.m_FileName));
    copy.m_State = image.m_uState;
    copy.m_MeshFlag = image.m_uEffect;
    copy.m_Parameter = image.m_uConfigured;
  }
  m_CloseSphere = std::int32_t(record.m_uCloseSphere);
  m_ImageAttrs = record.m_uImageAttrs;
  setName(record.m_sObjectName);
  setMissionObjectName(record.m_sMissionObjectName);
  setSkin(record.m_sSkin);
  // The type is recorded as text; atoi turns text without a leading number into 0. A network
  // update is requested only on a real change and not by a replica.
  const std::int32_t type = std::atoi(record.m_sGameObjectType);
  if (type != m_ObjectKind)
  {
    m_ObjectKind = type;
    if (!isNetworkReplica())
      requestNetUpdate();
  }
  m_Attr.m_CountryID = std::int16_t(record.m_uCountry);
  setKeyframeGroup(std::int32_t(record.m_uKeyframeGroup));
  SoundEngine::ISoundManager* sounds = getSoundManager();
  // An existing sound object is kept when the record is applied again.
  if (!m_Sound && record.m_sSoundFile[0] != 0 && sounds)
    m_Sound = sounds->getSoundObject(record.m_sSoundFile);
  CFGREADER* config = m_pWorld && !record.m_sConfigFile.empty() ? m_pWorld->getObjectConfig(record.m_sConfigFile.c_str())
                                                                : nullptr;
  // Without a config the body gets no collision shapes, attach sites or cameras, but everything
  // else in the record still applies.
  if (config)
  {
    m_Initialised = 1;
    readCollisionShapes(config);
    for (int i = 0; i < config->GetAllBlocks(); ++i)
      if (config->GetBlockID(i, "attach") == 0)
        loadAttachSite(config->GetBlock(i), &m_Attr);
    if (auto* world = dynamic_cast<ITrackWorld*>(m_pWorld))
      world->createAttachedCameras(this, config);
  }
  setCollisionAnimation(std::int32_t(record.m_uCollisionAnim));
}

// Compares before calling the setters, so they run only on a change although this is called every
// step. The tracker must be set, which simulate checks.
void CTrackBody::followNames()
{
  const SPhysicsInit& record = m_pTracker->getInit();
  if (m_MissionName != record.m_sMissionObjectName)
    setMissionObjectName(record.m_sMissionObjectName);
  if (m_Skin != record.m_sSkin)
    setSkin(record.m_sSkin);
  if (std::uint32_t(m_CollisionAnimId) != record.m_uCollisionAnim)
    setCollisionAnimation(std::int32_t(record.m_uCollisionAnim));
  m_ImageAttrs = record.m_uImageAttrs;
}

void CTrackBody::takeMotion(float step)
{
  const double* p = m_pTracker->getPosition();
  float rotation[9];
  quaternionRows(m_pTracker->getOrientation(), rotation);
  // The first call has no earlier pose to compare with, and a step of 0 would divide by zero. In
  // both cases the pose is still stored below for the next call.
  if (m_uPrevSample && step > 0.0f)
  {
    // The sample runs from the previous position to this one.
    for (int axis = 0; axis < 3; ++axis)
    {
      // Subtracted as doubles before narrowing, which keeps small movements at large coordinates.
      // Moving 2 units in a step of 0.02 gives a sample of 100, so a velocity of 0 becomes 25.
      const float sample = float((p[axis] - m_PrevPosition[axis]) / step);
      m_Velocity[axis] += (sample - m_Velocity[axis]) * SMOOTHING;
    }
    // D = R × transpose(previous R).
    float d[9];
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column)
      {
        float sum = 0.0f;
        for (int k = 0; k < 3; ++k)
          sum += rotation[row * 3 + k] * m_PrevRotation[column * 3 + k];
        d[row * 3 + column] = sum;
      }
    // The differences of mirrored elements of D give the turn about each axis as twice its sine.
    const float angles[3] = {halfAngle(d[7] - d[5]), halfAngle(d[2] - d[6]), halfAngle(d[3] - d[1])};
    // Multiplying by the transposed previous rotation brings the turn into the body's own axes.
    // The sign is reversed, and unlike the velocity the result is not smoothed: 0.1 rad about the
    // first axis in 0.02, from an unrotated pose, gives -5.
    for (int axis = 0; axis < 3; ++axis)
    {
      float sum = 0.0f;
      for (int row = 0; row < 3; ++row)
        sum += angles[row] * m_PrevRotation[row * 3 + axis];
      m_AngularVelocity[axis] = -sum / step;
    }
  }
  std::copy(p, p + 3, m_PrevPosition);
  std::copy(rotation, rotation + 9, m_PrevRotation);
  m_uPrevSample = 1;
}

void CTrackBody::takeDecals()
{
  const auto& recorded = m_pTracker->getDecals();
  // A tracker without a recorded set leaves the body's decals as they are.
  if (!recorded)
    return;
  decalSet set;
  // A raw copy of the bytes, which relies on the size check at the top.
  std::memcpy(static_cast<void*>(&set), recorded->data(), sizeof(set));
  // Only a change of the two header bytes replaces the body's set.
  receiveDecalSet(set);
}

void CTrackBody::simulate(float step)
{
  // The base step and the damage update run even without a tracker.
  CPhysicsBody::simulate(step);
  CDamage::update();
  if (!m_pTracker)
    return;
  m_uOutOfAction = m_pTracker->isOutOfAction() ? 1 : 0;
  followNames();
  // Runs after the base step, so the velocities derived from the track are the ones that remain.
  takeMotion(step);
  // The input interface of a dedicated server has no pose output, so a bot's pose goes nowhere.
  takeDecals();
}

void CTrackBody::smoothArgument(const SAnimationVal& recorded, SAnimationVal& smoothed) const
{
  const float previous = smoothed.getValue();
  if (recorded.m_uFlags & ARG_SMOOTHED)
    smoothed.setValue(previous + (recorded.getValue() - previous) * SMOOTHING);
  else
    smoothed.setValue(smoothTurn(previous, recorded.getValue()));
  // The previous value is the last smoothed one, not the recorded one, so the two values handed
  // out form a continuous motion.
  smoothed.setPrevValue(previous);
}

// Although const, each call moves the smoothed values a quarter further, so the number of calls
// determines how fast they reach the recorded ones.
void CTrackBody::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  list.clear();
  if (!m_pTracker)
    return;
  int smoothedIndex = 0;
  for (const STrackArgument& argument : m_pTracker->getAnimation())
  {
    const SAnimationVal recorded = toAnimation(argument);
    if (!(argument.m_uFlags & (ARG_SMOOTHED | ARG_TURN)))
    {
      list.push_back(recorded);
      continue;
    }
    // Slots are assigned by order among the smoothed arguments, not by id. A new slot starts at
    // the recorded value, so its first result is that value.
    if (smoothedIndex == m_Smoothed.size())
      m_Smoothed.push_back(recorded);
    SAnimationVal& smoothed = m_Smoothed[smoothedIndex++];
    // Another argument has moved into this slot, so smoothing restarts from its recorded value
    // instead of blending two unrelated arguments.
    if (smoothed.m_iId != recorded.m_iId)
      smoothed = recorded;
    smoothArgument(recorded, smoothed);
    list.push_back(smoothed);
  }
}

// Fills only position, orientation and centre of mass; other fields, or all of them without a
// tracker, keep what the caller put there.
void CTrackBody::getWorldState(SWorldState& state)
{
  if (!m_pTracker)
    return;
  const double* p = m_pTracker->getPosition();
  const float* q = m_pTracker->getOrientation();
  const float* aux = m_pTracker->getAuxiliary();
  state.m_Position = {p[0], p[1], p[2]};
  state.m_Orientation = Quatf(q[0], q[1], q[2], q[3]);
  state.m_CenterOfMass = {aux[0], aux[1], aux[2]};
}

void CTrackBody::prepareSoundArguments(float)
{
  if (!m_pTracker)
    return;
  // List B is applied after list A, so for an id in both its command is set last.
  for (const auto* list : {&m_pTracker->getCommandsA(), &m_pTracker->getCommandsB()})
    for (const STrackArgument& command : *list)
      setCommand(command.m_iId, command.m_fValue, command.m_uFlags);
}
} // namespace SimulationSystem
