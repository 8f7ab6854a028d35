/*
 * Turns a sighting head in yaw and pitch towards a target direction and keeps the crew bot's stick
 * controls in line with it. init turns the configured degrees into radians; each update then sets
 * the targets, from the sticks or from the defaults, and stepAxis moves both axes towards them.
 * The sound methods read the moving flags that stepAxis leaves behind, so updateVisorSounds
 * reports the last update.
 */
#include "crew/character/VisorController.h"

#include "crew/bot/Bot.h"
#include "crew/character/BotCharacter.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/input/ControlValue.h"
#include "objects/Controlled.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SimulationSystem
{
namespace
{
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float FULL_TURN_LIMIT = 179.9f;
constexpr std::uint16_t VISOR_CONTROLLER_SOUND_FLAGS = 256;
constexpr std::int32_t VISOR_CONTROLLER_LOCAL_CONTROL = 0x4;

// Takes off one turn at most, which is enough for the difference of two angles that each lie
// within one full turn.
float wrapTwoPi(float angle)
{
  if (angle > 2.0f * std::numbers::pi_v<float>)
    return angle - 2.0f * std::numbers::pi_v<float>;
  if (angle < -2.0f * std::numbers::pi_v<float>)
    return angle + 2.0f * std::numbers::pi_v<float>;
  return angle;
}

// Needs an angle within three half turns either way: 340 degrees becomes -20, the short way round.
float wrapPi(float angle)
{
  if (angle > std::numbers::pi_v<float>)
    return angle - 2.0f * std::numbers::pi_v<float>;
  if (angle < -std::numbers::pi_v<float>)
    return angle + 2.0f * std::numbers::pi_v<float>;
  return angle;
}

// A null control or one of another value type is left alone, because the cast then gives null.
void setAxisControl(inputinterface::IControlValue* control, float value)
{
  if (auto* axis = dynamic_cast<inputinterface::ControlValue<double>*>(control))
    axis->setValue(value);
}
} // namespace

// Gives both axes a real range before init runs; with equal limits SAxis::stick would divide by
// zero.
CVisorController::CVisorController()
{
  m_Yaw.m_fMin = -90.0f * DEG_TO_RAD;
  m_Yaw.m_fMax = 90.0f * DEG_TO_RAD;
  m_Pitch.m_fMin = -40.0f * DEG_TO_RAD;
  m_Pitch.m_fMax = 40.0f * DEG_TO_RAD;
}

bool CVisorController::init(CFGREADER* config, CControlled* owner)
{
  m_pOwner = owner;
  m_bDisableWhileAim = false;
  CFGREADER empty;
  const CFGREADER& c = config ? *config : empty;
  const float yawMin = c.GetVarFloat("VisorYawMin", -90.0f);
  const float yawMax = c.GetVarFloat("VisorYawMax", 90.0f);
  m_Yaw.m_fMin = yawMin * DEG_TO_RAD;
  m_Yaw.m_fMax = yawMax * DEG_TO_RAD;
  m_Yaw.m_fArgMin = c.GetVarFloat("VisorYawArgMin", 0.0f);
  m_Yaw.m_fArgMax = c.GetVarFloat("VisorYawArgMax", 1.0f);
  m_Yaw.m_fDefault = c.GetVarFloat("VisorYawDefault", 0.0f) * DEG_TO_RAD;
  m_Yaw.m_iArg = c.GetVarInt("VisorYawArg", -1);
  // In turns per second, since stepAxis multiplies by two pi: 0.25 is 90 degrees a second.
  m_Yaw.m_fSpeed = c.GetVarFloat("VisorYawSpeed", 0.25f);
  m_Pitch.m_fMin = c.GetVarFloat("VisorPitchMin", -40.0f) * DEG_TO_RAD;
  m_Pitch.m_fMax = c.GetVarFloat("VisorPitchMax", 40.0f) * DEG_TO_RAD;
  m_Pitch.m_fArgMin = c.GetVarFloat("VisorPitchArgMin", 0.0f);
  m_Pitch.m_fArgMax = c.GetVarFloat("VisorPitchArgMax", 1.0f);
  m_Pitch.m_fDefault = c.GetVarFloat("VisorPitchDefault", 0.0f) * DEG_TO_RAD;
  m_Pitch.m_iArg = c.GetVarInt("VisorPitchArg", -1);
  m_Pitch.m_fSpeed = c.GetVarFloat("VisorPitchSpeed", 0.25f);
  m_bDisableWhileAim = c.GetVarBoolean("VisorDisableWhileAim", false);
  m_bResetIfOpened = c.GetVarBoolean("VisorResetIfOpened", false);
  m_fPrecision = c.GetVarFloat("VisorPrecisionAngle", 0.0f) * DEG_TO_RAD;
  // Tested on the configured degrees, and both sides must pass: -180 to 180 is a full turn, -180
  // to 170 is not. A full-turn yaw is wrapped where other yaws are clamped.
  m_bFullTurn = yawMin < -FULL_TURN_LIMIT && yawMax > FULL_TURN_LIMIT;
  return true;
}

bool CVisorController::deinit()
{
  m_pOwner = nullptr;
  return true;
}

CBot* CVisorController::crewBot() const
{
  ICrewMember* crew = m_pOwner ? m_pOwner->getCrewMember() : nullptr;
  return crew ? dynamic_cast<CBot*>(crew->getCrewBody()) : nullptr;
}

// Uses the owner without a check, so it may only be called with a bot that crewBot returned.
void CVisorController::setSticks(CBot& bot, float pitch, float yaw) const
{
  const std::int32_t type = m_pOwner->getObjectType();
  setAxisControl(bot.getControl(type, TC_VISOR_PITCH), m_Pitch.stick(pitch));
  setAxisControl(bot.getControl(type, TC_VISOR_YAW), m_Yaw.stick(yaw));
}

// Moves the targets only; the current angles follow in stepAxis at the configured speed.
void CVisorController::resetToDefault(float* pitchStick, float* yawStick)
{
  m_Yaw.m_fTarget = m_Yaw.m_fDefault;
  m_Pitch.m_fTarget = m_Pitch.m_fDefault;
  if (pitchStick)
    *pitchStick = m_Pitch.stick(m_Pitch.m_fDefault);
  if (yawStick)
    *yawStick = m_Yaw.stick(m_Yaw.m_fDefault);
}

// With pitch limits of -40 and 40 degrees a stick at 0.5 aims at 20 degrees.
void CVisorController::setTargetFromControls(float pitchStick, float yawStick)
{
  const float yaw = m_Yaw.angle(yawStick);
  m_Yaw.m_fTarget = m_bFullTurn ? yaw : std::clamp(yaw, m_Yaw.m_fMin, m_Yaw.m_fMax);
  m_Pitch.m_fTarget = std::clamp(m_Pitch.angle(pitchStick), m_Pitch.m_fMin, m_Pitch.m_fMax);
}

void CVisorController::update(float dt)
{
  CBot* bot = crewBot();
  // The first update puts the visor straight on its defaults instead of turning it there.
  if (m_bResetPending)
  {
    m_Yaw.m_fTarget = m_Yaw.m_fCurrent = m_Yaw.m_fDefault;
    m_Pitch.m_fTarget = m_Pitch.m_fCurrent = m_Pitch.m_fDefault;
    if (bot && bot->isHumanControlled())
      setSticks(*bot, m_Pitch.m_fCurrent, m_Yaw.m_fCurrent);
    m_bResetPending = false;
  }
  m_Yaw.m_bMoving = m_Pitch.m_bMoving = false;
  // Out of use, the sticks are overwritten with the defaults on each update, while the visor still
  // turns back at its normal speed.
  if (!isVisorActive())
  {
    resetToDefault(nullptr, nullptr);
    if (bot)
      setSticks(*bot, m_Pitch.m_fDefault, m_Yaw.m_fDefault);
  }
  else if (bot)
  {
    // An unconscious gunner's hands do nothing: the visor goes on to its last target.
    const auto* character = dynamic_cast<const CBotCharacter*>(bot);
    if (!character || character->getLossOfConsciousness() < 1.0)
      readControls(*bot);
  }
  stepAxis(m_Yaw, dt, true);
  stepAxis(m_Pitch, dt, false);
}

void CVisorController::readControls(CBot& bot)
{
  const std::int32_t type = m_pOwner->getObjectType();
  const bool local = (bot.getLocalFlags() & VISOR_CONTROLLER_LOCAL_CONTROL) != 0;
  // Dropping the latch makes the next takeover align the sticks with the visor again.
  if (!local)
    m_bLatched = false;
  else if (!m_bLatched)
  {
    // Taking over: the sticks start where the visor looks, so it does not jump.
    m_bLatched = true;
    setSticks(bot, m_Pitch.m_fCurrent, m_Yaw.m_fCurrent);
    setTargetFromControls(m_Pitch.stick(m_Pitch.m_fCurrent), m_Yaw.stick(m_Yaw.m_fCurrent));
  }
  inputinterface::IControlValue* reset = bot.getControl(type, TC_VISOR_RESET);
  if (reset && local && inputinterface::isDown(reset))
  {
    // The sticks must change along with the targets: they are read again just below and would
    // otherwise bring the old target back.
    resetToDefault(nullptr, nullptr);
    setSticks(bot, m_Pitch.m_fDefault, m_Yaw.m_fDefault);
  }
  if (local)
    setTargetFromControls(float(inputinterface::getCurvedAxisValue(bot.getControl(type, TC_VISOR_PITCH))),
                          float(inputinterface::getCurvedAxisValue(bot.getControl(type, TC_VISOR_YAW))));
}

void CVisorController::stepAxis(SAxis& axis, float dt, bool yaw)
{
  // Yaw takes the short way: from 170 to -170 degrees the difference of 340 becomes -20, so the
  // angle grows past 180. Pitch must not pass behind, so it keeps the plain difference.
  float d = wrapTwoPi(axis.m_fCurrent - axis.m_fTarget);
  if (yaw)
    d = wrapPi(d);
  const float c = std::fabs(d);
  float v = axis.m_fSpeed * 2.0f * std::numbers::pi_v<float>;
  float f = 1.0f;
  // At half the precision angle the factor is 0.5 and acts twice, which leaves a quarter of the
  // normal step. The floor of 0.01 keeps the approach from dying out, and a precision angle near
  // zero turns the slowdown off.
  if (c < m_fPrecision && m_fPrecision > 0.0001f)
  {
    f = std::max(c / m_fPrecision, 0.01f);
    v *= f;
  }
  // Below 0.001 rad the axis counts as standing still, though it goes on closing the gap.
  axis.m_bMoving = c > 0.001f;
  // Within the precision angle the factor acts on the speed and on the step.
  const float step = std::min(dt * v, c) * f;
  if (d < -0.000001f)
    axis.m_fCurrent += step;
  else if (d > 0.000001f)
    axis.m_fCurrent -= step;
  axis.m_fCurrent = wrapTwoPi(axis.m_fCurrent);
  if (!yaw)
    axis.m_fCurrent = wrapTwoPi(std::clamp(axis.m_fCurrent, axis.m_fMin, axis.m_fMax));
  else if (m_bFullTurn)
    axis.m_fCurrent = wrapPi(axis.m_fCurrent);
  else
    axis.m_fCurrent = std::clamp(axis.m_fCurrent, axis.m_fMin, axis.m_fMax);
}

// Does nothing without an owner, as after deinit.
void CVisorController::setSounds(float pitch, float yaw) const
{
  if (!m_pOwner)
    return;
  m_pOwner->setCommand(SND_VISOR_PITCH, pitch, VISOR_CONTROLLER_SOUND_FLAGS);
  m_pOwner->setCommand(SND_VISOR_YAW, yaw, VISOR_CONTROLLER_SOUND_FLAGS);
}

void CVisorController::resetVisorSounds()
{
  setSounds(0.0f, 0.0f);
}

// 0.5 stands for an axis at rest and 0.75 for a moving one; resetVisorSounds sends 0 instead.
void CVisorController::updateVisorSounds()
{
  setSounds(m_Pitch.m_bMoving ? 0.75f : 0.5f, m_Yaw.m_bMoving ? 0.75f : 0.5f);
}

// Sends the resting value for both axes whatever the moving flags say.
void CVisorController::stopVisorArgs()
{
  setSounds(0.5f, 0.5f);
}
} // namespace SimulationSystem
