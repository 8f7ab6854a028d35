/*
 * Implements a camera operator: a static body that holds a pose and field of view and can move
 * along a list of keys. Commands and received network state use the same steps: addWayPoint or
 * loadPath fills the keys, startPath takes the first key's pose, and simulate then advances
 * stepPath until the last key is reached. The keys must therefore be in place before startPath.
 * applyView settles and remembers the view to show, separately from the motion. The owner writes
 * its state after the static body's placement, and readers take the two blocks in that order.
 */
#include "simulation/CameraOperator.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/math/Matrix.h"
#include "interfaces/net/NetPacket.h"
#include "objects/BodyNotification.h"
#include "objects/GameObjectTypes.h"
#include "objects/RotationHelpers.h"
#include "simulation/SimulationThread.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace SimulationSystem
{
namespace
{
// Coalition numbers run from 0 to 4; the same bound sizes the loops over the packet's flags.
constexpr int OPERATOR_COALITIONS = 5;
// Where each command's fields start among its parameters.
constexpr std::size_t WAYTO_BYTES = 48;
// One past the last byte read, the apply flag at offset 61.
constexpr std::size_t PARAMETER_BYTES = 62;

// Copies because a field's offset need not suit T's alignment. It checks no bounds, so the caller
// compares the block's size first.
template <class T>
T fieldAt(const std::uint8_t* bytes, std::size_t offset)
{
  T value;
  std::memcpy(&value, bytes + offset, sizeof(T));
  return value;
}

double distance(const double a[3], const double b[3])
{
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Math::Rotation3<double> widened(const Math::Rotation3<float>& q)
{
  return {double(q.x), double(q.y), double(q.z), double(q.w)};
}

// The body stores its rotation in floats, while keys and interpolation use doubles; these two
// helpers convert at that border.
Math::Rotation3<float> narrowed(const Math::Rotation3<double>& q)
{
  return {float(q.x), float(q.y), float(q.z), float(q.w)};
}

// A path names a file below the data folder: nothing absolute and no step out of it, since the
// name may come from the network.
bool isDataPath(const std::string& name)
{
  const std::filesystem::path path(name);
  // has_root_name also refuses drive-relative names such as "C:x" on Windows, which is_absolute
  // lets through. A backslash is refused because elsewhere it is an ordinary character, so "..\x"
  // would not be split into parts.
  if (name.empty() || path.is_absolute() || path.has_root_name() || name.find('\\') != std::string::npos)
    return false;
  // Compares whole parts: "a/../b" is refused, while "a/..b" passes.
  return std::none_of(path.begin(), path.end(), [](const std::filesystem::path& part) { return part == ".."; });
}

// False if any element is a NaN or an infinity.
template <std::size_t N>
bool allFinite(const auto (&values)[N])
{
  return std::all_of(std::begin(values), std::end(values), [](auto v) { return std::isfinite(v); });
}
} // namespace

CCameraOperator::CCameraOperator(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CStaticBody(gid, typeId, world, GOT_CAMERAOPERATOR)
{
}

bool CCameraOperator::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CStaticBody::init(config, attr))
    return false;
  m_iPoseMode = POSE_FIXED;
  m_iViewType = VIEW_NONE;
  m_bFreezeInput = 0;
  m_bPlaying = false;
  m_dFov = 90.0;
  std::fill(std::begin(m_BasePosition), std::end(m_BasePosition), 0.0);
  m_dSpeed = 0.0;
  return true;
}

// Sets the base position along with the current one. Path files are placed relative to the base,
// while the current position changes during a path.
bool CCameraOperator::setPosition(double x, double y, double z)
{
  m_BasePosition[0] = m_Position[0] = x;
  m_BasePosition[1] = m_Position[1] = y;
  m_BasePosition[2] = m_Position[2] = z;
  return true;
}

void CCameraOperator::setOrientationAngles(float x, float y, float z)
{
  // The placement angles' orientation, as every mission object takes its three angles.
  m_Rotation = anglesToQuaternion(x, y, z);
}

// Numbers outside 0 to 4 are ignored.
void CCameraOperator::addCoalition(int coalition)
{
  if (coalition >= 0 && coalition < OPERATOR_COALITIONS)
    m_Coalitions.addCoalition(coalition);
}

void CCameraOperator::simulate(float step)
{
  CStaticBody::simulate(step);
  if (m_bPlaying)
    stepPath(double(step));
}

// Velocities and mass are reported as zero even while a path moves the operator, as the motion
// comes from keys and not from physics.
void CCameraOperator::getWorldState(SWorldState& state)
{
  state.m_Position = {m_Position[0], m_Position[1], m_Position[2]};
  state.m_Orientation = m_Rotation;
  state.m_Velocity = {};
  state.m_AngularVelocity = {};
  state.m_CenterOfMass = {};
  state.m_Inertia = {};
  state.m_fMass = 0.0f;
}

// PLACEHOLDER: the mission's command records carry no parameters yet; until they do only the
// command id arrives, and every command the operator takes needs its parameters.
void CCameraOperator::notifyChildren(const SBodyNotification* notification)
{
  if (notification)
    executeCommand(notification->m_iCommand, nullptr, 0);
}

// Runs one command from its raw parameter block. A block too short for its command, or null, which
// counts as size 0, changes nothing.
void CCameraOperator::executeCommand(std::int32_t command, const std::uint8_t* parameters, std::size_t size)
{
  if (!parameters)
    size = 0;
  if (command == CMD_WAYTO && size >= WAYTO_BYTES)
  {
    // The block holds three doubles at 0, four floats in x, y, z, w order at 24, the speed at 40
    // and the field of view at 44, which ends at byte 48.
    double position[3];
    float rotation[4];
    std::memcpy(position, parameters, sizeof(position));
    std::memcpy(rotation, parameters + 24, sizeof(rotation));
    addWayPoint(position, {double(rotation[0]), double(rotation[1]), double(rotation[2]), double(rotation[3])},
                fieldAt<float>(parameters, 40), fieldAt<float>(parameters, 44));
    markPlacementDirty();
    startPath();
    applyView(m_iViewType, m_iViewTarget, m_iViewSecondTarget, m_bFreezeInput);
  }
  else if (command == CMD_SET_CAMERA_PARAMETER && size >= PARAMETER_BYTES)
  {
    // The rotation comes as w, x, y, z.
    const float w = fieldAt<float>(parameters, 24), x = fieldAt<float>(parameters, 28);
    const float y = fieldAt<float>(parameters, 32), z = fieldAt<float>(parameters, 36);
    m_iPoseMode = POSE_FIXED;
    // The base rotation and position follow the new pose too, so a path file loaded later is laid
    // out from here.
    m_Rotation = m_BaseRotation = {x, y, z, w};
    std::memcpy(m_Position, parameters, sizeof(m_Position));
    std::copy(std::begin(m_Position), std::end(m_Position), m_BasePosition);
    // The speed is a 16-bit integer here, unlike the float in the way-point command; bytes 42 and
    // 43 are not read.
    m_dSpeed = double(fieldAt<std::int16_t>(parameters, 40));
    m_dFov = double(fieldAt<float>(parameters, 44));
    m_iViewType = std::int32_t(parameters[48]);
    m_iViewTarget = fieldAt<std::int32_t>(parameters, 52);
    m_iViewSecondTarget = fieldAt<std::int32_t>(parameters, 56);
    m_bFreezeInput = parameters[60];
    m_bApplyView = parameters[61] != 0;
    markPlacementDirty();
    if (m_bApplyView)
      applyView(m_iViewType, m_iViewTarget, m_iViewSecondTarget, m_bFreezeInput);
  }
  else if (command == CMD_SET_CAMERA_PATH && size > 0 && !isNetworkReplica())
  {
    const auto* text = reinterpret_cast<const char*>(parameters);
    // The name may fill the block without a terminating zero, so the length search stops at size.
    m_sPathName.assign(text, strnlen(text, size));
    markPlacementDirty();
    loadPath(m_sPathName);
    startPath();
    applyView(m_iViewType, m_iViewTarget, m_iViewSecondTarget, m_bFreezeInput);
  }
}

// Replaces the keys with a path of two: the current pose, then the target.
void CCameraOperator::addWayPoint(const double position[3], const Math::Rotation3<double>& rotation, float speed,
                                  float fov)
{
  m_Keys.clear();
  SKey current;
  std::copy(std::begin(m_Position), std::end(m_Position), current.m_Position);
  current.m_Rotation = widened(m_Rotation);
  current.m_fSpeed = float(m_dSpeed);
  current.m_fFov = float(m_dFov);
  m_Keys.push_back(current);
  SKey target;
  std::copy(position, position + 3, target.m_Position);
  target.m_Rotation = rotation;
  target.m_fSpeed = speed;
  target.m_fFov = fov;
  // The time is distance over speed: 30 units at speed 10 take 3. A speed of exactly 0 is replaced
  // by ZERO_SPEED, which avoids dividing by zero.
  target.m_fDuration = float(distance(position, m_Position) / double(speed == 0.0f ? ZERO_SPEED : speed));
  m_Keys.push_back(target);
}

// Reads a path file's keys and places them relative to the base pose. The old keys go first, so a
// refused name or a failed load leaves no keys and startPath then does nothing.
void CCameraOperator::loadPath(const std::string& name)
{
  m_Keys.clear();
  CFGREADER file;
  if (!isDataPath(name) || !file.Load(name.c_str()))
    return;
  Math::Matrix<3, double> basis;
  widened(m_BaseRotation).getBasis(basis);
  // Blocks are numbered from 1 and the first missing number ends the path: with blocks 1, 2 and 4,
  // two keys are loaded.
  for (int i = 1; const CFGREADER* block = file.GetBlock("cam", i); ++i)
  {
    const double local[3] = {double(block->GetVarFloat("x")), double(block->GetVarFloat("y")),
                             double(block->GetVarFloat("z"))};
    SKey key;
    // The file's offsets lie along the base rotation's axes, the rows of the basis. With a base of
    // (100, 0, 50) and no rotation, the offset (2, 0, 3) becomes (102, 0, 53).
    for (int c = 0; c < 3; ++c)
      key.m_Position[c] = m_BasePosition[c] + local[0] * basis.m[0][c] + local[1] * basis.m[1][c] + local[2] * basis.m[2][c];
    Math::Rotation3<double> rotation;
    // Despite the variable's name, its four numbers are taken as the quaternion's x, y, z and w,
    // not as angles.
    if (const CFGVARIABLE* euler = block->GetVar("euler", 4))
      rotation = {double(euler->getFloat(0)), double(euler->getFloat(1)), double(euler->getFloat(2)),
                  double(euler->getFloat(3))};
    key.m_Rotation = rotation * widened(m_BaseRotation);
    // The first key takes no time, so motion starts from it at once. Later keys share one fixed
    // duration; the file's speed is stored but does not affect the timing.
    key.m_fDuration = m_Keys.empty() ? 0.0f : PATH_KEY_DURATION;
    key.m_fSpeed = block->GetVarFloat("speed");
    key.m_fFov = block->GetVarFloat("fov");
    m_Keys.push_back(key);
  }
}

// Begins a path by jumping to the first key's pose and field of view, with the path time at zero.
// Needs at least one key and no path in progress.
void CCameraOperator::startPath()
{
  if (m_Keys.empty() || m_bPlaying)
    return;
  const SKey& first = m_Keys.front();
  std::copy(std::begin(first.m_Position), std::end(first.m_Position), m_Position);
  m_Rotation = narrowed(first.m_Rotation);
  m_dFov = double(first.m_fFov);
  tellCameras(m_iViewType, m_iViewTarget, m_iViewSecondTarget, m_bFreezeInput, true);
  m_bPlaying = true;
  m_dPathTime = 0.0;
}

void CCameraOperator::stepPath(double dt)
{
  // A single key leaves nothing to move between; startPath has already taken its pose.
  if (m_Keys.size() < 2)
    return;
  m_dPathTime += dt;
  if (m_dPathTime == 0.0)
    return;
  // A key's duration is the time taken to arrive at it, so the running sum is its arrival time.
  // The loop finds the first key not yet reached: with durations 0, 5, 5 and time 6 the sums are
  // 0, 5, 10, and i ends at 2.
  float reached = 0.0f;
  std::size_t i = 0;
  for (; i < m_Keys.size(); ++i)
  {
    reached += m_Keys[i].m_fDuration;
    if (double(reached) > m_dPathTime)
      break;
  }
  // The time has passed the last arrival, so the last key's values are taken exactly, without
  // overshoot from a long step.
  if (i == m_Keys.size())
  {
    m_bPlaying = false;
    const SKey& last = m_Keys.back();
    std::copy(std::begin(last.m_Position), std::end(last.m_Position), m_Position);
    m_Rotation = narrowed(last.m_Rotation);
    m_dFov = double(last.m_fFov);
    // The command's packet carried the pose the path started from: the players' copies take
    // where it ended as well.
    if (!isNetworkReplica())
      markPlacementDirty();
  }
  else if (i >= 1)
  {
    const SKey& from = m_Keys[i - 1];
    const SKey& to = m_Keys[i];
    // The share of the segment covered: arriving at 10 with time 6 and duration 5 gives 1 - 4 / 5
    // = 0.2. The duration is above zero here, since the previous sum was not beyond the time and
    // this one is.
    const double r = 1.0 - (double(reached) - m_dPathTime) / double(to.m_fDuration);
    for (int c = 0; c < 3; ++c)
      m_Position[c] = from.m_Position[c] + (to.m_Position[c] - from.m_Position[c]) * r;
    // Rotation turns along the arc between the keys, while position and field of view change
    // linearly: from 90 to 60 at 0.2 gives 84.
    m_Rotation = narrowed(Math::slerp(from.m_Rotation, to.m_Rotation, r));
    m_dFov = double(from.m_fFov) + (double(to.m_fFov) - double(from.m_fFov)) * r;
  }
  tellCameras(m_iViewType, m_iViewTarget, m_iViewSecondTarget, m_bFreezeInput, true);
}

// Chooses what to show and remembers it for later calls, which pass the stored members back in. A
// type of VIEW_NONE leaves the remembered view as it was.
void CCameraOperator::applyView(std::int32_t type, std::int32_t target, std::int32_t second, std::uint8_t freeze)
{
  if (type == VIEW_OWN)
  {
    // The cameras are given a cockpit view of this operator's own id, but VIEW_OWN is what is
    // remembered, so applying the stored view again comes back to this branch.
    tellCameras(VIEW_COCKPIT, getId(), 0, freeze, false);
    m_iViewType = VIEW_OWN;
    m_iViewTarget = getId();
    m_iViewSecondTarget = -1;
  }
  else if (type == VIEW_COCKPIT)
  {
    // The viewer's own figure: the first object attached to its body.
    auto* world = dynamic_cast<CSimulationThread*>(getWorld());
    CPhysicsBody* body = world ? world->findViewTarget(-1, GOT_BOT, -1, -1.0f, false, nullptr) : nullptr;
    // With no figure found, the view remembered so far stays.
    if (!body)
      return;
    tellCameras(VIEW_COCKPIT, body->getId(), -1, freeze, false);
    m_iViewType = VIEW_COCKPIT;
    m_iViewTarget = body->getId();
    m_iViewSecondTarget = -1;
    m_bFreezeInput = freeze;
  }
  else if (type != VIEW_NONE)
  {
    tellCameras(type, target, second, freeze, false);
    m_iViewType = type;
    m_iViewTarget = target;
    m_iViewSecondTarget = second;
    m_bFreezeInput = freeze;
  }
  else
    tellCameras(VIEW_NONE, -1, -1, freeze, false);
}

// PLACEHOLDER: waits for the camera set of the world's cameras: the switch to the type's camera
// (none for type 0), then the current camera's field of view, m_dFov × DEGREE (with fovWhenShown
// only while it shows this operator's view); until then every type is outside the set and the
// cameras change nothing.
void CCameraOperator::tellCameras(std::int32_t, std::int32_t, std::int32_t, std::uint8_t, bool) {}

void CCameraOperator::fillStatePacket(SCameraOperatorState& state) const
{
  // Starts from a fresh state, so fields not filled below hold their defaults and not leftover
  // values.
  state = SCameraOperatorState{};
  state.m_iPoseMode = m_iPoseMode;
  std::copy(std::begin(m_Position), std::end(m_Position), state.m_Position);
  state.m_Rotation[0] = m_Rotation.x;
  state.m_Rotation[1] = m_Rotation.y;
  state.m_Rotation[2] = m_Rotation.z;
  state.m_Rotation[3] = m_Rotation.w;
  state.m_fSpeed = float(m_dSpeed);
  state.m_fFov = float(m_dFov);
  // The + 1 copies the terminating zero. A name longer than MAX_PATH_NAME is left out, not cut,
  // since a shortened name would point to another file.
  if (m_iPoseMode == POSE_PATH_FILE && m_sPathName.size() <= MAX_PATH_NAME)
    std::memcpy(state.m_sPath, m_sPathName.c_str(), m_sPathName.size() + 1);
  // In this mode the target is sent in place of the current pose; the receiver builds its own path
  // towards it in readState.
  if (m_iPoseMode == POSE_WAY_POINT && !m_Keys.empty())
  {
    const SKey& last = m_Keys.back();
    std::copy(std::begin(last.m_Position), std::end(last.m_Position), state.m_Position);
    state.m_Rotation[0] = float(last.m_Rotation.x);
    state.m_Rotation[1] = float(last.m_Rotation.y);
    state.m_Rotation[2] = float(last.m_Rotation.z);
    state.m_Rotation[3] = float(last.m_Rotation.w);
    state.m_fDuration = last.m_fDuration;
    state.m_fSpeed = last.m_fSpeed;
    state.m_fFov = last.m_fFov;
  }
  state.m_iViewType = m_iViewType;
  state.m_iViewTarget = m_iViewTarget;
  state.m_iViewSecondTarget = m_iViewSecondTarget;
  state.m_bFreezeInput = m_bFreezeInput;
  state.m_bApplyView = m_bApplyView ? 1 : 0;
  for (int c = 0; c < OPERATOR_COALITIONS; ++c)
    state.m_Coalitions[c] = m_Coalitions.hasCoalition(c) ? 1 : 0;
}

// The state goes out as the raw bytes of the struct, after the base placement. Both ends need the
// same struct layout, and readPlacement must keep the same order.
void CCameraOperator::writePlacement(CNetPacket* packet)
{
  CStaticBody::writePlacement(packet);
  SCameraOperatorState state;
  fillStatePacket(state);
  packet->add(int(sizeof(state)), &state);
}

void CCameraOperator::readPlacement(CNetPacket* packet)
{
  SCameraOperatorState state;
  // The owner always sends both blocks: a cut packet changes nothing, and the state block is never
  // read out of the placement's bytes.
  if (!packet || packet->remaining() < PLACEMENT_PACKET_SIZE + int(sizeof(state)))
    return;
  CStaticBody::readPlacement(packet);
  // Checked again because the base class has consumed its own part by now. Leaving here or at the
  // number check below keeps the base placement already read and drops only the operator's state.
  if (packet->remaining() < int(sizeof(state)) || !packet->take(int(sizeof(state)), &state))
    return;
  // A pose with a number that is not finite would follow every camera that shows it.
  if (!allFinite(state.m_Position) || !allFinite(state.m_Rotation) || !std::isfinite(state.m_fSpeed) ||
      !std::isfinite(state.m_fFov))
    return;
  // The bytes come from the network and may lack an end, while readState takes the path as a
  // zero-terminated string.
  state.m_sPath[sizeof(state.m_sPath) - 1] = 0;
  readState(state);
}

// Applies a received state according to its pose mode. The fixed mode replaces pose, view and
// coalitions; the two path modes take what their keys need and start moving. An unknown mode
// changes nothing.
void CCameraOperator::readState(const SCameraOperatorState& state)
{
  const Math::Rotation3<float> rotation{state.m_Rotation[0], state.m_Rotation[1], state.m_Rotation[2],
                                        state.m_Rotation[3]};
  if (state.m_iPoseMode == POSE_FIXED)
  {
    m_iViewType = state.m_iViewType;
    m_iViewTarget = state.m_iViewTarget;
    m_iViewSecondTarget = state.m_iViewSecondTarget;
    m_bFreezeInput = state.m_bFreezeInput;
    m_bApplyView = state.m_bApplyView != 0;
    m_Rotation = m_BaseRotation = rotation;
    std::copy(std::begin(state.m_Position), std::end(state.m_Position), m_BasePosition);
    std::copy(std::begin(state.m_Position), std::end(state.m_Position), m_Position);
    m_iPoseMode = POSE_FIXED;
    m_dSpeed = double(state.m_fSpeed);
    m_dFov = double(state.m_fFov);
    // addCoalition can only add, so the set is emptied first; otherwise a coalition the owner no
    // longer has would remain here.
    m_Coalitions = {};
    for (int c = 0; c < OPERATOR_COALITIONS; ++c)
      if (state.m_Coalitions[c])
        m_Coalitions.addCoalition(c);
    if (m_bApplyView)
      applyView(m_iViewType, m_iViewTarget, m_iViewSecondTarget, m_bFreezeInput);
  }
  else if (state.m_iPoseMode == POSE_PATH_FILE)
  {
    m_sPathName = state.m_sPath;
    loadPath(m_sPathName);
    startPath();
  }
  else if (state.m_iPoseMode == POSE_WAY_POINT)
  {
    // The first key is this copy's own current pose, so the duration is worked out from where it
    // stands now, which may differ from the owner's starting point.
    addWayPoint(state.m_Position,
                {double(state.m_Rotation[0]), double(state.m_Rotation[1]), double(state.m_Rotation[2]),
                 double(state.m_Rotation[3])},
                state.m_fSpeed, state.m_fFov);
    startPath();
  }
}
} // namespace SimulationSystem
