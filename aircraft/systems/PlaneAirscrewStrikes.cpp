// An airscrew that strikes something: broken above its type group's threshold, else damaged with
// its engine; the airscrew a convex belongs to.
#include "aircraft/object/Plane.h"

#include "collision/Convex.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/Mathematics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace SimulationSystem
{
namespace
{
// Decides what a turning airscrew does to the part it hits and what the hit does to the airscrew
// and its engine. The two sides are separate calls: collisionByAirscrew runs on the aircraft that
// was hit and takes the striker's airscrew, while damageAirscrew runs on the striker. Convex names
// link contacts to airscrews, through numbers that start at 1, with 0 for a part that is no
// airscrew. Both calls do nothing once the aircraft's life is 0.
constexpr const char* DAMAGE_METHOD = "SimulationSystem::CPlane::damageAirscrew";
constexpr int LOW_THRESHOLD_TYPES[] = {4,  10, 19, 26, 28, 36, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50,
                                       51, 56, 63, 67, 69, 70, 72, 73, 74, 76, 77, 79, 80, 82, 83};
constexpr int AIRSCREW_ENGINES = 4;
constexpr int BLADES = 7;

constexpr const char* STRUCK_METHOD = "SimulationSystem::CPlane::collisionByAirscrew";
// Below 360 rpm the blades only brush the part.
constexpr double MIN_ARC = 360.0 / TVK::g_RotationSpeedToRPM;
// An arc of 50 degrees thus rams with 1.0.
constexpr double RAMMING_PER_DEGREE = 0.02;

// RESULT_NOTHING_TO_DO means the airscrew turned too slowly. The negated comparison also sends a
// NaN arc that way, so it does not reach airRamming.
TVK::RESULT ramByAirscrew(TVK::CItem& item, int sub, bool hasSub, const TVK::CAirscrew& airscrew)
{
  const double arc = airscrew.calcPropArc();
  if (!(arc >= MIN_ARC))
    return TVK::RESULT_NOTHING_TO_DO;
  return item.airRamming(sub, hasSub, arc * RAMMING_PER_DEGREE);
}

// Takes the line from its caller so that the report points at the check that failed.
TVK::RESULT noAirscrew(int line)
{
  return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, line, STRUCK_METHOD,
                                       "The pointer to the Airscrew is NULL!");
}
} // namespace

// Selects both the threshold formula and whether a survived strike also wears the airscrew itself.
bool CPlane::isLowAirscrewThresholdType(int type)
{
  return std::find(std::begin(LOW_THRESHOLD_TYPES), std::end(LOW_THRESHOLD_TYPES), type) != std::end(LOW_THRESHOLD_TYPES);
}

// "Eng%i_Spin0" (k − 1), "~eng0%i_scr%i" (k, k) or "Eng%i_Blade%i" (k − 1, blades 1..7) for k = 1..4,
// read in place: every contact asks for both its parts.
int CPlane::airscrewNumberOfConvex(const char* name)
{
  if (!name)
    return 0;
  // The digit here counts from 0, so "Eng2_Blade5" gives 3, and "Eng2_Blade8" gives 0. The
  // characters are tested left to right and a mismatch stops the chain, which keeps a short name
  // from being read past its end.
  if (std::strncmp(name, "Eng", 3) == 0 && name[3] >= '0' && name[3] < '0' + AIRSCREW_ENGINES && name[4] == '_')
  {
    const char* rest = name + 5;
    if (std::strcmp(rest, "Spin0") == 0 ||
        (std::strncmp(rest, "Blade", 5) == 0 && rest[5] >= '1' && rest[5] <= '0' + BLADES && rest[6] == '\0'))
      return name[3] - '0' + 1;
    return 0;
  }
  // This digit already counts from 1 and has to appear twice: "~eng02_scr2" gives 2, "~eng02_scr3"
  // gives 0.
  if (std::strncmp(name, "~eng0", 5) == 0 && name[5] >= '1' && name[5] <= '0' + AIRSCREW_ENGINES &&
      std::strncmp(name + 6, "_scr", 4) == 0 && name[10] == name[5] && name[11] == '\0')
    return name[5] - '0';
  return 0;
}

int CPlane::airscrewOfPart(const Collision::CConvex* part) const
{
  return part ? airscrewNumberOfConvex(part->getName().c_str()) : 0;
}

// The part belongs to this aircraft, the airscrew to whoever struck it. Callers compare the result
// with RESULT_OK to decide on sparks, so the refusals must stay distinct from it.
TVK::RESULT CPlane::collisionByAirscrew(const Collision::CConvex* part, const TVK::CAirscrew* airscrew)
{
  if (m_pAeroplane && m_pAeroplane->getLife() == 0.0)
    return TVK::RESULT_NOTHING_TO_DO;
  SPlanePartValue value;
  if (!part || !getPlanePart(part, value))
    return TVK::RESULT_FAULT_25;
  // The index comes from the part's record and is checked against the item count before it selects
  // an item.
  const int i = value.m_iItemIdx;
  if (i < 0 || unsigned(i) >= m_nItems)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, STRUCK_METHOD,
                                         "The Item Idx is out of range: [0...%i]!\nitem = %i\nAirplane model name: \"%s\"",
                                         int(m_nItems) - 1, i, getModelName());
  if (!m_ppItems || !m_ppItems[i])
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, STRUCK_METHOD,
                                         "The pointer to the Item is NULL!\nitem = %i\nAirplane model name: \"%s\"", i,
                                         getModelName());
  if (!airscrew)
    return noAirscrew(__LINE__);
  // A part index of 0 stands for the item as a whole, hence the flag.
  const int sub = value.m_iPartIdx;
  return ramByAirscrew(*m_ppItems[i], sub, sub != 0, *airscrew);
}

// The same strike for a caller that already holds the item; it makes no life check and has no
// model name to report, hence the −1 and the empty text.
TVK::RESULT CPlane::collisionByAirscrewItem(TVK::CItem* item, int sub, bool hasSub, const TVK::CAirscrew* airscrew)
{
  if (!item)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, STRUCK_METHOD,
                                         "The pointer to the Item is NULL!\nitem = %i\nAirplane model name: \"%s\"", -1, "");
  if (!airscrew)
    return noAirscrew(__LINE__);
  return ramByAirscrew(*item, sub, hasSub, *airscrew);
}

// Null for a number out of range, after a report; the stored pointer is handed out unchecked, so
// callers must test it.
TVK::CAirscrew* CPlane::getPointerToAirscrew(int n)
{
  if (n < 1 || n > m_nEngines || n > MAX_ENGINES)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "SimulationSystem::CPlane::getPointerToAirscrew",
                                  "The number of Airscrew is out of range: [1...%i]! numAirscrew = %i\nAirplane model name: \"%s\"",
                                  m_nEngines, n, getModelName());
    return nullptr;
  }
  return m_Engines[n - 1].m_pAirscrew;
}

TVK::RESULT CPlane::damageAirscrew(int n, double speed, double coefficient)
{
  if (m_pAeroplane && m_pAeroplane->getLife() == 0.0)
    return TVK::RESULT_NOTHING_TO_DO;
  if (n < 1 || n > m_nEngines || n > MAX_ENGINES)
    return TVK::CDebugInfo::errorMessage(
      TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, DAMAGE_METHOD,
      "Error inside CPlane::damageAirscrew(...):\n\nthe number of Airscrew is out of range: [1...%i]! numAirscrew = %i\nAirplane model name: \"%s\"",
      m_nEngines, n, getModelName());
  return damageAirscrewOfEngine(m_planeType, m_Engines[n - 1].m_pEngine, m_Engines[n - 1].m_pAirscrew, speed, coefficient);
}

TVK::RESULT CPlane::damageAirscrewOfEngine(int type, TVK::CEngine* engine, TVK::CAirscrew* airscrew, double speed,
                                           double coefficient)
{
  if (!engine)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, DAMAGE_METHOD,
                                         "Error inside CPlane::damageAirscrew(...):\n\nthe pointer to the Engine is NULL!");
  if (!airscrew)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, DAMAGE_METHOD,
                                         "Error inside CPlane::damageAirscrew(...):\n\nthe pointer to the Airscrew is NULL!");
  // Scales the impact speed by the surface that was hit: a coefficient of −0.5 halves it.
  const double f = TVK::CMathematics::limitValue(coefficient + 1.0, 1.0);
  const double r = std::abs(airscrew->getRPM());
  // Falls as the airscrew turns faster: 1 at rest, 0.5 at 1000 rpm, 0 at 2000. The absolute value
  // above makes the sense of rotation irrelevant.
  const double g = TVK::CMathematics::limitValue((2000.0 - r) * 0.0005, 1.0);
  const bool low = isLowAirscrewThresholdType(type);
  // A fast airscrew breaks more easily. At 1000 rpm the threshold is 5.5 for the low group and
  // 22.5 for the others; at 2000 rpm it is 4 and 15.
  const double threshold = low ? 3.0 * g + 4.0 : 15.0 * (g + 1.0);
  if (f * speed > threshold)
    airscrew->damageProp();
  else
  {
    // Wear grows with the rotation and not with the impact speed: 1000 rpm costs a low group
    // airscrew 0.04.
    if (low)
      airscrew->collisionDamage(r * 0.00004);
    // The engine suffers when the airscrew holds, in both groups: 1500 rpm gives 0.002. A broken
    // airscrew skips this.
    engine->getDamageModel().damage(std::abs(engine->getRPM(1)) * 0.0000013333333);
  }
  return TVK::RESULT_OK;
}
} // namespace SimulationSystem
