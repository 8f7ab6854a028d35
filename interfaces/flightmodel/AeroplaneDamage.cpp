// The aeroplane's side of damage: what break-up takes off its flight, fragments, and the draw
// arguments of what it animates.
#include "interfaces/flightmodel/Aeroplane.h"

#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>
#include <vector>
#include <cmath>
#include <string_view>

namespace TVK
{
namespace
{
// A fragment weighs at least this, kg, and turns at least this hard, kg m².
constexpr double LEAST_FRAGMENT_MASS = 1.0;
constexpr double LEAST_FRAGMENT_INERTIA = 1.0;
// What is left of the type's inertia however much breaks off.
constexpr double LEAST_INERTIA_SHARE = 0.05;

// The order must match NAMES in animatedArgument, whose index is used directly as one of these
// values.
enum EAnimatedArgument : int
{
  ANIMATED_ELEVATOR,
  ANIMATED_AILERON,
  ANIMATED_RUDDER,
  ANIMATED_FLAPS,
  ANIMATED_GEAR,
  ANIMATED_CANOPY,
  ANIMATED_AIRSCREW,
  ANIMATED_BOMB_DOORS,
};

// Returns the position of the name in the list, or −1 for a name that is not animated here. The
// match is exact, including case and spaces.
int animatedArgument(std::string_view name)
{
  static constexpr std::string_view NAMES[] = {"elevator", "aileron", "rudder", "flaps",
                                               "gear",     "canopy",  "airscrew", "bomb bay doors"};
  for (int i = 0; i < int(std::size(NAMES)); ++i)
    if (NAMES[i] == name)
      return i;
  return -1;
}
} // namespace

// Creates the airframe that the other damage methods use without a null check, so it must run
// before them. A type without wheels passes no landing gear.
void CAeroplane::initDamage()
{
  m_pAirframe = std::make_unique<CAirframe>(*m_pData, m_Body, m_PowerPlant, m_ControlSystem,
                                            m_pData->m_Wheels.empty() ? nullptr : &m_LandingGear, m_DrawArguments);
  // Draw arguments with an unknown name, or for which no slot can be reserved, are skipped
  // silently. Each remaining one is stored as a pair of what to show and where, so the per-frame
  // writer needs no name lookup.
  for (const SDrawArgumentData& argument : m_pData->m_DrawArguments)
    if (const int what = animatedArgument(argument.m_sName); what >= 0)
      if (const int slot = m_DrawArguments.reserveSlot(argument.m_iArgument); slot >= 0)
        m_AnimationSlots.emplace_back(what, slot);
}

void CAeroplane::writeAnimationArguments()
{
  m_CockpitValues[12] = m_Cockpit.getLandingLights() ? 1.0 : 0.0;
  m_CockpitValues[13] = m_Cockpit.getNavigationLights() ? 1.0 : 0.0;
  const CControlSystem& c = m_ControlSystem;
  // The last detent counts as full flaps: with detents of 0, 20 and 40 degrees, an angle of 20
  // shows as 0.5. A list that is empty or ends at zero shows 0.
  const double lastFlaps = m_pData->m_FlapDetents.empty() ? 0.0 : m_pData->m_FlapDetents.back();
  for (const auto& [what, slot] : m_AnimationSlots)
  {
    double value = 0.0;
    switch (what)
    {
    // Surfaces from −1 to 1 show as 0 to 1, centred at 0.5.
    case ANIMATED_ELEVATOR: value = 0.5 + 0.5 * c.getElevatorDeflection(); break;
    case ANIMATED_AILERON: value = 0.5 + 0.5 * c.getAileronDeflection(); break;
    case ANIMATED_RUDDER: value = 0.5 + 0.5 * c.getRudderDeflection(); break;
    case ANIMATED_FLAPS: value = lastFlaps > 0.0 ? c.getFlapsAngle() / lastFlaps : 0.0; break;
    case ANIMATED_GEAR: value = getControl(CONTROL_GEAR); break;
    case ANIMATED_CANOPY: value = m_Cockpit.getCanopyPosition(); break;
    case ANIMATED_AIRSCREW:
      // Engine-side numbering starts at 1, so this shows the first airscrew, as a share of a full
      // turn. A type without one keeps the value 0.
      if (const CAirscrew* airscrew = getPointerToAirscrew(1))
        value = airscrew->getPhaseAngle() / g_Pi2;
      break;
    case ANIMATED_BOMB_DOORS: value = m_Controls[CONTROL_BOMB_DOORS]; break;
    default: break;
    }
    m_DrawArguments.setSlot(slot, float(std::clamp(value, 0.0, 1.0)));
  }
}

// Takes newly lost mass and inertia off the body. It works on the difference from what was applied
// before, so calling it again without a new loss changes nothing. A fragment is left out because
// init sets its mass and inertia directly.
void CAeroplane::applyAirframeLosses()
{
  const double lost = m_pAirframe->getLostMassShare();
  if (m_bFragment || lost == m_dAppliedLostMass)
    return;
  const double full = m_pData->m_dMass;
  const CVector3D least = CVector3D(m_pData->m_Inertia) * LEAST_INERTIA_SHARE;
  // The lost shares are totals per axis; subtracting those already applied leaves the part to
  // remove now, which is then scaled by the type's own moments.
  const CVector3D shares = m_pAirframe->getLostInertiaShare() - m_AppliedLostInertia;
  const CVector3D inertia = CVector3D(m_Body.getInertiaX(), m_Body.getInertiaY(), m_Body.getInertiaZ()) -
                            CVector3D(shares.x * m_pData->m_Inertia[0], shares.y * m_pData->m_Inertia[1],
                                      shares.z * m_pData->m_Inertia[2]);
  m_Body.setInertia(CVector3D(std::max(inertia.x, least.x), std::max(inertia.y, least.y), std::max(inertia.z, least.z)));
  // When the lost share goes from 0.10 to 0.25 on a type of 3000 kg, 450 kg comes off. The floor
  // of 5 percent of the type's mass keeps the body's mass above zero.
  const double mass = std::max(m_Body.getMass() - (lost - m_dAppliedLostMass) * full, full * LEAST_INERTIA_SHARE);
  m_Body.setMass(mass);
  m_Gear.setMass(mass);
  // Remembered only after use, since both the mass and the inertia above need the old totals.
  m_dAppliedLostMass = lost;
  m_AppliedLostInertia = m_pAirframe->getLostInertiaShare();
  std::vector<bool> kept(static_cast<std::size_t>(getNumItems()), false);
  for (int i = 0; i < getNumItems(); ++i)
    kept[std::size_t(i)] = m_pAirframe->isItemExists(i);
  m_Gear.keepItems(*m_pData, kept);
}

// Corrects the loads of the whole aircraft for the wing that is gone. A fragment loses its full
// lift and gets no moment from it here. Below the least airspeed nothing is changed, as the flow
// direction means little there.
void CAeroplane::applyLostLift(const SAeroLoads& aero, const CVector3D& air_ocs, CVector3D& force,
                               CVector3D& moment) const
{
  const double lost = m_bFragment ? 1.0 : m_pAirframe->getLostLiftShare();
  if (lost <= 0.0 || air_ocs.length() < CAerodynamics::MIN_AIRSPEED)
    return;
  // Lift stands across the airflow in the plane of symmetry.
  const double alpha = std::atan2(-air_ocs.y, air_ocs.x);
  // At right angles to the flow (cos α, −sin α, 0): the products cancel. At zero angle of attack
  // it points straight up along y.
  const CVector3D direction(std::sin(alpha), std::cos(alpha), 0.0);
  const double lift = aero.m_dLiftCoefficient * aero.m_dDynamicPressure * m_pData->m_dWingArea;
  force -= direction * (lift * lost);
  if (!m_bFragment)
    moment -= m_pAirframe->getLostLiftArm().cross(direction) * lift;
}

RESULT CAeroplane::disconnectPart(int n, SDebris& debris)
{
  // The airframe does the break-up and fills the debris; mass, inertia and gear follow only when
  // it succeeds, so a refused call leaves the flight side as it was.
  const RESULT result = m_pAirframe->disconnectPart(n, debris, m_pData);
  if (result == RESULT_OK)
    applyAirframeLosses();
  return result;
}

// Turns a freshly made aeroplane into a piece of wreckage. Debris without a current item means an
// ordinary aircraft and changes nothing. The debris must have this type's item count, because its
// items are looked up by index in this type's data.
RESULT CAeroplane::init(const SDebris& debris)
{
  if (!debris.getCurrentItem())
    return RESULT_OK;
  if (debris.m_iNumItems != getNumItems())
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CAeroplane::init",
                                    "The debris is of another type!\n\nAirplane model name: \"%s\"",
                                    m_pData->m_sModelName.c_str());
  m_bFragment = true;
  m_pAirframe->keepOnly(debris);
  // Starts from the least inertia and adds each kept item as a point mass about the fragment's own
  // centre of mass, so a single item lying exactly there still has some resistance to turning.
  CVector3D inertia(LEAST_FRAGMENT_INERTIA, LEAST_FRAGMENT_INERTIA, LEAST_FRAGMENT_INERTIA);
  for (int i = 0; i < getNumItems(); ++i)
    if (debris.contains(i))
      CAirframe::addPointMassInertia(inertia, m_pData->m_Items[std::size_t(i)].m_dMassShare * m_pData->m_dMass,
                                     CVector3D(m_pData->m_Items[std::size_t(i)].m_Position) - debris.m_CenterOfMass_acs);
  const double mass = std::max(debris.m_dMass, LEAST_FRAGMENT_MASS);
  m_Body.setMass(mass);
  m_Body.setInertia(inertia);
  m_Gear.setMass(mass);
  std::vector<bool> kept(static_cast<std::size_t>(getNumItems()), false);
  for (int i = 0; i < getNumItems(); ++i)
    kept[std::size_t(i)] = debris.contains(i);
  m_Gear.initFragment(*m_pData, kept, debris.m_CenterOfMass_acs);
  // Engines are numbered from 1 while the data array starts at 0. Those on items outside the
  // fragment are set to no life left.
  for (int e = 1; e <= getEnginesCount(); ++e)
    if (!debris.contains(m_pData->m_Engines[std::size_t(e - 1)].m_iItem))
      getPointerToEngine(e)->getDamageModel().setLife(0.0);
  m_Body.setPosition(debris.m_Position);
  m_Body.getOrientation().setQuaternion(debris.m_Quaternion);
  m_Body.setSpeedX_bcs(debris.m_Velocity.x), m_Body.setSpeedY_bcs(debris.m_Velocity.y);
  m_Body.setSpeedZ_bcs(debris.m_Velocity.z);
  // Has to follow the quaternion, as the world speed is turned into the fragment's axes with it.
  m_Body.calcSpeed_ocsBySpeed_bcs();
  m_Body.setRotationSpeed_ocs(debris.m_RotationSpeed_ocs);
  m_dInFlightTimer = LONG_AGO;
  m_dInContactTimer = -LONG_AGO;
  readAir();
  return RESULT_OK;
}

// Makes the pipeline on the first call and returns the same one afterwards. The aeroplane owns it,
// so the returned pointer is good only until closeFuelSystem. Since it is given the airframe
// pointer, initDamage has to come first.
CPipelineSystem* CAeroplane::createFuelSystem()
{
  if (!m_pPipeline)
  {
    m_pPipeline = std::make_unique<CPipelineSystem>(m_pAirframe.get(), getEnginesCount());
    m_PowerPlant.setPipeline(m_pPipeline.get());
  }
  return m_pPipeline.get();
}

void CAeroplane::closeFuelSystem()
{
  // The power plant lets go of the pipeline before it is destroyed; the other order would leave it
  // holding a dangling pointer for a moment.
  m_PowerPlant.setPipeline(nullptr);
  m_pPipeline.reset();
}

RESULT CAeroplane::getLeafTrashPositionAndVelocity(int id, double position[3], double velocity[3]) const
{
  if (!position || !velocity)
    return CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, "TVK::CAeroplane::getLeafTrashPositionAndVelocity",
                                    "NULL pointer(s) has found among the arguments of the function!");
  // Both 0 and MAX_ID are valid ids. On a refused call the two output arrays are not written.
  if (id < 0 || id > CDrawArguments::MAX_ID)
    return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CAeroplane::getLeafTrashPositionAndVelocity",
                                    "The draw argument is out of range: [0...%i]!\nid = %i", CDrawArguments::MAX_ID, id);
  // The stand-in has no panel geometry: a leaf leaves from the centre of mass with the aircraft.
  m_Body.getPosition().toArray(position);
  m_Body.getSpeed_bcs().toArray(velocity);
  return RESULT_OK;
}
} // namespace TVK
