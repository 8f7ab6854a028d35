// Impulses on the aircraft's items gathered during a world step, handed to the flight model as
// forces and moments at the start of its next step.
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Item.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr double MIN_IMPULSE = 0.001;
constexpr const char* NO_INFO = "The pointer to the Part Collisions Info is NULL!";
constexpr const char* OUT_OF_RANGE = "Input iItemIdx is out of range: [0...%i]!\niItemIdx = %i";

double magnitude(const double v[3])
{
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Adds m · v to the sum; false (nothing added) below the least magnitude or for a NaN.
bool accumulate(const double v[3], double sum[3], double& magnitudeSum)
{
  const double m = magnitude(v);
  if (!(m >= MIN_IMPULSE))
    return false;
  // The weight makes strong impulses dominate: 3 and 1 along one axis add 9 and 1 to the sum and 3
  // and 1 to the magnitudes, which later gives 10 / 4 = 2.5.
  magnitudeSum += m;
  for (int i = 0; i < 3; ++i)
    sum[i] += m * v[i];
  return true;
}

// The record's share of the gathered sum in the item's axes over the step, or zero.
TVK::CVector3D share(double sum[3], bool pending, double magnitudeSum, const TVK::CItem& item, double step, bool& given)
{
  if (!pending)
    return {};
  if (!(magnitudeSum > 0.0))
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__,
                                  "SimulationSystem::CPlane::setExternalForcesAndMoments", "ASSERTE!");
    return {};
  }
  // The divisor covers all items of the aircraft, not just this one. If one item took an impulse
  // of 3 and another one of 1, they get 9 / 4 = 2.25 and 1 / 4 = 0.25, which together make the
  // weighted mean of 2.5.
  for (int i = 0; i < 3; ++i)
    sum[i] /= magnitudeSum;
  given = true;
  // An impulse divided by the step is a force: 2.25 over a step of 0.02 gives 112.5. The same
  // holds for an angular impulse and a moment.
  return item.calcVector3D_icsByVector3D_wcs(TVK::CVector3D(sum)) * (1.0 / step);
}
} // namespace

// Supplies the aircraft's own records and its two running sums to the overload that does the work.
TVK::RESULT CPlane::addExternalForce(int item, const double point[3], const double impulse[3])
{
  return addExternalForce(m_PartCollisions.data(), m_pAeroplane, item, point, impulse, m_dForceMagnitudeSum,
                          m_dMomentMagnitudeSum);
}

// Splits an impulse at a world point into a push on the item and a turn about the item's origin.
// Both are only gathered here; setExternalForcesAndMoments passes them on. The infos array must
// hold MAX_ITEMS records.
TVK::RESULT CPlane::addExternalForce(SPartCollisionsInfo* infos, const TVK::CAeroplane* aeroplane, int item,
                                     const double point[3], const double impulse[3], double& forceSum,
                                     double& momentSum)
{
  constexpr const char* METHOD = "SimulationSystem::CPlane::addExternalForce";
  if (!infos)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD, NO_INFO);
  if (!aeroplane)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                         "The pointer to the Aeroplane is NULL!");
  const int count = aeroplane->getNumItems();
  // Past the records the aircraft keeps, too, whatever the flight model counts.
  if (item < 0 || item >= count || item >= SPartCollisionsInfo::MAX_ITEMS)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, METHOD, OUT_OF_RANGE, count - 1, item);
  const double m = magnitude(impulse);
  // Written as a negated test so that a NaN impulse is dropped as well.
  if (!(m >= MIN_IMPULSE))
    return TVK::RESULT_NOTHING_TO_DO;
  SPartCollisionsInfo& info = infos[item];
  info.m_bForcePending = 1;
  TVK::CItem* const* items = aeroplane->getPointersToItems();
  if (!items || !items[item])
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                         "The pointer to the Item is NULL!");
  // The zero vector is the item's own origin, here brought into world axes as the centre of the
  // turn.
  const TVK::CVector3D at = items[item]->calcPosition_wcsByPosition_ics(TVK::CVector3D());
  const double d[3] = {point[0] - at.x, point[1] - at.y, point[2] - at.z};
  // The cross product of arm and impulse: an arm of (0, 0, 2) with an impulse of (0, 3, 0) gives
  // (−6, 0, 0).
  const double moment[3] = {d[1] * impulse[2] - d[2] * impulse[1], d[2] * impulse[0] - d[0] * impulse[2],
                            d[0] * impulse[1] - d[1] * impulse[0]};
  // The answer is not needed: an impulse straight through the origin has no moment, and its force
  // must still be gathered.
  addExternalMoment(infos, item, moment, momentSum);
  accumulate(impulse, info.m_ForceSum, forceSum);
  return TVK::RESULT_OK;
}

TVK::RESULT CPlane::addExternalMoment(SPartCollisionsInfo* infos, int item, const double impulse[3], double& momentSum)
{
  constexpr const char* METHOD = "SimulationSystem::CPlane::addExternalMoment";
  if (!infos)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD, NO_INFO);
  // As unsigned, a negative index turns into a huge number, so one comparison refuses both ends of
  // the range.
  if (unsigned(item) >= unsigned(SPartCollisionsInfo::MAX_ITEMS))
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, METHOD, OUT_OF_RANGE,
                                         SPartCollisionsInfo::MAX_ITEMS - 1, item);
  SPartCollisionsInfo& info = infos[item];
  if (!accumulate(impulse, info.m_MomentSum, momentSum))
    return TVK::RESULT_NOTHING_TO_DO;
  info.m_bMomentPending = 1;
  return TVK::RESULT_OK;
}

// Run once the step's impulses are gathered; it empties the records and sums for the next step.
void CPlane::setExternalForcesAndMoments()
{
  const unsigned count = m_ppItems ? std::min(m_nItems, unsigned(SPartCollisionsInfo::MAX_ITEMS)) : 0u;
  for (unsigned i = 0; i < count; ++i)
  {
    TVK::CItem* item = m_ppItems[i];
    if (!item)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__,
                                    "SimulationSystem::CPlane::setExternalForcesAndMoments", "ASSERTE!");
      continue;
    }
    SPartCollisionsInfo& info = m_PartCollisions[i];
    bool given = false;
    // Called with zero too when nothing was gathered, so an item is given a fresh value at each
    // call.
    item->setExternalForce_ocs(share(info.m_ForceSum, info.m_bForcePending, m_dForceMagnitudeSum, *item, m_dSubStep, given));
    item->setExternalMoment_ocs(
      share(info.m_MomentSum, info.m_bMomentPending, m_dMomentMagnitudeSum, *item, m_dSubStep, given));
    // An anchor lasts only while its item keeps receiving a force or a moment; a step without
    // either lets it go.
    if (!given)
      info.resetAnchor();
    // The anchor is saved around the reset, since it must live on into the next step while the
    // sums and flags start again.
    const SContactAnchor anchor = info.m_Anchor;
    info = SPartCollisionsInfo();
    info.m_Anchor = anchor;
  }
  // Cleared only after the loop, because each item's share is divided by these sums.
  m_dForceMagnitudeSum = 0.0;
  m_dMomentMagnitudeSum = 0.0;
}
} // namespace SimulationSystem
