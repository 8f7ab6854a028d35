/*
 * Flies an aircraft twice under scripted hits and records its state after every step. flyDamage
 * seeds the randomizer, clears the result and runs the wing case, then the engine case, each on a
 * newly placed plane. In both, hits start after a second of quiet flight and stop once the wing
 * has left or the engine burns, while the simulation goes on to show what follows. The rows
 * collected on the way can be written out with writeDamageCsv.
 */
#include "bench/jsbsim/DamageRun.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Randomizer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

namespace jsbsim
{
namespace
{
constexpr double TICK = 0.02;
// Five ticks, so ten hits a second.
constexpr double HIT_PERIOD = 0.1;
// A 12.7 mm round's damage through the wing's skin, and the time the fire is watched.
constexpr double ROUND_DAMAGE = 100.0;
constexpr double WATCH_TIME = 60.0;
constexpr int WING_ROOT = 2;
constexpr int ENGINE_ITEM = 0;
constexpr int ENGINE_PART = 16;

// Null means either an unknown type or a failed placement; both runs report the two alike.
std::unique_ptr<TVK::CAeroplane> place(const std::string& type)
{
  std::unique_ptr<TVK::CAeroplane> plane(TVK::CAeroplane::createAeroplane(TVK::CAeroplane::getPlaneType(type.c_str())));
  const double position[3] = {0.0, 2000.0, 0.0}, angles[3] = {}, speed[3] = {120.0, 0.0, 0.0}, rotation[3] = {};
  if (plane && plane->setInTheFlight(position, angles, speed, rotation, true) != TVK::RESULT_OK)
    plane.reset();
  return plane;
}

void hit(TVK::CAeroplane& plane, int item, int part)
{
  TVK::SUnitPart unit;
  unit.m_iItem = item, unit.m_iPart = part;
  TVK::SDirectHitToArmored round;
  round.m_dCalibre = 12.7;
  round.m_dDamage = round.m_dArmoredDamage = ROUND_DAMAGE;
  round.m_bArmored = true;
  plane.directHit(unit, round);
}

// One sample of the plane after a step. An item that has left the aircraft counts as life 0, and a
// missing engine as stopped at 0 rpm.
SDamageRow row(const TVK::CAeroplane& plane, double time, int item)
{
  const TVK::CDynamicBody& body = plane.getDynamicBody();
  const TVK::CEngine* engine = plane.getPointerToEngine(1);
  SDamageRow r;
  r.m_dTime = time;
  r.m_dItemLife = plane.getExistsItems()[item] ? plane.getPointersToItems()[item]->getLife() : 0.0;
  r.m_dLife = plane.getLife();
  r.m_dFire = plane.getDamageModel().getFire();
  r.m_dRollRate = body.getRotationSpeed_ocs().x / TVK::g_DegToRad;
  r.m_dAltitude = body.getPosition().y;
  r.m_dClimb = body.getVerticalSpeed();
  r.m_iRunning = engine && engine->getState() ? 1 : 0;
  r.m_dRPM = engine ? engine->getRPM() : 0.0;
  r.m_dWingFire = plane.getPointersToItems()[WING_ROOT]->getFire();
  return r;
}

bool flyWing(const std::string& type, SDamageResult& out, std::string& error)
{
  auto plane = place(type);
  if (!plane)
    return error = "cannot place " + type + " for the wing run", false;
  plane->setDamageable(0.0);
  // lastHit starts one period back so that the first hit is not held up, and the negative leftAt
  // means the wing is still on.
  double time = 0.0, lastHit = -HIT_PERIOD, leftAt = -1.0;
  while (time < 6.0)
  {
    // The margin absorbs rounding: five summed ticks can fall just short of 0.1 s, which would
    // delay the hit by a tick.
    if (time >= 1.0 && leftAt < 0.0 && time - lastHit >= HIT_PERIOD - 1e-9)
    {
      hit(*plane, WING_ROOT, 0);
      ++out.m_iWingHits;
      lastHit = time;
      // Asked right after the hit, before the next step; 0 means that nothing is to come off.
      if (const int n = plane->getPartNumberForDisconnect())
      {
        TVK::SDebris debris;
        out.m_iDisconnected = n;
        // Must be read before the part is taken off, as it is the value the later climb is
        // compared with.
        out.m_dClimbBefore = plane->getDynamicBody().getVerticalSpeed();
        plane->disconnectPart(n, debris);
        leftAt = time;
      }
    }
    if (plane->simulate(TICK) != TVK::RESULT_OK)
      return error = "the wing run's step failed", false;
    time += TICK;
    out.m_WingRows.push_back(row(*plane, time, WING_ROOT));
    // For one second after the loss the least roll rate is kept, starting from the result's 0, so
    // a roll in the positive direction alone leaves 0. The climb is overwritten at each step and
    // ends as the value one second after.
    if (leftAt >= 0.0 && time - leftAt <= 1.0 + 1e-9)
    {
      out.m_dRollRateAfter = std::min(out.m_dRollRateAfter, out.m_WingRows.back().m_dRollRate);
      out.m_dClimbAfter = plane->getDynamicBody().getVerticalSpeed();
    }
  }
  return true;
}

bool flyEngine(const std::string& type, SDamageResult& out, std::string& error)
{
  auto plane = place(type);
  if (!plane)
    return error = "cannot place " + type + " for the engine run", false;
  double time = 0.0, lastHit = -HIT_PERIOD, burning = -1.0;
  while (time < WATCH_TIME)
  {
    if (burning < 0.0 && time >= 1.0 && time - lastHit >= HIT_PERIOD - 1e-9)
    {
      hit(*plane, ENGINE_ITEM, ENGINE_PART);
      ++out.m_iEngineHits;
      lastHit = time;
      // The fire is looked for straight after the hit, so its start is the time of the hit itself.
      if (plane->getPointerToBaseItem()->getFire() > 0.0)
        burning = time;
    }
    if (plane->simulate(TICK) != TVK::RESULT_OK)
      return error = "the engine run's step failed", false;
    time += TICK;
    out.m_EngineRows.push_back(row(*plane, time, ENGINE_ITEM));
    // The negative start value lets only the first stop be recorded; a later restart does not
    // change it.
    if (burning >= 0.0 && out.m_dStoppedAfter < 0.0 && !plane->getPointerToEngine(1)->getState())
      out.m_dStoppedAfter = time - burning;
    // Stays true once the wing has burnt, even if that fire goes out again.
    out.m_bSpread = out.m_bSpread || plane->getPointersToItems()[WING_ROOT]->getFire() > 0.0;
  }
  // Judged at the end of the watch: a fire still burning then does not count as burnt out.
  out.m_bBurntOut = burning >= 0.0 && plane->getPointerToBaseItem()->getFire() <= 0.0;
  if (burning < 0.0)
    return error = "no hit set the engine on fire", false;
  return true;
}
} // namespace

bool flyDamage(const std::string& type, unsigned seed, SDamageResult& out, std::string& error)
{
  // Seeded once for both runs, so the engine run carries on the random sequence where the wing run
  // left it. Changing the wing run can therefore change the engine run too.
  TVK::CRandomizer::instance()->seed(seed);
  // The runs add to counters and append rows, so a reused result has to be emptied first.
  out = SDamageResult{};
  return flyWing(type, out, error) && flyEngine(type, out, error);
}

bool writeDamageCsv(const std::string& path, const std::vector<SDamageRow>& rows)
{
  std::ofstream file(path);
  file << "time,item_life,life,fire,roll_rate_deg_s,altitude,climb,engine_running,rpm,wing_fire\n";
  for (const SDamageRow& r : rows)
    file << r.m_dTime << ',' << r.m_dItemLife << ',' << r.m_dLife << ',' << r.m_dFire << ',' << r.m_dRollRate << ','
         << r.m_dAltitude << ',' << r.m_dClimb << ',' << r.m_iRunning << ',' << r.m_dRPM << ',' << r.m_dWingFire << '\n';
  // The stream remembers a failure, so a file that could not be opened also gives false here.
  return bool(file);
}
} // namespace jsbsim
