/*
 * Drives the platform's hatch and window as openings between 0 (shut) and 1 (open), each with a
 * direction of 1 or -1. Each update first decides whether the hatch turns round, then settles the
 * gun lock, then moves hatch and window, so a new lock shuts the window in the same step. The open
 * fractions are kept by the platform; directions, stroke times and lock are kept here.
 */
#include "vehicles/PlatformHatch.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/input/ControlValue.h"
#include "interfaces/math/VectorMath.h"
#include "vehicles/PlatformTank.h"
#include "vehicles/TankTurret.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// A crew member at the controls of the platform, not the automatic crew.
bool isPlayerCrew(ICrewMember* crew)
{
  const CControlled* body = crew ? crew->getCrewBody() : nullptr;
  return body && (body->getLocalFlags() & ICrewMember::LOCAL_CONTROL_FOCUS) != 0;
}

// Moves an opening toward the end its direction points at over a full stroke of the given time.
float stroke(float state, float dt, float time, float direction)
{
  // The sign of direction turns the step: with dt 0.1, time 2 and direction -1, a state of 0.5
  // becomes 0.45.
  return std::clamp(state + dt / (time * direction), 0.0f, 1.0f);
}

bool moving(float state, float direction)
{
  return (direction > 0.0f && state < 1.0f) || (direction < 0.0f && state > 0.0f);
}

bool nearAnEnd(float state)
{
  return state < CPlatformHatch::QUIET_LOW || state > CPlatformHatch::QUIET_HIGH;
}
} // namespace

void CPlatformHatch::init(CFGREADER* config)
{
  // The cast crosses to a sibling base, so it needs the whole object built; a constructor of this
  // class would get null.
  m_pPlatform = dynamic_cast<CPhysPlatform*>(this);
  if (config)
  {
    // The lower bound keeps the division in stroke away from zero.
    m_fWindowTime = std::max(config->GetVarFloat("WindowTime", 1.0f), MIN_STROKE_TIME);
    m_fHatchTime = std::max(config->GetVarFloat("HatchTime", 1.0f), MIN_STROKE_TIME);
    m_bFixedHatch = config->GetVarBoolean("FixedHatch", false);
    m_bFixedWindow = config->GetVarBoolean("FixedWindow", false);
  }
  if (!m_pPlatform)
    return;
  // The canopy state must be set up before this; each opening starts out heading for the end it is
  // nearer to.
  const bool open = m_pPlatform->getCanopyState() > 0.5f;
  m_fHatchDirection = open ? 1.0f : -1.0f;
  m_bKeepOpen = open;
  m_fWindowDirection = m_pPlatform->getWindowState() > 0.5f ? 1.0f : -1.0f;
}

void CPlatformHatch::update(float dt)
{
  if (!m_pPlatform)
    return;
  const bool player = isPlayerCrew(m_pPlatform->getCrewMember());
  float kick = 0.0f;
  const bool toggle = hatchToggle(player, kick);
  updateGunLock();
  moveHatch(dt, toggle, player, kick);
  moveWindow(dt, player);
}

bool CPlatformHatch::hatchToggle(bool player, float& kick)
{
  CPhysPlatform& p = *m_pPlatform;
  bool eject = false;
  // Ejection counts only while the hatch points shut, so holding the control does not turn it
  // round again.
  if (inputinterface::isPressed(p.getInputControl(EJECT_CONTROL)) && m_fHatchDirection < 0.0f)
  {
    // A fixed hatch stays as it is.
    if (m_bFixedHatch)
      return false;
    eject = true;
    kick = KICK;
    m_bKeepOpen = true;
  }
  if (m_bFixedHatch || !p.getCrewMember() || player)
    return eject;
  if (m_bRequest && !m_bKeepOpen)
    m_bRequest = false;
  if (m_bKeepOpen)
    kick = KICK;
  // The automatic crew turns the hatch only when its direction disagrees with m_bKeepOpen. With
  // keep-open set and direction -1 this gives true, moveHatch flips to 1, and the next step gives
  // false.
  return eject || (m_bKeepOpen && m_fHatchDirection < 0.0f) || (!m_bKeepOpen && m_fHatchDirection > 0.0f);
}

void CPlatformHatch::moveHatch(float dt, bool toggle, bool player, float kick)
{
  CPhysPlatform& p = *m_pPlatform;
  if (m_bFixedHatch)
  {
    // A fixed hatch snaps to an end: 0.6 becomes 1, 0.5 becomes 0.
    p.setCanopyState(p.getCanopyState() > 0.5f ? 1.0f : 0.0f);
    return;
  }
  if (toggle || (player && inputinterface::isDown(p.getInputControl(CANOPY_CONTROL))))
  {
    m_fHatchDirection = -m_fHatchDirection;
    if (!toggle)
    {
      m_bRequest = false;
      // The player's choice is stored, so an automatic crew taking over later leaves the hatch as
      // the player set it.
      m_bKeepOpen = m_fHatchDirection > 0.0f;
    }
    if (nearAnEnd(p.getCanopyState()))
      p.playSound(m_fHatchDirection > 0.0f ? SOUND_HATCH_OPEN : SOUND_HATCH_CLOSE);
  }
  if (moving(p.getCanopyState(), m_fHatchDirection))
    p.setCanopyState(stroke(p.getCanopyState(), dt, m_fHatchTime, m_fHatchDirection) + kick);
}

void CPlatformHatch::updateGunLock()
{
  auto* tank = dynamic_cast<CPlatformTank*>(m_pPlatform);
  if (!tank || !tank->getCrewMember() || tank->findCrewInTree(nullptr) || !tank->isWindowOpenByDefault())
    return;
  const ITankTurret* main = tank->findTurretByRole(1);
  Vec3d forward, aim;
  bool target = false;
  if (!main || !main->getGunAim(forward, aim, target))
    return;
  // Returning early, here or above, leaves the lock as it was.
  const std::int32_t count = tank->getUpdateCount();
  if (count <= LOCK_FIRST_UPDATE)
    return;
  Vec3d a = forward;
  Vec3d b = Math::transformVector(aim, tank->getWorldMatrix());
  Math::normalizeVector(a);
  Math::normalizeVector(b);
  // Rounding can push the dot product of unit vectors just past 1, where acos gives NaN; the clamp
  // prevents that.
  if (std::fabs(std::acos(std::clamp(Math::dot(a, b), -1.0, 1.0))) >= GUN_ALIGNED || target)
  {
    m_iLockEnd = 0;
    m_bWindowLocked = true;
  }
  else if (m_iLockEnd == -1)
    m_bWindowLocked = false;
  else if (m_iLockEnd == 0)
  {
    // The first settled update starts the hold: settling at count 500 sets the end to 1500, so the
    // window stays locked through 1499 and is released at 1500.
    m_iLockEnd = count + LOCK_HOLD_UPDATES;
    m_bWindowLocked = true;
  }
  else
    m_bWindowLocked = count < m_iLockEnd;
}

void CPlatformHatch::moveWindow(float dt, bool player)
{
  CPhysPlatform& p = *m_pPlatform;
  if (m_bFixedWindow)
    return;
  if (m_bWindowLocked)
  {
    // The window shuts at once, without a stroke, and its key is ignored. The direction is kept,
    // so a window that was heading open strokes up from 0 after the lock ends.
    p.setWindowState(0.0f);
    return;
  }
  if (player && inputinterface::isDown(p.getInputControl(WINDOW_CONTROL)))
  {
    m_fWindowDirection = -m_fWindowDirection;
    if (nearAnEnd(p.getWindowState()))
      p.playSound(m_fWindowDirection > 0.0f ? SOUND_WINDOW_OPEN : SOUND_WINDOW_CLOSE);
  }
  if (moving(p.getWindowState(), m_fWindowDirection))
    p.setWindowState(stroke(p.getWindowState(), dt, m_fWindowTime, m_fWindowDirection));
}
} // namespace SimulationSystem
