/*
 * Records the world's camera view as small delta records and reads such records back into a replay
 * view. writeState compares the current view with what it last wrote and emits a flag byte
 * followed by the changed fields; readState takes them in the same order and keeps the old value
 * of a field that is absent. The recorder part creates the trackers and, for replay, pairs one
 * with a camera object in the world when it can.
 */
#include "recording/tracks/CameraTracker.h"

#include "recording/tracks/PhysicsTracker.h"
#include "recording/tracks/RecorderFactory.h"
#include "recording/tracks/TrackCamera.h"
#include "objects/ObjectAttr.h"

#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// FOV_UNIT is the inverse of FOV_SCALE, and QUATERNION_UNIT is 1 / 32767; changing a scale on one
// side breaks the reading of recorded tracks.
constexpr float FOV_SCALE = 10435.35f;
constexpr float FOV_UNIT = 9.582812e-05f;
constexpr float QUATERNION_UNIT = 3.0518509e-05f;
constexpr std::uint8_t CAMERA_BITS = 0x0F;

bool sameView(const STrackView& a, const STrackView& b)
{
  // Position and rotation are compared bit by bit, so 0.0 and -0.0 count as different. The inside
  // flag is not compared.
  return std::memcmp(a.m_Position, b.m_Position, sizeof(a.m_Position)) == 0 &&
         std::memcmp(a.m_Rotation, b.m_Rotation, sizeof(a.m_Rotation)) == 0 && a.m_fFov == b.m_fFov;
}
} // namespace

CObjectTracker* CCameraRecorder::createTracker(std::int32_t id)
{
  return new CCameraTracker(this, id);
}

CObjectTracker* CCameraRecorder::createReplayObject()
{
  ITrackWorld* world = m_pFactory->getWorld();
  SObjectAttr attr;
  auto* camera = dynamic_cast<CTrackCamera*>(world ? world->createObject(REPLAY_SCRIPT, 0, &attr) : nullptr);
  // Without a world, or when the created object is not a track camera, the tracker still exists
  // under CAMERA_ID and can read the track.
  auto* tracker = new CCameraTracker(this, camera ? camera->getId() : CAMERA_ID);
  if (camera)
    camera->setTracker(tracker);
  return tracker;
}

void CCameraRecorder::removeReplayObject(CObjectTracker* tracker)
{
  ITrackWorld* world = m_pFactory->getWorld();
  // CAMERA_ID marks a tracker without a camera object of its own. The object goes first because it
  // was given the tracker's pointer.
  if (CGameObject* object = world && tracker->getId() != CAMERA_ID ? world->getObject(tracker->getId()) : nullptr)
    world->removeObject(object);
  destroyTracker(tracker);
}

void CCameraTracker::matrixToQuaternion(const double m[9], float q[4])
{
  const double m00 = m[0], m01 = m[1], m02 = m[2], m10 = m[3], m11 = m[4], m12 = m[5], m20 = m[6], m21 = m[7],
               m22 = m[8];
  double x, y, z, w;
  if (m00 + m11 + m22 >= 0.0)
  {
    w = 0.5 * std::sqrt(1.0 + m00 + m11 + m22);
    x = (m21 - m12) / (4 * w);
    y = (m02 - m20) / (4 * w);
    z = (m10 - m01) / (4 * w);
  }
  else if (m00 >= m11 && m00 >= m22)
  {
    x = 0.5 * std::sqrt(1.0 + m00 - m11 - m22);
    y = (m01 + m10) / (4 * x);
    z = (m02 + m20) / (4 * x);
    w = (m21 - m12) / (4 * x);
  }
  else if (m11 >= m22)
  {
    y = 0.5 * std::sqrt(1.0 + m11 - m00 - m22);
    x = (m01 + m10) / (4 * y);
    z = (m12 + m21) / (4 * y);
    w = (m02 - m20) / (4 * y);
  }
  else
  {
    z = 0.5 * std::sqrt(1.0 + m22 - m00 - m11);
    x = (m02 + m20) / (4 * z);
    y = (m12 + m21) / (4 * z);
    w = (m10 - m01) / (4 * z);
  }
  q[0] = float(x);
  q[1] = float(y);
  q[2] = float(z);
  q[3] = float(w);
}

std::int16_t CCameraTracker::packFov(float fov)
{
  // The bound takes the sign of the angle. Clamping must come before the cast, as converting a
  // float outside the 16-bit range is undefined: 1.0 packs to 10435, while 4.0 would be 41741 and
  // is held at 32767.
  const float bound = fov * 0.3184713f > 0.0f ? 32767.0f : -32767.0f;
  const float scaled = fov * FOV_SCALE;
  return std::int16_t(bound > 0.0f ? std::fmin(scaled, bound) : std::fmax(scaled, bound));
}

float CCameraTracker::unpackFov(std::uint16_t code)
{
  return float(code) * FOV_UNIT;
}

std::int32_t CCameraTracker::writeState(CMemStream& stream)
{
  ITrackWorld* world = getWorld();
  if (!world)
    return 0;
  const STrackView view = world->getTrackView();
  const std::int16_t fov = packFov(view.m_fFov);
  float q[4];
  matrixToQuaternion(view.m_Rotation, q);
  std::uint32_t words[2];
  CPhysicsTracker::packOrientation(q, words);
  std::uint8_t flags = 0;
  // A change of position, rotation or field of view each causes the position to be written.
  if (!sameView(view, m_Written))
    flags |= CAMERA_POSITION;
  // Compared in packed form, so a turn too small to change the packed words adds no orientation
  // field; the field of view works the same way.
  if (words[0] != m_WrittenWords[0] || words[1] != m_WrittenWords[1])
    flags |= CAMERA_ORIENTATION;
  if (fov != m_iWrittenFov)
    flags |= CAMERA_FOV;
  if (view.m_bInside)
    flags |= CAMERA_INSIDE;
  if (flags != 0)
  {
    putField(stream, flags);
    if (flags & CAMERA_POSITION)
    {
      putField(stream, view.m_Position[0]);
      // The height is narrowed to float, and readState has to read it as one.
      putField(stream, float(view.m_Position[1]));
      putField(stream, view.m_Position[2]);
    }
    if (flags & CAMERA_ORIENTATION)
    {
      putField(stream, words[0]);
      putField(stream, words[1]);
    }
    if (flags & CAMERA_FOV)
      putField(stream, fov);
  }
  m_Written = view;
  m_WrittenWords[0] = words[0];
  m_WrittenWords[1] = words[1];
  m_iWrittenFov = fov;
  // 0 tells the caller that nothing was written.
  return flags != 0 ? stream.GetSize() : 0;
}

bool CCameraTracker::readState(CTrackReader& stream)
{
  // An empty record is valid and means that the view has not changed.
  if (stream.atEnd())
    return true;
  std::uint8_t flags = 0;
  // An unknown flag bit would mean fields of unknown length, so the record is rejected. Failures
  // further down can leave m_Replay partly updated.
  if (!stream.get(flags) || (flags & ~CAMERA_BITS) != 0)
    return stream.fail();
  if (flags & CAMERA_POSITION)
  {
    float height = 0.0f;
    if (!stream.get(m_Replay.m_Position[0]) || !stream.get(height) || !stream.get(m_Replay.m_Position[2]))
      return false;
    m_Replay.m_Position[1] = height;
  }
  if (flags & CAMERA_ORIENTATION)
  {
    // These four 16-bit values take up the same 8 bytes as the two 32-bit words of writeState;
    // 32767 reads back as 1.
    std::int16_t words[4];
    if (!stream.get(words))
      return false;
    for (int i = 0; i < 4; ++i)
      m_Orientation[i] = float(words[i]) * QUATERNION_UNIT;
  }
  if (flags & CAMERA_FOV)
  {
    std::uint16_t code = 0;
    if (!stream.get(code))
      return false;
    m_Replay.m_fFov = unpackFov(code);
  }
  // Unlike the other fields, this state is set anew by each record that is not empty.
  m_uInside = (flags & CAMERA_INSIDE) ? 1 : 0;
  m_Replay.m_bInside = m_uInside != 0;
  return true;
}
} // namespace SimulationSystem
