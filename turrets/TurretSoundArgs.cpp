/*
 * Turns the state of the turret's guns, axes, seats, hatch and windows into sound variables at
 * each step. prepareSoundArguments runs the visor sounds and the one-shot gun sounds first, then
 * calls the helper for each remaining group. Lasting sounds are switched between an on value and
 * the stop value 0.5, while one-shot sounds get a slightly different value at each start. Hatch
 * and window starts come from comparing the present value with the previous one, so both must
 * still hold the step's change when this runs.
 */
#include "turrets/Turret.h"

#include "platform/CrtRandom.h"
#include "turrets/TurretSoundTables.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr float SOUND_ON = 0.75f;
constexpr float TURRET_SOUND_ARGS_SOUND_STOP = 0.5f;
constexpr float SHOT_ON = 0.8f;
constexpr std::uint16_t TURRET_SOUND_ARGS_FLAGS_PLAIN = 0;
constexpr std::uint16_t TURRET_SOUND_ARGS_FLAGS_SOUND = 0x100;
constexpr std::int32_t SND_SPEED = 5148;
constexpr std::int32_t TURRET_SOUND_ARGS_SND_TURRET = 5149;
constexpr std::int32_t SND_SEAT_UP = 5151;
constexpr std::int32_t SND_SEAT_DOWN = 5159;
// The seat variables of the ninth position would be the next run's.
constexpr std::int32_t SND_SEATS = 8;
constexpr std::int32_t SND_HATCH_MOVING = 5323;
constexpr std::int32_t SND_HATCH_LOCK = 5325;
constexpr std::int32_t SND_HATCH_OPENING = 5326;
constexpr std::int32_t SND_HATCH_CLOSING = 5327;
constexpr std::int32_t SND_WINDOW_OPENING = 5329;
constexpr std::int32_t SND_WINDOW_CLOSING = 5330;
constexpr std::int32_t SND_POWER[] = {5331, 5332};
constexpr float MIN_SPEED = 0.5f;
// A hatch value within 1e-5 of 0 or 1 counts as being at that end.
constexpr float STOP = 1e-5f;
constexpr float FULL = 0.99999f;

// 0.75 and a little: the variable is set afresh, so the sound starts again. The world's C
// run-time generator keeps the draw within 0..32767 (the library's rand may go far beyond).
float restart(IObjectWorld* world)
{
  // The largest draw adds 32767 * 3.05185085e-06 = 0.1, so values run from 0.75 to 0.85. Without a
  // world the value is 0.75 at every start.
  return SOUND_ON + (world ? float(world->getCrtRandom().next()) : 0.0f) * 3.05185085e-06f;
}

void setVariable(CPhysicsBody& body, std::int32_t variable, float value, std::uint16_t flags)
{
  // A table's 0 names no variable.
  if (variable > 0)
    body.setCommand(CPhysicsBody::SOUND_COMMAND_BASE + variable, value, flags);
}

bool isSoundIndex(std::int32_t k)
{
  return k >= 0 && k < STurretSoundTables::SOUND_NUMBERS;
}
} // namespace

void CTurret::prepareSoundArguments(float step)
{
  updateVisorSounds();
  const STurretSoundTables& tables = turretSoundTables();
  for (const auto& gun : m_Guns)
    if (const std::int32_t k = gun->getSoundNumber(); isSoundIndex(k))
    {
      const auto i = std::size_t(k);
      // Of these four sounds just the starts are written; a flag that is down leaves the variable
      // as it was.
      if (gun->isMainCockingSound())
        setVariable(*this, tables.m_A[i], restart(getWorld()), TURRET_SOUND_ARGS_FLAGS_PLAIN);
      if (gun->isLoadingAmmunitionSound())
        setVariable(*this, tables.m_B[i], restart(getWorld()), TURRET_SOUND_ARGS_FLAGS_PLAIN);
      if (gun->isUnLoadingAmmunitionSound())
        setVariable(*this, tables.m_C[i], restart(getWorld()), TURRET_SOUND_ARGS_FLAGS_PLAIN);
      if (gun->isSnappingSound())
        setVariable(*this, tables.m_D[i], restart(getWorld()), TURRET_SOUND_ARGS_FLAGS_PLAIN);
    }
  updateGunSounds(step);
  // Owner mode reads the axes themselves, so the flags and rates passed here are not used.
  updateMovementSounds(step, true, 0, 0.0, 0.0);
  ICrewMember* crew = getCrewMember();
  const CControlled* gunner = crew ? crew->getCrewBody() : nullptr;
  // Bit 4: the gunner is controlled on this machine.
  if (const float speed = Math::length(getWorldVelocity()); speed >= MIN_SPEED && gunner && (gunner->getLocalFlags() & 4) != 0)
  {
    setCommand(TURRET_SOUND_ARGS_SND_TURRET, SOUND_ON, TURRET_SOUND_ARGS_FLAGS_PLAIN);
    setCommand(SND_SPEED, speed, TURRET_SOUND_ARGS_FLAGS_PLAIN);
  }
  else
    setCommand(TURRET_SOUND_ARGS_SND_TURRET, TURRET_SOUND_ARGS_SOUND_STOP, TURRET_SOUND_ARGS_FLAGS_PLAIN);
  publishSeatSounds();
  updateHatchSounds();
  updateWindowSounds();
  for (std::int32_t id : SND_POWER)
    setCommand(id, m_bPowered ? SOUND_ON : TURRET_SOUND_ARGS_SOUND_STOP, TURRET_SOUND_ARGS_FLAGS_PLAIN);
}

void CTurret::publishSeatSounds()
{
  for (std::int32_t i = 0; i < std::int32_t(m_Positions.size()) && i < SND_SEATS; ++i)
  {
    const CTurretsPos& pos = m_Positions[std::size_t(i)];
    // A seat between its ends sounds, and the sign of its rate picks the group: index 2 with a
    // negative rate sets 5153. At either end both groups are stopped.
    if (pos.m_fSeatValue > 0.001f && pos.m_fSeatValue < 0.999f)
      setCommand((pos.m_fSeatRate < 0.0f ? SND_SEAT_UP : SND_SEAT_DOWN) + i, SOUND_ON, TURRET_SOUND_ARGS_FLAGS_PLAIN);
    else
    {
      setCommand(SND_SEAT_UP + i, TURRET_SOUND_ARGS_SOUND_STOP, TURRET_SOUND_ARGS_FLAGS_PLAIN);
      setCommand(SND_SEAT_DOWN + i, TURRET_SOUND_ARGS_SOUND_STOP, TURRET_SOUND_ARGS_FLAGS_PLAIN);
    }
  }
}

void CTurret::updateGunSounds(float /*dt*/)
{
  const STurretSoundTables& tables = turretSoundTables();
  for (const auto& gun : m_Guns)
  {
    const std::int32_t k = gun->getSoundNumber();
    if (!isSoundIndex(k))
      continue;
    const auto i = std::size_t(k);
    // The shot flag is asked only of a gun not firing; asking clears it.
    const bool active = gun->isFiring() || gun->takeShotFlag();
    // Through the shot flag, a gun that fired but is no longer firing at this update still
    // switches these two on.
    setVariable(*this, tables.m_E[i], active ? SOUND_ON : TURRET_SOUND_ARGS_SOUND_STOP, TURRET_SOUND_ARGS_FLAGS_SOUND);
    setVariable(*this, STurretSoundTables::F[i], active ? SHOT_ON : TURRET_SOUND_ARGS_SOUND_STOP, TURRET_SOUND_ARGS_FLAGS_SOUND);
    setVariable(*this, STurretSoundTables::G[i], gun->getShotSoundValue(), TURRET_SOUND_ARGS_FLAGS_PLAIN);
  }
}

void CTurret::updateHatchSounds()
{
  CPhysicsBody* owner = m_Hatch.m_pOwner;
  if (!owner)
    return;
  const float v = m_Hatch.m_fValue;
  const float p = m_Hatch.m_fPreviousValue;
  const std::int32_t m = m_Hatch.m_iLockSoundMask;
  // Starts need a real change of more than 1e-5, while the moving sound below compares the values
  // exactly.
  if (std::abs(p - v) > STOP)
  {
    // Mask values 1 and 4 sound the lock on leaving the closed and the open end, 2 and 8 on
    // reaching the open and the closed end. A mask of 1 with p at 0 and v at 0.1 sounds it.
    if (((m & 1) && p < STOP) || ((m & 2) && v > FULL) || ((m & 4) && p > FULL) || ((m & 8) && v < STOP))
      owner->setCommand(SND_HATCH_LOCK, restart(getWorld()), TURRET_SOUND_ARGS_FLAGS_PLAIN);
    // Both sounds start on leaving an end, so a hatch that turns round halfway starts neither.
    if (p < STOP)
      owner->setCommand(SND_HATCH_OPENING, restart(getWorld()), TURRET_SOUND_ARGS_FLAGS_PLAIN);
    else if (p > FULL)
      owner->setCommand(SND_HATCH_CLOSING, restart(getWorld()), TURRET_SOUND_ARGS_FLAGS_PLAIN);
  }
  owner->setCommand(SND_HATCH_MOVING, p != v ? SOUND_ON : TURRET_SOUND_ARGS_SOUND_STOP, TURRET_SOUND_ARGS_FLAGS_PLAIN);
}

void CTurret::updateWindowSounds()
{
  CPhysicsBody* owner = m_Window.m_pOwner;
  if (!owner)
    return;
  const float v = m_Window.m_fValue;
  const float p = m_Window.m_fPreviousValue;
  // Compared exactly, so the smallest change counts as movement.
  if (v == p)
  {
    owner->setCommand(SND_WINDOW_OPENING, TURRET_SOUND_ARGS_SOUND_STOP, TURRET_SOUND_ARGS_FLAGS_PLAIN);
    owner->setCommand(SND_WINDOW_CLOSING, TURRET_SOUND_ARGS_SOUND_STOP, TURRET_SOUND_ARGS_FLAGS_PLAIN);
  }
  else
    owner->setCommand(v > p ? SND_WINDOW_OPENING : SND_WINDOW_CLOSING, SOUND_ON, TURRET_SOUND_ARGS_FLAGS_PLAIN);
}

// In owner mode the rate and the drive come from each axis; otherwise they come from the
// arguments, where flag 1 marks yaw and flag 2 pitch as power driven. Axes with the same sound
// number share one set of variables.
void CTurret::updateMovementSounds(float /*dt*/, bool ownerMode, std::uint8_t driveFlags, double yawRate,
                                   double pitchRate)
{
  const CTurretsPos* pos = m_iCurrentPos >= 0 ? getCurrentPos() : nullptr;
  if (!pos)
    return;
  // Sound numbers 1 and 2 only: a slot per number.
  float maxRate[2] = {-1.0f, -1.0f};
  float hand[2] = {1.0f, 1.0f};
  for (const CTurretsAxis& axis : pos->getAxes())
  {
    // Another sound number has no variables: all three would fall on variable 0.
    if (!axis.hasSound())
      continue;
    // Gun movement counts as both drives, so such an axis can be heard either way.
    const bool powered = axis.hasPowerDrive() || axis.m_bGunMovement;
    const bool manual = axis.m_bHaveManualControl || axis.m_bGunMovement;
    bool byHand = true;
    double rate = 0.0;
    if (ownerMode)
    {
      if (manual && powered)
        byHand = axis.isManuallyDriven();
      rate = std::abs(axis.m_dRate);
    }
    else if (axis.m_Axis.y > 0.0)
    {
      // An axis with a positive Y part takes the yaw rate; the others take the pitch rate.
      rate = yawRate;
      byHand = (driveFlags & 1) == 0;
    }
    else
    {
      rate = pitchRate;
      if (driveFlags & 2)
        byHand = false;
    }
    const auto s = std::size_t(axis.m_iSoundNumber - 1);
    // 0 needs an axis with both drives whose power drive is in use. The last axis of a number
    // decides this, while the rate is the largest among them.
    hand[s] = manual && powered && !byHand ? 0.0f : 1.0f;
    maxRate[s] = std::max(maxRate[s], 0.0f);
    if (rate > 0.001 && rate > double(maxRate[s]))
      maxRate[s] = float(rate);
  }
  for (std::int32_t s = 1; s <= 2; ++s)
  {
    const float rate = maxRate[s - 1];
    if (rate < 0.0f)
      continue;
    // A number missing from a map gives 0, which setVariable ignores.
    const auto id = [this, s](int map) {
      const auto it = m_AxisCommandMaps[map].find(s);
      return it == m_AxisCommandMaps[map].end() ? 0 : it->second;
    };
    setVariable(*this, id(0), rate != 0.0f ? SOUND_ON : TURRET_SOUND_ARGS_SOUND_STOP, TURRET_SOUND_ARGS_FLAGS_PLAIN);
    setVariable(*this, id(2), hand[s - 1], TURRET_SOUND_ARGS_FLAGS_PLAIN);
    // The rate is capped at 1: two axes at 0.4 and 1.7 under one number give 1.
    setVariable(*this, id(1), std::min(rate, 1.0f), TURRET_SOUND_ARGS_FLAGS_PLAIN);
  }
}
} // namespace SimulationSystem
