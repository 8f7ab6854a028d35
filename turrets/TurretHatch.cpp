// The turret's hatch (its canopy) and window: each opens over its travel time on request or
// following the carrier, and the hatch jettisons the carrier's canopy once its crew is lost.
#include "crew/bot/Bot.h"
#include "objects/Controller.h"
#include "objects/CrewMember.h"
#include "turrets/Turret.h"
#include "turrets/TurretCarrier.h"
#include "turrets/TurretGunnerControl.h"
#include "vehicles/PlatformTank.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// The carrier command that keeps the hatch from following the loss of the carrier's crew.
constexpr std::int32_t COMMAND_CREW_LOSS_IGNORED = 25003;
// A bot keeps this info flag while it is fit.
constexpr std::int32_t INFO_CREW_FIT = 8;
constexpr float GUNNER_ALIVE = 0.01f;
constexpr float CARRIER_WINDOW_OPEN = 0.95f;
// One degree, in radians.
constexpr double WINDOW_ALIGNED = 0.017453292;
// Counted in the carrier's updates, not in seconds.
constexpr std::int32_t WINDOW_HOLD_STEPS = 1000;
constexpr float CANOPY_REQUEST_SHARE = 0.05f;
constexpr float CANOPY_MAX = 0.95f;

// The value runs from 0 (shut) to 1 (open), and the travel time covers the full stroke: with a
// travel time of 2, a dt of 0.02 moves it by 0.01.
void moveOpening(STurretOpening& opening, bool open, float dt)
{
  const float step = dt / opening.m_fTravelTime;
  opening.m_fValue = std::clamp(opening.m_fValue + (open ? step : -step), 0.0f, 1.0f);
}

// Null for a null body, for one that is not a CControlled and for one without crew; isCrewUnfit
// counts all three as unfit.
const ICrewMember* crewOf(const CPhysicsBody* body)
{
  const auto* controlled = dynamic_cast<const CControlled*>(body);
  return controlled ? controlled->getCrewMember() : nullptr;
}

// The crew member lacks the fit flag, or there is none.
bool isCrewUnfit(const ICrewMember* crew)
{
  CControlled* body = crew ? const_cast<ICrewMember*>(crew)->getCrewBody() : nullptr;
  return !body || (body->getInfoFlags() & INFO_CREW_FIT) == 0;
}

// The gunner exists and is fit enough for the hatch and window to move.
bool gunnerMovesOpenings(const ICrewMember* gunner)
{
  return gunner && gunner->getHealth() >= GUNNER_ALIVE;
}

// Row 0 is the forward axis. Without its height and at unit length, the dot product of two of them
// is the cosine of the heading difference, whatever the pitch.
Vec3d horizontalForward(const Matrix4d& m)
{
  return normalized(Vec3d{m.m[0][0], 0.0, m.m[0][2]});
}
} // namespace

void CTurret::setHatchOpen(bool open) { m_Hatch.m_OpenRequest = open ? 1 : 0; }

void CTurret::setWindowOpen(bool open) { m_Window.m_OpenRequest = open ? 1 : 0; }

// A hatch that is not automatic follows its own request; an automatic one follows the carrier's
// canopy and crew. Without a parent or a living gunner the automatic hatch freezes where it is,
// and its removal timer stops too.
void CTurret::updateHatch(float dt)
{
  if (!m_Hatch.m_bAuto)
  {
    m_Hatch.m_fPreviousValue = m_Hatch.m_fValue;
    if (!m_Hatch.m_bFixed)
      moveOpening(m_Hatch, m_Hatch.m_OpenRequest != 0, dt);
    return;
  }
  CPhysicsBody* parent = getParentBody();
  if (!parent || !gunnerMovesOpenings(getCrewMember()))
    return;
  m_Hatch.m_fPreviousValue = m_Hatch.m_fValue;
  const float carrierCanopy = parent->getCanopyOpening();
  bool crewGone = false;
  bool crewDead = false;
  // Crew loss counts when the carrier lacks the command or holds 0 for it. With any other value
  // both flags stay false, so only the carrier's canopy can open the hatch.
  if (std::int32_t ignored = 0; !parent->getCommandValue(COMMAND_CREW_LOSS_IGNORED, &ignored) || ignored == 0)
  {
    const ICrewMember* crew = crewOf(parent);
    crewGone = crew == nullptr;
    crewDead = !crewGone && isCrewUnfit(crew);
  }
  // A timer below -0.5 is idle and one from 0 up is running; a negative delay means no removal.
  // Once started, the timer runs on even if the crew is fit again.
  if (m_Hatch.m_fRemoveDelay >= 0.0f && (crewGone || crewDead) && m_Hatch.m_fRemoveTimer < -0.5f)
    m_Hatch.m_fRemoveTimer = 0.0f;
  if (m_Hatch.m_fRemoveTimer > -0.5f)
  {
    m_Hatch.m_fRemoveTimer += dt;
    if (m_Hatch.m_fRemoveTimer >= m_Hatch.m_fRemoveDelay)
    {
      // Once per turret.
      m_Hatch.m_fRemoveTimer = -1.0f;
      m_Hatch.m_fRemoveDelay = -1.0f;
      if (auto* aircraft = dynamic_cast<ITurretCarrier*>(parent))
        aircraft->removeCanopy();
    }
  }
  moveOpening(m_Hatch, carrierCanopy > m_Hatch.m_fParentOpenValue || crewGone || crewDead, dt);
}

// On false the three outputs are left untouched. The target flag comes from the byte
// getAimDirection fills in.
bool CTurret::getGunAim(Vec3d& forward, Vec3d& aim, bool& target) const
{
  const CTurretsPos* pos = getCurrentPos();
  if (!pos)
    return false;
  forward = pos->getWorldMatrix().getRow3(0);
  std::uint8_t kept = 0;
  aim = pos->getAimDirection(&kept);
  target = kept != 0;
  return true;
}

void CTurret::updateWindow(float dt)
{
  if (!m_Window.m_pOwner)
    return;
  CPhysicsBody* parent = getParentBody();
  const ICrewMember* gunner = getCrewMember();
  if (m_Window.m_bAuto)
  {
    if (!parent || !gunnerMovesOpenings(gunner))
      return;
    m_Window.m_fPreviousValue = m_Window.m_fValue;
    const auto* carrier = dynamic_cast<const CControlled*>(parent);
    const float w = carrier ? carrier->getWindowState() : 0.0f;
    // A parent without crew counts as unfit here, so it opens the window just as a lost crew does.
    moveOpening(m_Window, w > CARRIER_WINDOW_OPEN || isCrewUnfit(crewOf(parent)), dt);
    return;
  }
  auto* carrier = dynamic_cast<CControlled*>(parent);
  // When one of these conditions fails the window stays at its present opening; it is not closed.
  if (m_Window.m_bFixed || !parent || !gunner || !m_Window.m_bOpenByDefault || (carrier && carrier->findCrewInTree(this)))
    return;
  // The misalignment in radians. It stays 0, which counts as aligned, for a tank without a main
  // turret position and until this turret's update count passes 10.
  double e = 0.0;
  if (auto* tank = dynamic_cast<CPlatformTank*>(parent))
  {
    CTurret* main = nullptr;
    CTurret* second = nullptr;
    CTurret* third = nullptr;
    tank->findTurretsByRole(main, second, third);
    const CTurretsPos* pos = main ? main->getCurrentPos() : nullptr;
    if (pos && getUpdateCount() > 10)
    {
      const Matrix4d& gun = pos->getWorldGunMatrix();
      const Vec3d current = normalized(Vec3d{gun.m[0][0], gun.m[0][1], gun.m[0][2]});
      const Vec3d rest = normalized(transformVector(pos->getAimDirection(nullptr), getWorldMatrix()));
      // Clamped because rounding may carry the product beyond the range of acos.
      e = std::acos(std::clamp(dot(current, rest), -1.0, 1.0));
    }
  }
  else
  {
    const Vec3d ft = horizontalForward(getWorldMatrix());
    const Vec3d fp = horizontalForward(parent->getWorldMatrix());
    const double c = dot(ft, fp);
    const double angle = c > 1.0 ? 0.0 : c < -1.0 ? 3.1415927410125732 : std::acos(c);
    const double s = ft.x * fp.z - ft.z * fp.x;
    e = angle * -double((s > 0.0) - (s < 0.0));
  }
  // Aligned: open at once the first time, after a misalignment only once the hold has run.
  if (std::abs(e) >= WINDOW_ALIGNED)
  {
    // The timer holds -1 until the first misalignment, 0 while misaligned, and otherwise the
    // carrier's update count at which the window may open. Aligned again at count 5000, it is set
    // to 6000; a misalignment before then starts the wait over. Nothing in this method restores
    // -1.
    m_Window.m_iHoldTimer = 0;
    m_Window.m_OpenRequest = 0;
  }
  else if (m_Window.m_iHoldTimer == -1)
    m_Window.m_OpenRequest = 1;
  else if (m_Window.m_iHoldTimer == 0)
  {
    m_Window.m_iHoldTimer = std::int32_t(parent->getUpdateCount()) + WINDOW_HOLD_STEPS;
    m_Window.m_OpenRequest = 0;
  }
  else
    m_Window.m_OpenRequest = std::int32_t(parent->getUpdateCount()) >= m_Window.m_iHoldTimer ? 1 : 0;
  moveOpening(m_Window, m_Window.m_OpenRequest != 0, dt);
}

// Publishes the hatch and window openings as the turret's canopy and window state. The request
// share is added only for a conscious bot gunner whose current controller implements
// ITurretGunnerControl.
void CTurret::updateCanopyState()
{
  const ICrewMember* gunner = getCrewMember();
  float request = 0.0f;
  if (gunner && gunner->getLossOfConsciousness() < 1.0)
  {
    const auto* bot = dynamic_cast<const CBot*>(gunner);
    const auto* controller = bot ? dynamic_cast<const ITurretGunnerControl*>(bot->getCurrentController()) : nullptr;
    if (controller)
    {
      // The request is only recorded here; a hatch that is not automatic starts to move at the
      // next updateHatch.
      if (controller->isPreEjectComplete())
        m_Hatch.m_OpenRequest = 1;
      if (m_Hatch.m_OpenRequest)
        request = CANOPY_REQUEST_SHARE;
    }
  }
  // The hatch's share ends at 0.95, which leaves 0.05 for the request: a shut hatch asked to open
  // already reads 0.05, a half-open one 0.5 with the request and 0.45 without, a fully open one
  // 1.0 with it.
  setCanopyState(std::clamp(m_Hatch.m_fValue - CANOPY_REQUEST_SHARE, 0.0f, CANOPY_MAX) + request);
  setWindowState(m_Window.m_fValue);
}
} // namespace SimulationSystem
