// Signal flares of a turret: a flare the gunner fires from a hand weapon inside a closed cabin
// leaves through the turret's own flare port, whose small hatch opens while such a weapon is held.
#include "crew/character/BotCharacter.h"
#include "turrets/Turret.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t COMMAND_FLARE = 2060;
constexpr std::int16_t FLARE_COUNTER_MAX = 99;
constexpr float CLOSED_CABIN = 0.05f;
constexpr float DELEGATING_CABIN = 0.95f;
constexpr float FLARE_PORT_CLEARANCE = 0.5f;

// Null when there is no crew or its body is not a CBotCharacter.
CBotCharacter* characterGunner(const CTurret& turret)
{
  ICrewMember* crew = turret.getCrewMember();
  return crew ? dynamic_cast<CBotCharacter*>(crew->getCrewBody()) : nullptr;
}
} // namespace

// Moves the port hatch by dt / m_fFlareHatchTime per call. A held weapon for which
// isGunInClosedCockpit is false leaves it where it is; without a character gunner it snaps shut.
void CTurret::updateFlares(float dt)
{
  trackGunnerFlares();
  const CBotCharacter* gunner = characterGunner(*this);
  if (!gunner)
  {
    m_fFlareHatchValue = 0.0f;
    return;
  }
  const float step = dt / m_fFlareHatchTime;
  if (gunner->getCurrentWeaponIndex() < 0)
    m_fFlareHatchValue -= step;
  else if (gunner->isGunInClosedCockpit())
    m_fFlareHatchValue += getCanopyOpening() < CLOSED_CABIN || gunner->isGunAlwaysDelegated() ? step : -step;
  m_fFlareHatchValue = std::clamp(m_fFlareHatchValue, 0.0f, 1.0f);
}

// Finds shots by comparing each ammo store's rounds with the count remembered for it. While a
// flare is pending it returns early, so a further shot is picked up after the launch.
void CTurret::trackGunnerFlares()
{
  const CBotCharacter* gunner = characterGunner(*this);
  if (!gunner || (m_bFlareDisabled && !gunner->isHumanControlled()) || gunner->getLossOfConsciousness() == 1.0 ||
      m_iPendingFlareColour >= 0)
    return;
  const std::size_t stores = gunner->getAmmoStoreCount();
  // With fewer stores the remembered indexes no longer fit, so all counts are read afresh and no
  // shot is seen in this call.
  if (stores < m_RememberedRounds.size())
    m_RememberedRounds.clear();
  while (m_RememberedRounds.size() < stores)
    m_RememberedRounds.push_back(std::int16_t(gunner->getAmmoRounds(int(m_RememberedRounds.size()))));
  for (std::size_t i = 0; i < m_RememberedRounds.size(); ++i)
  {
    if (std::int16_t(gunner->getAmmoRounds(int(i))) >= m_RememberedRounds[i])
      continue;
    if (gunner->isGunInClosedCockpit() && (getCanopyOpening() < DELEGATING_CABIN || gunner->isGunAlwaysDelegated()))
    {
      m_iPendingFlareColour = std::int32_t(i);
      m_fFlareDelay = 0.0f;
    }
    // Lowered by one, not set to the current count: with 5 remembered and 3 left, two passes find
    // one flare each.
    --m_RememberedRounds[i];
    break;
  }
}

void CTurret::updatePendingFlare(float dt)
{
  if (m_iPendingFlareColour < 0)
    return;
  m_fFlareDelay -= dt;
  m_fFlareStep = dt;
  // A refused launch is tried again the next step.
  if (m_fFlareDelay < 0.0f && launchFlare(m_iPendingFlareColour))
    m_iPendingFlareColour = -1;
}

bool CTurret::launchFlare(std::int32_t colour)
{
  if (!getCrewMember() || !m_pFlareStore)
    return false;
  const Matrix4d& world = getWorldMatrix();
  const Vec3d dir = transformVector(Vec3d{m_FlareDir.x, m_FlareDir.y, m_FlareDir.z}, world);
  const Vec3d port = transformPoint(Vec3d{m_FlarePos.x, m_FlarePos.y, m_FlarePos.z}, world);
  const Vec3f v = getWorldVelocity();
  const double step = m_fFlareStep;
  // The port's position moved on by one step of the turret's velocity, then pushed out along the
  // flare's direction.
  const double start[3] = {port.x + v.x * step + dir.x * FLARE_PORT_CLEARANCE,
                           port.y + v.y * step + dir.y * FLARE_PORT_CLEARANCE,
                           port.z + v.z * step + dir.z * FLARE_PORT_CLEARANCE};
  const float direction[3] = {float(dir.x), float(dir.y), float(dir.z)};
  const float velocity[3] = {v.x, v.y, v.z};
  if (!m_pFlareStore->launch(colour, getWorld(), start, direction, velocity, isNetworkReplica() ? 1 : 0, false))
    return false;
  // A replica launches its flare but leaves the counter and the commands alone.
  if (isNetworkReplica())
    return true;
  if (++m_iFlareCounter > FLARE_COUNTER_MAX)
    m_iFlareCounter = 0;
  // Counter and colour share one value: counter 7 with colour 2 gives 73, and the next such flare
  // 83, so equal colours in a row still change the command.
  setCommand(COMMAND_FLARE, float(m_iFlareCounter * 10 + colour + 1), 2);
  float launches = 0.0f;
  getCommand(COMMAND_FLARE_LAUNCHES, &launches);
  setCommand(COMMAND_FLARE_LAUNCHES, launches + 1.0f, 2);
  return true;
}
} // namespace SimulationSystem
