// The options the mission, the spawn request and the server's difficulty switches apply to an
// aircraft after its flight model exists.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/Pilot.h"
#include "objects/Damage.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
// Byte 0 of this command carries the combined damageable value and byte 1 the combined vulnerable
// value, both sent by setDamageOption.
constexpr std::int32_t CMD_DAMAGE_OPTIONS = 2000;
// Byte 0 carries the payload variant and byte 1 the parallax distance.
constexpr std::int32_t CMD_PAYLOAD = 2043;
// The flight model stays undamageable and invulnerable until this update.
constexpr std::int32_t DAMAGE_OPTIONS_UPDATE = 150;
// setParallaxDistance divides by a literal 950.0, the width of this range (1000 − 50), so a change
// to either bound needs the same change there.
constexpr double PARALLAX_MIN = 50.0;
constexpr double PARALLAX_MAX = 1000.0;
constexpr double PARALLAX_DEFAULT = 150.0;
// The pilot byte each assistance option sets when true; negative: the pilot-flag setter of that
// number (−1 flag 0 .. −16 flag 15).
constexpr int ASSIST_PILOT_BYTES[CPlane::ASSIST_OPTIONS] = {2, 3, 5, 6, 7, 4, 8, 9, 10, 11};
} // namespace

// Slot 0 of each array holds the value from the options and slot 1 the one from the mission
// manager. They are kept apart so that either side can change its own without losing the other's.
std::int32_t CPlane::setOptionsDamageable(float value)
{
  return setDamageOption(m_dDamageable[0], value, false, "SimulationSystem::CPlane::setOptionsDamageable");
}

std::int32_t CPlane::setMissionManagerDamageable(float value)
{
  return setDamageOption(m_dDamageable[1], value, false, "SimulationSystem::CPlane::setMissionManagerDamageable");
}

std::int32_t CPlane::setOptionsVulnerable(float value)
{
  return setDamageOption(m_dVulnerable[0], value, true, "SimulationSystem::CPlane::setOptionsVulnerable");
}

std::int32_t CPlane::setMissionManagerVulnerable(float value)
{
  return setDamageOption(m_dVulnerable[1], value, true, "SimulationSystem::CPlane::setMissionManagerVulnerable");
}

// Slot must be element 0 or 1 of the array that the vulnerable flag selects, otherwise the minimum
// below is taken from values that did not change.
std::int32_t CPlane::setDamageOption(double& slot, float value, bool vulnerable, const char* method)
{
  // Written as a negated range test so that a NaN, which fails both comparisons, is refused too. A
  // refused value leaves the slot and the flight model as they were.
  if (!(value >= 0.0f && value <= 1.0f))
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, method, "ASSERTE!");
    return -2;
  }
  slot = value;
  double* values = vulnerable ? m_dVulnerable : m_dDamageable;
  // The stricter side wins: options 1.0 with mission 0.0 gives 0.0, and raising one side alone has
  // no effect while the other is lower.
  values[2] = std::min(values[0], values[1]);
  // Up to and including update 150 the new value is only stored in element 2 and the flight model
  // is left alone.
  if (m_pAeroplane && getUpdateCount() > DAMAGE_OPTIONS_UPDATE)
    vulnerable ? m_pAeroplane->setVulnerable(values[2]) : m_pAeroplane->setDamageable(values[2]);
  // Sent whether or not the flight model took the value, so the command also goes out early in the
  // aircraft's life.
  setCommandByte(CMD_DAMAGE_OPTIONS, vulnerable ? 1 : 0, float(values[2]), 2);
  // Only vulnerability reaches the child objects, and only as on or off: 0.3 gives mode 1, exactly
  // 0.0 gives mode 0.
  if (vulnerable)
    for (const auto& [child, link] : getChildren())
      if (CDamage* damage = child->getDamage())
        damage->setDamageMode(values[2] != 0.0 ? 1 : 0);
  return 0;
}

void CPlane::setEngineNegativeUse(bool on)
{
  // Stored before the flight model is checked, so the choice is kept even when there is no system
  // to pass it to yet.
  m_Options.m_bEngineNegativeUse = on;
  if (!m_pAeroplane)
  {
    reportNoAeroplane(__LINE__, "SimulationSystem::CPlane::setEngineNegativeUse");
    return;
  }
  // The pipeline, while the type has one, feeds the engines instead of the classic system.
  if (TVK::CPipelineSystem* pipeline = m_pAeroplane->getPointerToPipelineFuelSystem())
    pipeline->setOmnidirectional(on);
  else if (TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem())
    fuel->setNegativeUse(on);
  else
    TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, "SimulationSystem::CPlane::setEngineNegativeUse",
                                  "The pointer to the Fuel System is NULL!\n\nAirplane model name: \"%s\"",
                                  m_pAeroplane->getModelName().c_str());
}

void CPlane::setFuelCapacity(float fraction)
{
  static constexpr const char* METHOD = "SimulationSystem::CPlane::setFuelCapacity";
  if (!m_pAeroplane)
  {
    reportNoAeroplane(__LINE__, METHOD);
    return;
  }
  // Infinities are refused along with NaN, and the tanks keep their present quantity.
  if (!std::isfinite(fraction))
  {
    TVK::CDebugInfo::errorMessage(20, 1, 1, __LINE__, METHOD, "Fuel fraction is not a number!\n\nAirplane model name: \"%s\"",
                                  m_pAeroplane->getModelName().c_str());
    return;
  }
  if (TVK::CPipelineSystem* pipeline = m_pAeroplane->getPointerToPipelineFuelSystem())
  {
    const double capacity = pipeline->getCapacity();
    // The pipeline is filled by a difference, not to a level. With a capacity of 400, a fraction
    // of 0.5 and 300 in the tanks, the target is 200 and the call passes −100.
    pipeline->filling(TVK::CMathematics::limitValue(capacity * fraction, 0.0, capacity) - pipeline->getQuantity());
  }
  else if (TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem())
  {
    const double capacity = fuel->getFuelSystemCapacity();
    // The classic system takes the target quantity itself, limited to 0..capacity, so a fraction
    // of 1.5 means full tanks.
    fuel->setFuel(TVK::CMathematics::limitValue(capacity * fraction, 0.0, capacity), false);
  }
  else
  {
    TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, METHOD,
                                  "The pointer to the Fuel System is NULL!\n\nAirplane model name: \"%s\"",
                                  m_pAeroplane->getModelName().c_str());
    return;
  }
  m_pAeroplane->getPointerToCockpitInstruments()->fuelRefresh();
}

bool CPlane::setPayloadVariant(std::int32_t variant)
{
  // The unsigned cast covers both ends with one comparison, since −1 becomes 4294967295 and fails
  // it.
  if (std::uint32_t(variant) >= std::uint32_t(MAX_PAYLOADS))
  {
    TVK::CDebugInfo::errorMessage(21, 1, 1, __LINE__, "SimulationSystem::CPlane::setPayloadVariant",
                                  "Payload Variant is out of range: [0...%i]!\nPayloadVariant = %i and will be set to "
                                  "0!\n\nAirplane model name: \"%s\"",
                                  MAX_PAYLOADS - 1, variant, getModelName());
    variant = 0;
  }
  else if (m_Ammunition[variant].m_sName.empty())
    variant = 0;
  // The first selection counts as a change even of variant 0, or such an aircraft never fires.
  if (variant != m_iPayloadVariant || !m_bPayloadSet)
  {
    m_iPayloadVariant = variant;
    m_bPayloadSet = true;
    m_Options.m_bGunsParallaxDirty = true;
    // A network replica applies the variant but sends no command for it.
    if (!isNetworkReplica())
      setCommandByte(CMD_PAYLOAD, 0, TVK::CMathematics::limitValue(float(variant) / 128.0f, 1.0f), 2);
  }
  // The flag is set on both paths by now, so the result is true even when the requested variant
  // was replaced by 0.
  return m_bPayloadSet;
}

void CPlane::setParallaxDistance(double distance)
{
  // A NaN fails both comparisons, so it is reported like any other value out of range.
  const bool inRange = distance >= PARALLAX_MIN && distance <= PARALLAX_MAX;
  // A clamp would keep a NaN: it takes the configuration's default instead.
  const double limited = std::isnan(distance) ? PARALLAX_DEFAULT
                                              : TVK::CMathematics::limitValue(distance, PARALLAX_MIN, PARALLAX_MAX);
  if (!inRange)
    TVK::CDebugInfo::errorMessage(21, 1, 1,
                                  "Error inside CPlane::setParallaxDistance(distance):\n\ndistance is out of range: "
                                  "[%.0f...%.0f] meters!\nDistance = %f and wil be limited to %.0f!\n\nAirplane "
                                  "model name: \"%s\"",
                                  PARALLAX_MIN, PARALLAX_MAX, distance, limited, getModelName());
  m_fParallaxDistance = float(limited);
  m_Options.m_bGunsParallaxDirty = true;
  // The distance is sent as its share of the range: 50 gives 0.0, 525 gives 0.5 and 1000 gives
  // 1.0.
  if (!isNetworkReplica())
    setCommandByte(CMD_PAYLOAD, 1, TVK::CMathematics::limitValue(float((limited - PARALLAX_MIN) / 950.0), 1.0f), 2);
}

void CPlane::setUnlimAmmo(bool unlimited)
{
  // The guns are switched only on a real change. The switch call takes no argument, so the new
  // flag is stored ahead of it.
  if (unlimited == m_Options.m_bUnlimAmmo)
    return;
  m_Options.m_bUnlimAmmo = unlimited;
  gunsSwitchUnLimitedAmmo();
}

// The flag is inverted for the flight model, true giving 0. Without a flight model nothing is
// stored, so the request has to be made after it exists.
void CPlane::setPhysicsRealism(bool noMoment)
{
  if (m_pAeroplane)
    m_pAeroplane->setPhysicsRealism(noMoment ? 0 : 1);
}

void CPlane::setAssistOption(int option, bool value)
{
  if (option < 0 || option >= ASSIST_OPTIONS)
    return;
  // Both values are recorded, but only true is passed to the pilot; false leaves the pilot's
  // switch as it is. The numbers do not run in step: option 5 sets byte 4, while option 2 sets
  // byte 5.
  m_abAssistOptions[option] = value;
  if (value)
    setPilotSwitch(ASSIST_PILOT_BYTES[option], true);
}

// Does nothing without a pilot, though setAssistOption has by then recorded the option on the
// aircraft.
void CPlane::setPilotSwitch(int index, bool value)
{
  if (m_pPilot)
    m_pPilot->setSwitch(index, value);
}

void CPlane::setBombFuse(float fuse)
{
  // A NaN or an infinity is reported and the previous fuse value stays in force.
  if (!std::isfinite(fuse))
  {
    TVK::CDebugInfo::errorMessage(20, 1, 1, __LINE__, "SimulationSystem::CPlane::setBombFuse",
                                  "Bomb fuse is not a number!\n\nAirplane model name: \"%s\"", getModelName());
    return;
  }
  m_Options.m_fBombFuse = fuse;
}
} // namespace SimulationSystem
