/*
 * Puts an aircraft in level flight with its guns mounted and measures how they fire, burst by
 * burst. fireBursts reads the gun type named by each row, joins belt, gun and carriage in a slot
 * and attaches it to the plane; burst then pulls one trigger at a time and tallies shots, cases
 * and the counter. The bursts share one simulated plane, so what one leaves behind, the throttle
 * included, carries over to the next. At the end the first gun gets a new belt and fires until it
 * jams or the time limit passes.
 */
#include "bench/jsbsim/Burst.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Gun.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace jsbsim
{
namespace
{
constexpr double BURST = 2.0;
constexpr double BURST_STEP = 0.02;
constexpr double LONG_BURST_LIMIT = 120.0;

// The carriage is handed a pointer to the gun and the gun a pointer to the belt, so a slot must
// stay at one address while they are in use.
struct SSlot
{
  TVK::CCarriage m_Carriage;
  TVK::CGun m_Gun;
  TVK::CAmmunitionBelt m_Belt;
  // Radians about the roll axis, set only for a synchronised gun.
  double m_dMuzzleAngle = 0.0;
};

// The gun type's keys the aircraft reads (temperatures in °C become kelvin).
bool readGunType(const std::string& path, TVK::SGunPerformance& out)
{
  CFGREADER config(path.c_str());
  if (!config.IsLoaded())
    return false;
  std::strncpy(out.m_sModelName, config.GetVarString("Name"), sizeof(out.m_sModelName) - 1);
  out.m_dCaliber = config.GetVarDouble("Gage", out.m_dCaliber);
  out.m_iShotRate = config.GetVarInt("ShotRate", out.m_iShotRate);
  out.m_dSnappingTime = config.GetVarDouble("SnappingTime", out.m_dSnappingTime);
  out.m_dMainManuallyCockingTime = config.GetVarDouble("MainManuallyCockingTime", out.m_dMainManuallyCockingTime);
  out.m_dReserveManuallyCockingTime = config.GetVarDouble("ReserveManuallyCockingTime", out.m_dReserveManuallyCockingTime);
  out.m_dAutoCockingTime = config.GetVarDouble("AutoCockingTime", out.m_dAutoCockingTime);
  out.m_dShotAnimationPeriod = config.GetVarDouble("ShotAnimationPeriod", out.m_dShotAnimationPeriod);
  out.m_dBarrelTemperatureIncreasePerShot = config.GetVarDouble("BarrelTemperatureIncreasePerShot", 0.0);
  out.m_dBarrelTemperatureDecreaseCoefficient = config.GetVarDouble("BarrelTemperatureDecreaseCoefficient", 0.0);
  // The reader fills floats, which are widened to double below. An entry it leaves alone stays 0,
  // which for a temperature then means 0 °C.
  float dispersion[4] = {}, speed[5] = {}, position[3] = {}, velocity[3] = {};
  config.GetVarFloatVector("BulletDispertionAngleData", dispersion, 4);
  config.GetVarFloatVector("BulletSpeedReducingData", speed, 5);
  config.GetVarFloatVector("CartridgeCasesEjectionPosition", position, 3);
  config.GetVarFloatVector("CartridgeCasesEjectionSpeed", velocity, 3);
  // Absolute zero is itself in °C, so subtracting it gives kelvin: 15 °C becomes 15 + 273.15 =
  // 288.15 K. The fourth entry passes unchanged.
  const double dispersionData[4] = {dispersion[0] * TVK::g_DegToRad, dispersion[1] * TVK::g_DegToRad,
                                    dispersion[2] - TVK::g_AbsoluteNullTemperature, dispersion[3]};
  const double speedData[5] = {speed[0], speed[1] - TVK::g_AbsoluteNullTemperature, speed[2], speed[3], speed[4]};
  std::copy_n(dispersionData, 4, out.m_BulletDispertionAngleData);
  std::copy_n(speedData, 5, out.m_BulletSpeedReducingData);
  std::copy_n(position, 3, out.m_CartridgeCasesEjectionPosition);
  std::copy_n(velocity, 3, out.m_CartridgeCasesEjectionSpeed);
  return true;
}

// Takes the old belt out first, because the same belt object is rebuilt in place. The cocking
// command comes last, and the caller runs a second of simulation before it pulls the trigger.
void load(SSlot& slot, int rounds)
{
  slot.m_Gun.unLoadAmmunitionBelt();
  slot.m_Belt.init(slot.m_Gun.getPerformance().m_dCaliber, rounds);
  for (int i = 0; i < rounds; ++i)
    slot.m_Belt.loadElement(i, TVK::CAmmunitionBelt::STATUS_ROUND, true, false);
  slot.m_Gun.loadAmmunitionBelt(&slot.m_Belt, 0);
  slot.m_Gun.setCockingTimeCommand(0.0);
}

// True when a blade stands within the blocked half angle of the muzzle. The remainder folds each
// difference into −π..π, so a blade at 359° and a muzzle at 1° are 2° apart and not 358°.
bool covered(const TVK::CAirscrew& screw, double muzzleAngle)
{
  const int blades = screw.getBladesCount();
  for (int k = 0; k < blades; ++k)
    if (std::abs(std::remainder(screw.getPhaseAngle() + k * TVK::g_Pi2 / blades - muzzleAngle, TVK::g_Pi2)) <
        TVK::CSynchronizer::BLOCKED_HALF_ANGLE)
      return true;
  return false;
}

// One burst of one gun: counts what left and how the counter fell.
SGunBurst burst(TVK::CAeroplane& plane, SSlot& slot, double seconds, const TVK::CAirscrew* screw)
{
  SGunBurst out;
  out.m_sType = slot.m_Gun.m_sModelName;
  out.m_dRate = slot.m_Gun.getRateOfFire();
  out.m_bSynchronised = screw != nullptr;
  const int before = plane.getPointerToInstruments()->m_iBullets;
  // A positive time pulls the trigger, the negative one after the loop releases it.
  slot.m_Gun.setTriggerMoveTimeCommand(0.001);
  // The small margin keeps rounding in the summed time from adding a step: 2 s at 0.02 s is 100
  // steps.
  for (double t = 0.0; t < seconds - 1e-9; t += BURST_STEP)
  {
    plane.simulate(BURST_STEP);
    const int fired = slot.m_Gun.getReleasedBullets();
    out.m_iFired += fired;
    out.m_iCases += slot.m_Gun.getReleasedCartridgeCases();
    if (screw && fired > 0 && covered(*screw, slot.m_dMuzzleAngle))
      out.m_iThroughBlade += fired;
  }
  slot.m_Gun.setTriggerMoveTimeCommand(-0.001);
  // One step with the trigger released, so that the next burst starts from rest; the counter is
  // read after it.
  plane.simulate(BURST_STEP);
  out.m_iCounterFall = before - plane.getPointerToInstruments()->m_iBullets;
  return out;
}
} // namespace

bool fireBursts(const std::string& type, const std::string& data, SBurstResult& out, std::string& error)
{
  std::unique_ptr<TVK::CAeroplane> plane(TVK::CAeroplane::createAeroplane(TVK::CAeroplane::getPlaneType(type.c_str())));
  // The comma stores the reason and then yields false as the result.
  if (!plane)
    return error = "no aircraft type " + type, false;
  const double position[3] = {0.0, 2000.0, 0.0}, angles[3] = {}, speed[3] = {70.0, 0.0, 0.0}, rotation[3] = {};
  if (plane->setInTheFlight(position, angles, speed, rotation, true) != TVK::RESULT_OK)
    return error = "cannot place " + type, false;
  // Held by pointer, so the slots keep their addresses while the vector grows.
  std::vector<std::unique_ptr<SSlot>> slots;
  for (const TVK::SGunData& row : plane->getData().m_Guns)
  {
    auto slot = std::make_unique<SSlot>();
    TVK::SGunPerformance performance;
    if (!readGunType(data + "/LuaScripts/WorldObjects/Guns/" + row.m_sType + ".txt", performance))
      return error = "no gun type " + row.m_sType, false;
    TVK::SCarriagePerformance mount;
    std::copy_n(row.m_Position, 3, mount.m_Position);
    slot->m_Carriage.init(mount, false);
    slot->m_Gun.init(performance, 0, false);
    slot->m_Carriage.attachGun(&slot->m_Gun);
    plane->attachCarriage(row.m_iItem, &slot->m_Carriage);
    // A gun on the engine's item shoots through the airscrew's disc.
    const TVK::CAirscrew* screw = plane->getEnginesCount() > 0 ? plane->getPointerToAirscrew(1) : nullptr;
    // Engines are numbered from 1 but stored from 0, so airscrew 1 belongs to m_Engines[0].
    if (screw && plane->getData().m_Engines[0].m_iItem == row.m_iItem)
    {
      slot->m_Gun.createSynchronizer();
      // The angle runs from the y axis (up) towards z (right): a gun straight above the shaft
      // gives 0, one at y = z = 0.5 gives 45°. The synchroniser and the blade check in burst get
      // the same value.
      slot->m_dMuzzleAngle = std::atan2(row.m_Position[2], row.m_Position[1]);
      slot->m_Gun.getPointerToSynchronizer()->setPointerToAirscrew(screw);
      slot->m_Gun.getPointerToSynchronizer()->setMuzzleAngle(slot->m_dMuzzleAngle);
    }
    load(*slot, row.m_iRounds);
    slots.push_back(std::move(slot));
  }
  for (int i = 0; i < 50; ++i)
    plane->simulate(BURST_STEP);
  for (const auto& slot : slots)
  {
    const bool synchronised = slot->m_Gun.getPointerToSynchronizer() != nullptr;
    const TVK::CAirscrew* screw = synchronised ? plane->getPointerToAirscrew(1) : nullptr;
    // The −1 stands for a single burst that leaves the throttle alone. A synchronised gun fires
    // three bursts from one belt, which is not refilled between them.
    for (const double throttle : synchronised ? std::vector<double>{0.3, 0.7, 1.0} : std::vector<double>{-1.0})
    {
      if (throttle >= 0.0)
      {
        plane->setControl(TVK::CONTROL_THROTTLE, throttle);
        // 150 steps give the engine 3 s to settle at the new throttle.
        for (int i = 0; i < 150; ++i)
          plane->simulate(BURST_STEP);
      }
      out.m_Bursts.push_back(burst(*plane, *slot, BURST, screw));
    }
  }
  // The long burst: the first gun on a belt long enough, held until it jams.
  SSlot& first = *slots.front();
  // 5000 rounds last the whole 120 s limit at up to 2500 rounds/min, so up to that rate the belt
  // does not end the burst first.
  load(first, 5000);
  for (int i = 0; i < 50; ++i)
    plane->simulate(BURST_STEP);
  out.m_dRateCold = first.m_Gun.getRateOfFire();
  first.m_Gun.setTriggerMoveTimeCommand(0.001);
  for (double t = 0.0; t < LONG_BURST_LIMIT && !first.m_Gun.isJammed(); t += BURST_STEP)
  {
    // Read before the step, so the value left at the end is the rate just before the jam.
    out.m_dRateHot = first.m_Gun.getRateOfFire();
    plane->simulate(BURST_STEP);
    // t is still the time before this step, hence the added step. Without a jam the result keeps
    // its −1 and the function still returns true.
    if (first.m_Gun.isJammed())
      out.m_dJamAfter = t + BURST_STEP;
  }
  return true;
}
} // namespace jsbsim
