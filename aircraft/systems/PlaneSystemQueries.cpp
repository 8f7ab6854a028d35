// What the aircraft AI, the mission and the presentation read of the aircraft's systems: its
// directions, blind sectors, gear, canopy and lights, fire and emergency, flares and guns, and
// the flags the mission and the AI set on it.
#include "aircraft/object/Plane.h"

#include "crew/character/BotCharacter.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/CockpitInstruments.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "objects/CrewMember.h"
#include "objects/FlareStore.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// The highest colour number getFlareCount accepts; anything above it is answered with -1.
constexpr std::int32_t MAX_FLARE_COLOUR = 4;
constexpr std::int32_t SYSTEM_QUERIES_CMD_WEAR = 20012;
constexpr std::uint32_t CREW_ARMOR_BIT = 0x04;
constexpr std::int32_t CMD_WEAPON_MODE = 20013;
constexpr std::uint16_t SYSTEM_QUERIES_REPLICATED = 2;
// Fire values up to and including this one count as no fire in getMaxFireAnimationValue.
constexpr double FIRE_VISIBLE = 0.1;

// v scaled to unit length; left as it is when it has none.
Vec3f normalised(Vec3f v)
{
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length > 0.0f)
    v = {v.x / length, v.y / length, v.z / length};
  return v;
}

// False for a missing crew member, for one without a body and for a body that is no CBotCharacter,
// since dynamic_cast yields null for the last two.
bool hasArmorArg(ICrewMember* crew)
{
  const auto* character = crew ? dynamic_cast<const CBotCharacter*>(crew->getCrewBody()) : nullptr;
  return character && character->hasArmorArg();
}
} // namespace

void CPlane::getForwardDirection(Vec3f& out) const
{
  // The first row of the world matrix is the aircraft's forward axis. Normalising removes any
  // scale in the matrix.
  const Mat4d& world = getWorldMatrix();
  out = normalised({float(world.m[0][0]), float(world.m[0][1]), float(world.m[0][2])});
}

void CPlane::getHorizontalForwardDirection(Vec3f& out) const
{
  getForwardDirection(out);
  // The height is dropped first and the rest stretched back to unit length: (0.6, 0.8, 0) becomes
  // (1, 0, 0). With no horizontal part left the result is the zero vector, so callers cannot count
  // on unit length.
  out.y = 0.0f;
  out = normalised(out);
}

// True when the direction lies in none of the sectors, which includes an empty sector list. The
// limits themselves are excluded, so a direction exactly on an edge is outside that sector.
bool CPlane::isOutsideSectorLimits(const Vec3f& direction) const
{
  const Mat4d& world = getWorldMatrix();
  float local[3] = {};
  // The dot product with each row of the matrix brings the world direction into the aircraft's own
  // axes, where component 1 is height.
  for (int row = 0; row < 3; ++row)
    local[row] = float(direction.x * world.m[row][0] + direction.y * world.m[row][1] + direction.z * world.m[row][2]);
  const Vec3f h = normalised({local[0], 0.0f, local[2]});
  // Elevation is measured in a plane of its own, horizontal length against height, so it does not
  // depend on azimuth. A local (3, 4, 0) gives (0.6, 0.8, 0), about 53 degrees up.
  const Vec3f e = normalised({std::hypot(local[0], local[2]), local[1], 0.0f});
  const Vec3f ahead = {1.0f, 0.0f, 0.0f};
  const double azimuth = signedAngleBetweenVectors(ahead, h, {0.0f, -1.0f, 0.0f});
  const double elevation = signedAngleBetweenVectors(ahead, e, {0.0f, 0.0f, 1.0f});
  // A sector holds lower and upper azimuth, then lower and upper elevation, in the unit
  // signedAngleBetweenVectors returns.
  for (const std::array<float, 4>& sector : m_SectorLimits)
    if (sector[0] < azimuth && azimuth < sector[1] && sector[2] < elevation && elevation < sector[3])
      return false;
  return true;
}

bool CPlane::getGearDownCommand() const
{
  const TVK::CLandingGear* gear = m_pAeroplane ? m_pAeroplane->getPointerToLandingGear() : nullptr;
  // Without a flight model or landing gear the gear counts as commanded down.
  return !gear || gear->getGearDnCommand();
}

bool CPlane::getOpenCanopyCommand() const
{
  // Without a flight model the canopy counts as commanded open, whereas the light queries below
  // answer false.
  return !m_pAeroplane || m_pAeroplane->getOpenCanopyCommand();
}

bool CPlane::getAeroplaneFlagB() const
{
  return m_pAeroplane && m_pAeroplane->getCockpitControls().getLandingLights();
}

bool CPlane::getAeroplaneFlagC() const
{
  return m_pAeroplane && m_pAeroplane->getCockpitControls().getNavigationLights();
}

CAttachedObject* CPlane::getCurrentInstrumentRecord() const
{
  const TVK::CCockpitInstruments* instruments = m_pAeroplane ? m_pAeroplane->getPointerToCockpitInstruments() : nullptr;
  // The cockpit's bomb selection.
  const int holder = instruments ? instruments->getSelectorA() : -1;
  // Null when nothing is selected, the selection is outside the holders or the selected holder has
  // no object. The pointer is the holder's own, and knockOffStore clears it when the store leaves.
  return holder >= 0 && holder < MAX_BOMB_HOLDERS ? m_BombHolders[holder].m_pObject : nullptr;
}

std::uint8_t CPlane::getGunsightMode() const
{
  return m_pAeroplane ? std::uint8_t(m_pAeroplane->getCockpitControls().getGunsightMode()) : 0;
}

std::int32_t CPlane::getFlareCount(std::int32_t colour) const
{
  // The colour is tested before the store, so a number above the limit gives -1 even on an
  // aircraft without flares, which otherwise answers 0.
  if (colour > MAX_FLARE_COLOUR)
    return -1;
  return m_pFlareStore ? m_pFlareStore->getCount(colour) : 0;
}

bool CPlane::isEngineBurning(int engine) const
{
  // Engines are counted from 1. Both limits are needed: m_nEngines for the engines the aircraft
  // has, MAX_ENGINES for the array behind them.
  return engine >= 1 && engine <= m_nEngines && engine <= MAX_ENGINES &&
         m_fragmentState.m_Engines[engine - 1].m_dFireLevel > 0.0;
}

// Of the fire animation values only the engines' are kept.
double CPlane::getMaxFireAnimationValue() const
{
  double largest = 0.0;
  // A value of 0.08 is dropped and the result stays 0, while 0.3 and 0.6 give 0.6.
  for (const SAeroplaneFragment::SEngine& engine : m_fragmentState.m_Engines)
    if (engine.m_dFire > FIRE_VISIBLE)
      largest = std::max(largest, engine.m_dFire);
  return largest;
}

// The engines' smoke values.
double CPlane::getMaxEngineEffectValue() const
{
  double largest = 0.0;
  for (const SAeroplaneFragment::SEngine& engine : m_fragmentState.m_Engines)
    largest = std::max(largest, engine.m_dSmoke);
  return largest;
}

bool CPlane::hasEmergency() const
{
  // A negative life means that no emergency is running; zero already counts as one. Otherwise a
  // single burning engine is enough.
  if (m_dEmergencyLife >= 0.0)
    return true;
  for (int engine = 1; engine <= m_nEngines; ++engine)
    if (isEngineBurning(engine))
      return true;
  return false;
}

bool CPlane::isGunSafetyLockMoving() const
{
  return std::any_of(std::begin(m_Guns), std::end(m_Guns), [](const SPlaneGun& gun) {
    // The pointer test must come first, as empty slots have no gun to ask.
    return gun.m_pGun && gun.m_bPresent && gun.m_bEnabled && gun.m_pGun->getSafetyLockMoveTimeCommand() > 0.0;
  });
}

bool CPlane::hasCrewWithArmorArg()
{
  // A negative value means not yet determined. The crew is searched once and the answer kept as 0
  // or 1, so a later change of crew shows only after the field is made negative again.
  if (m_iCrewWithArmorArg < 0)
  {
    // The aircraft's own crew member is asked first, then the list until the first match.
    bool found = hasArmorArg(getCrewMember());
    for (int i = 0; !found && i < getCrewList().size(); ++i)
      found = hasArmorArg(getCrewList().keyAt(i));
    m_iCrewWithArmorArg = found ? 1 : 0;
  }
  return m_iCrewWithArmorArg != 0;
}

void CPlane::updateCrewArmor(double dt)
{
  // The step precedes the command, so the bit sent is taken from m_bCrewArmorOn after this step
  // and not from the request.
  m_CrewArmor.step(m_bCrewArmorRequest, dt, m_bCrewArmorOn);
  // The bit is passed both as value and as mask, so switching off sends 0 for that one bit.
  setCommandBits(SYSTEM_QUERIES_CMD_WEAR, m_bCrewArmorOn ? CREW_ARMOR_BIT : 0u, CREW_ARMOR_BIT, 0);
}

// The stand-in flight model keeps no weapon mode of its own.
void CPlane::setWeaponMode(std::int32_t mode)
{
  // Kept locally for the aircraft's own use and also sent as a replicated command, so both must be
  // set together.
  m_iWeaponMode = mode;
  setCommandI(CMD_WEAPON_MODE, mode, SYSTEM_QUERIES_REPLICATED);
}
} // namespace SimulationSystem
