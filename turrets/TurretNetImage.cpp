/*
 * Carries a turret's state between its owner and the replicas as numbered command values.
 * publishGunState packs the guns of the current position into 32-bit words; simulateNetImage
 * unpacks the set indices and getPublishedShellType the shell types and rounds, so a change of bit
 * layout has to be made on both sides. The initNetState methods compute the world state that is
 * sent, and preProcessNetworkData turns a received number into a flare launch. In simulateNetImage
 * the received position is applied first, because the guns, sounds and ammunition sets are then
 * looked up through it.
 */
#include "turrets/Turret.h"

#include "objects/RotationHelpers.h"

#include "turrets/TurretAiming.h"
#include "turrets/TurretRiffle.h"
#include "turrets/TurretsMachineGun.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t COMMAND_SELECTED_GUN = 0;
constexpr std::int32_t COMMAND_DRIVE_STATE = 1;
constexpr std::int32_t COMMAND_GUN_HEALTH = 2;
constexpr std::int32_t COMMAND_SET_COUNTS = 3;
constexpr std::int32_t COMMAND_SET_INDICES = 4;
// Each gun slot takes four commands from here, two sets per command, and two commands from
// COMMAND_SHELL_TYPES, four sets per command. With four slots the last rounds command is 5 + 4 * 3
// + 3 = 20, right below 21, so a larger STATUS_GUNS would make the two ranges overlap.
constexpr std::int32_t COMMAND_ROUNDS = 5;
constexpr std::int32_t COMMAND_SHELL_TYPES = 21;
constexpr std::int32_t TURRET_NET_IMAGE_COMMAND_FLARE = 2060;
constexpr std::uint16_t FLAGS_STATUS = 2;
constexpr int STATUS_GUNS = 4;
constexpr std::int32_t FLARE_COLOURS = 5;
constexpr std::int32_t FLARE_COUNTERS = 100;
// Above this a 2060 value holds no counter the owner can send.
constexpr float FLARE_VALUE_LIMIT = float(FLARE_COUNTERS * 10);

// Narrows the upper 3x3 block to float; the translation in row 3 is dropped and has to be handled
// by the caller.
Matrix3f rotationOf(const Matrix4d& m)
{
  Matrix3f r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = float(m.m[i][j]);
  return r;
}

void setNetOrientation(SWorldState& state, const Matrix3f& rotation)
{
  const SQuaternion q = quaternionFromMatrix(rotation);
  state.m_Orientation = Quatf(q.x, q.y, q.z, q.w);
}

// Packs remaining life into the low seven bits and the recent-hit flag into the top bit, then
// moves the byte to slot k. Damage 0.5 gives 63, or 0xBF after a recent hit, and slot 1 turns that
// into 0xBF00. The clamp keeps life from spilling into the flag bit.
std::uint32_t healthByte(const CTurretsGun& gun, int k)
{
  const float life = std::clamp(1.0f - gun.getDamage(), 0.0f, 1.0f);
  const auto value = std::min<std::uint32_t>(std::uint32_t(life * 127.0f), 127u);
  return (value | (gun.wasRecentlyHit() ? 0x80u : 0u)) << (8 * k);
}
} // namespace

void CTurret::initNetState(SWorldState& state)
{
  CControlled::initNetState(state);
  const CTurretsPos* pos = m_iCurrentPos >= 0 ? getCurrentPos() : nullptr;
  // The first axis is read below, so a position without axes keeps the state the base class filled
  // in.
  if (!m_bLocalPosRot || !pos || pos->getAxes().empty())
    return;
  // The body turned about the position's pivot p: translation (-p) x R plus R's own.
  const Matrix4d& r = pos->getAxes()[0].m_RotationMatrix;
  const Math::Vector<3, double>& p = pos->m_Position;
  const Matrix3f rotation = rotationOf(r);
  setNetOrientation(state, rotation);
  if (getUpdateCount() > 1)
    if (const SWorldState* now = getPhysModel())
    {
      const Quatf& o = now->m_Orientation;
      // The turn from the current orientation to the new one. Half the difference of its mirrored
      // off-diagonal elements is the sine of the angle for a turn about a single axis, which asin
      // converts back to an angle.
      const Matrix3f d = Math::multiply(rotation, Math::transpose(matrixFromQuaternion({o.x, o.y, o.z, o.w})));
      state.m_AngularVelocity = Vec3f{-50.0f * std::asin((d.m[2][1] - d.m[1][2]) * 0.5f),
                                      -50.0f * std::asin((d.m[0][2] - d.m[2][0]) * 0.5f),
                                      -50.0f * std::asin(0.5f * d.m[1][0] - 0.5f * d.m[0][1])};
    }
  // Keeps the pivot fixed when the axis has no translation of its own. With p = (1,0,0) and a
  // rotation whose first row is (0,1,0), the position becomes (1,-1,0), and p rotated to (0,1,0)
  // plus that position is (1,0,0) again.
  for (int c = 0; c < 3; ++c)
    state.m_Position[c] = -(p.x * r.m[0][c] + p.y * r.m[1][c] + p.z * r.m[2][c]) + r.m[3][c] + p[c];
}

void CTurretRiffle::initNetState(SWorldState& state)
{
  CPhysicsBody::initNetState(state);
  if (!m_pTurret)
    return;
  // A child's state is read in its attach site's frame, which the site's child matrix places on
  // the turret: the mount is taken relative to that frame, so the rifle lands on it.
  Matrix4d frame = m_pTurret->getWorldMatrix();
  if (const SAttachSite* site = m_pTurret->getAttachSiteOfChild(this))
    frame = Math::multiply(site->m_ChildMatrix, frame);
  // Vectors are rows here, so the mount stands on the left and the inverse frame on the right;
  // swapping them would give a different transform.
  const Matrix4d local = Math::multiply(m_MountMatrix, invertMatrix4(frame));
  state.m_Position = Vec3d{local.m[3][0], local.m[3][1], local.m[3][2]};
  // In the convention the body's world matrix is built back from.
  state.m_Orientation = matrixToQuaternion(local);
}

void CTurret::preProcessNetworkData(float step)
{
  CControlled::preProcessNetworkData(step);
  updateSway(step);
  // A received flare starts from where the port is carried in this step.
  m_fFlareStep = step;
  if (m_pFlareStore)
    m_pFlareStore->tick();
  if (!isNetworkReplica())
    return;
  if (m_pFlareStore)
    m_pFlareStore->tick();
  float value = 0.0f;
  getCommand(TURRET_NET_IMAGE_COMMAND_FLARE, &value);
  // Written as a negated range test so that NaN is refused too, before the conversion to an
  // integer.
  if (!(value > 0.5f && value < FLARE_VALUE_LIMIT))
    return;
  // The value is 10 * counter + colour + 1. For 123 the counter is 12 and the colour 123 - 120 - 1
  // = 2. The added fraction makes the truncating cast round, so a value slightly below 123 still
  // decodes as 123.
  const auto code = std::int32_t(value + 0.5555f);
  const auto counter = std::int16_t(code / 10);
  // The same value can be read again in later steps; the counter is what makes a launch happen
  // once per change.
  if (counter == m_iReceivedFlareCounter)
    return;
  m_iReceivedFlareColour = code - 10 * counter - 1;
  // Stored before the colour is checked, so a value with a bad colour is used up and not examined
  // again. A last digit of 0 gives colour -1 and launches nothing.
  m_iReceivedFlareCounter = counter;
  if (m_iReceivedFlareColour >= 0 && m_iReceivedFlareColour < FLARE_COLOURS && counter < FLARE_COUNTERS)
    launchReceivedFlare(m_iReceivedFlareColour);
}

void CTurret::launchReceivedFlare(std::int32_t colour)
{
  ++m_iReceivedFlareLaunches;
  launchFlare(colour);
}

// Advances a replica by one step from received commands. A command that is absent leaves the
// matching member as it was.
void CTurret::simulateNetImage(float step)
{
  CControlled::simulateNetImage(step);
  const auto count = std::int32_t(m_Positions.size());
  // Indexes from the wire are bounded to the positions; an out-of-range one keeps the old value.
  if (std::int32_t pos = 0; getCommandValue(COMMAND_POSITION, &pos) && pos >= 0 && pos < count)
    m_iCurrentPos = pos;
  float value = 0.0f;
  if (getCommand(COMMAND_SIT_AMOUNT, &value))
    m_fSitAmount = value;
  // Rounded to the nearest integer and checked as a double before the cast, so huge values and NaN
  // never reach the conversion. -1 is accepted as well, unlike for the current position.
  if (getCommand(COMMAND_PENDING_POSITION, &value))
    if (const double pending = std::floor(double(value) + 0.5); pending >= -1.0 && pending < double(count))
      m_iPendingPos = std::int32_t(pending);
  for (CTurretsPos& pos : m_Positions)
    pos.updateSeat(step);
  updateHatch(step);
  updateWindow(step);
  // Looked up after the position was updated above. The iterator is used again for the ammunition
  // sets at the end, so this entry must not be erased in between.
  auto guns = m_PositionGuns.find(m_iCurrentPos);
  if (m_pRifle)
  {
    if (guns != m_PositionGuns.end())
      for (std::int32_t index : guns->second)
        if (CTurretsGun* gun = getGun(index))
        {
          gun->setMountMatrix(m_pRifle->getWorldMatrix());
          gun->setCarrier(getParentBody());
          gun->simulateImage(step);
        }
    // The minimum step keeps the two divisions by step below from producing huge rates.
    if (const CPhysicsBody* parent = getParentBody(); parent && m_iCurrentPos == m_iLastSoundPos && step > 0.001f)
    {
      const Matrix4d& a = parent->getWorldMatrix();
      const Matrix4d& b = m_pRifle->getWorldMatrix();
      const auto row = [](const Matrix4d& m, int r) { return Vec3f{float(m.m[r][0]), float(m.m[r][1]), float(m.m[r][2])}; };
      const Vec3f parentX = row(a, 0), parentY = row(a, 1), rifleX = row(b, 0);
      const double yaw = signedAngleRadians(parentX, rifleX, parentY);
      // Rounding can push the dot product slightly past 1, where acos would return NaN, hence the
      // clamp. The angle is measured from the parent's Y row, and its constant offset from the
      // horizon cancels because just differences are used.
      const double pitch = std::acos(std::clamp(double(Math::dot(parentY, rifleX)), -1.0, 1.0));
      std::int32_t drive = 0;
      getCommandValue(COMMAND_DRIVE_STATE, &drive);
      updateMovementSounds(step, false, std::uint8_t(std::uint32_t(drive) >> 24),
                           std::abs(yaw - m_dPreviousRifleYaw) / step, std::abs(pitch - m_dPreviousRiflePitch) / step);
      m_dPreviousRifleYaw = yaw;
      m_dPreviousRiflePitch = pitch;
    }
    m_iLastSoundPos = m_iCurrentPos;
    updateGunSounds(step);
    updateHatchSounds();
    updateWindowSounds();
  }
  copyParentCommand(COMMAND_PARENT_STATE, false);
  const ICrewMember* gunner = getCrewMember();
  // Health above 0 but not above 0.01 takes neither branch, so the handled flag keeps its value
  // there.
  if (CDamage::getHealth() <= 0.0f || !gunner || gunner->getHealth() <= 0.0f)
    ceaseFireOnCrewLoss();
  else if (gunner->getHealth() > 0.01f)
    m_bCrewLossHandled = false; // a new gunner's loss is a loss of its own, as on the owner
  std::int32_t sets = 0;
  // Absent, the owner publishes no sets (not a platform): the guns keep theirs.
  if (m_iCurrentPos < 0 || guns == m_PositionGuns.end() || !getCommandValue(COMMAND_SET_INDICES, &sets))
    return;
  const int n = std::min(STATUS_GUNS, int(guns->second.size()));
  for (int j = 0; j < n; ++j)
    if (CTurretsGun* gun = getGun(guns->second[std::size_t(j)]))
      if (const auto set = std::int32_t((std::uint32_t(sets) >> (8 * (n - 1 - j))) & 255u);
          set != gun->getAmmunitionSetIndex())
        gun->selectAmmunitionSet(set);
}

// Writes the status words for at most STATUS_GUNS guns of the current position; with no position
// selected nothing is written.
void CTurret::publishGunState()
{
  if (m_iCurrentPos < 0)
    return;
  std::uint32_t health = 0, counts = 0, indices = 0;
  bool servicing = false;
  if (auto guns = m_PositionGuns.find(m_iCurrentPos); guns != m_PositionGuns.end())
  {
    int k = 0;
    for (auto it = guns->second.begin(); it != guns->second.end() && k < STATUS_GUNS; ++it, ++k)
    {
      const CTurretsGun* gun = getGun(*it);
      if (!gun)
        continue;
      // Guns of other types leave their health byte at zero. Slot 0 is the lowest byte here, the
      // reverse of the order used for counts and indices.
      if (dynamic_cast<const CTurretsMachineGun*>(gun))
        health |= healthByte(*gun, k);
      const std::int32_t n = std::min(gun->getAmmunitionSetCount(), MAX_STATUS_SETS);
      std::uint32_t rounds = 0, types = 0;
      for (std::int32_t j = 0; j < n; ++j)
      {
        // Sets are paired with the earlier one in the high half. A full pair is sent at once and
        // the accumulator reset, so the next pair starts from zero.
        rounds = (rounds << 16) | (std::uint32_t(gun->getRounds(true, j)) & 0xFFFFu);
        if (j % 2 == 1)
          setCommandI(COMMAND_ROUNDS + 4 * k + j / 2, std::exchange(rounds, 0u), FLAGS_STATUS);
        types = (types << 8) | (std::uint32_t(gun->getShellType(j)) & 255u);
        if (j % 4 == 3)
          setCommandI(COMMAND_SHELL_TYPES + 2 * k + j / 4, std::exchange(types, 0u), FLAGS_STATUS);
      }
      // Left-aligns an incomplete word so that the reader's shifts hold for any set count. With
      // three sets of types 1, 2 and 3, the types go out as 0x01020300 and the third round count
      // in the high half of the second rounds command.
      if (n % 2 == 1)
        setCommandI(COMMAND_ROUNDS + 4 * k + n / 2, rounds << 16, FLAGS_STATUS);
      if (n % 4 != 0)
        setCommandI(COMMAND_SHELL_TYPES + 2 * k + n / 4, types << (8 * (4 - n % 4)), FLAGS_STATUS);
      counts = (counts << 8) | std::uint32_t(n);
      indices = (indices << 8) | (std::uint32_t(gun->getAmmunitionSetIndex()) & 255u);
      if (gun->answersTrigger())
        servicing = servicing || gun->isServicing();
    }
  }
  setCommandI(COMMAND_SET_COUNTS, counts, FLAGS_STATUS);
  setCommandI(COMMAND_SET_INDICES, indices, FLAGS_STATUS);
  // The low byte holds the selected gun, with -1 becoming 255, and bit 8 tells that a gun
  // answering the trigger is being serviced.
  setCommandI(COMMAND_SELECTED_GUN, (std::uint32_t(m_iSelectedGun) & 255u) | (servicing ? 0x100u : 0u), FLAGS_STATUS);
  setCommandI(COMMAND_GUN_HEALTH, health, FLAGS_STATUS);
}

// Returns the shell type of a set, negated when it has no rounds left, and 0 for a set out of
// range or when no types were received. Gun 1, set 5 reads types from command 24, second byte from
// the top, and rounds from the low half of command 11. A gun index outside 1 to 3 reads slot 0,
// and body must not be null.
std::int32_t getPublishedShellType(const CPhysicsBody* body, std::int32_t gun, std::int32_t set)
{
  if (set < 0 || set >= CTurret::MAX_STATUS_SETS)
    return 0;
  const std::int32_t g = gun >= 1 && gun <= 3 ? gun : 0;
  std::int32_t types = 0, rounds = 0;
  body->getCommandValue(COMMAND_SHELL_TYPES + 2 * g + set / 4, &types);
  body->getCommandValue(COMMAND_ROUNDS + 4 * g + set / 2, &rounds);
  const auto type = std::int32_t((std::uint32_t(types) >> (24 - 8 * (set % 4))) & 255u);
  const auto left = std::int16_t(set % 2 == 0 ? std::uint32_t(rounds) >> 16 : std::uint32_t(rounds) & 0xFFFFu);
  return left != 0 ? type : -type;
}
} // namespace SimulationSystem
