/*
 * Checks how collision impulses become external forces and moments on the items of the flight
 * model. addExternalForce() collects impulses in one record per item, together with sums over the
 * whole aircraft, and setExternalForcesAndMoments() later turns them into forces over one step and
 * clears the records. The static versions do the same collecting on records and sums given by the
 * caller, so they are tested without touching the aircraft's own.
 */
#include "interfaces/flightmodel/Item.h"
#include "tests/aircraft/object/PlaneWorld.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using namespace SimulationSystem;
using Reports = std::vector<std::pair<int, std::string>>;

class PlaneForcesTest : public PlaneTest::PlaneWorldTest
{
protected:
  // The fighter flying with its flight model after one aircraft step, which stored the step length.
  CPlane* flying()
  {
    CPlane* made = plane(fighter());
    EXPECT_TRUE(made && made->initTVK());
    // The angles are not zero, so the axes of the items differ from those of the world. In level
    // flight a forgotten conversion could pass unseen.
    const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {0.0, 0.3, 0.1}, speed[3] = {100.0, 0.0, 0.0},
                 rotation[3] = {};
    EXPECT_EQ(made->getAeroplane()->setInTheFlight(position, angles, speed, rotation, true), TVK::RESULT_OK);
    made->TVKObjectSimulate(0.02);
    takeReports();
    return made;
  }

  // The index is not checked; the fighter has items 0 to 27.
  static TVK::CItem& item(CPlane& made, int index) { return *made.getAeroplane()->getPointersToItems()[index]; }

  static void expectNear(const TVK::CVector3D& got, const TVK::CVector3D& want)
  {
    // The tolerance grows with the value: 1e-9 near zero, about 2e-6 for a force of 2000. Dividing
    // by a short step makes large numbers, for which a fixed limit would be too strict.
    EXPECT_NEAR(got.x, want.x, 1e-9 * (1.0 + std::abs(want.x)));
    EXPECT_NEAR(got.y, want.y, 1e-9 * (1.0 + std::abs(want.y)));
    EXPECT_NEAR(got.z, want.z, 1e-9 * (1.0 + std::abs(want.z)));
  }
};

TEST_F(PlaneForcesTest, OneImpulseArrivesOverTheStepInTheItemsAxes)
{
  CPlane* made = flying();
  ASSERT_NE(made, nullptr);
  const double step = made->getSubStep();
  ASSERT_GT(step, 0.0);
  // The zero vector in the item's own axes is its origin, here turned into a world position.
  const TVK::CVector3D at = item(*made, 3).calcPosition_wcsByPosition_ics(TVK::CVector3D());
  // The point lies 1 m along x from that origin, which gives the impulse a lever arm and so a
  // moment.
  const double point[3] = {at.x + 1.0, at.y, at.z}, impulse[3] = {0.0, 40.0, 30.0};
  EXPECT_EQ(made->addExternalForce(3, point, impulse), TVK::RESULT_OK);
  EXPECT_EQ(made->getPartCollisionsInfo(3).m_bForcePending, 1);
  EXPECT_EQ(made->getPartCollisionsInfo(3).m_bMomentPending, 1);
  made->setExternalForcesAndMoments();
  const TVK::CVector3D j(impulse);
  // The force is the impulse divided by the step: acting for one step, it gives back the same
  // impulse.
  expectNear(item(*made, 3).getExternalForce_ocs(), item(*made, 3).calcVector3D_icsByVector3D_wcs(j) * (1.0 / step));
  // d × J with d = (1, 0, 0).
  const TVK::CVector3D l(0.0, -30.0, 40.0);
  expectNear(item(*made, 3).getExternalMoment_ocs(), item(*made, 3).calcVector3D_icsByVector3D_wcs(l) * (1.0 / step));
  // The neighbours and both ends of the item list: an index off by one would show here.
  for (int i : {0, 2, 4, 27})
  {
    expectNear(item(*made, i).getExternalForce_ocs(), TVK::CVector3D());
    expectNear(item(*made, i).getExternalMoment_ocs(), TVK::CVector3D());
  }
  const SPartCollisionsInfo& info = made->getPartCollisionsInfo(3);
  EXPECT_EQ(info.m_bForcePending, 0);
  EXPECT_EQ(info.m_bMomentPending, 0);
  // The sums are cleared along with the flags; otherwise the next impulse would be added to one
  // already delivered.
  EXPECT_EQ(info.m_ForceSum[1], 0.0);
  EXPECT_EQ(info.m_MomentSum[2], 0.0);
  EXPECT_TRUE(takeReports().empty());

  // Nothing arrived in the next apply step: zero forces.
  made->setExternalForcesAndMoments();
  expectNear(item(*made, 3).getExternalForce_ocs(), TVK::CVector3D());
}

TEST_F(PlaneForcesTest, SeveralImpulsesShareByMagnitude)
{
  CPlane* made = flying();
  ASSERT_NE(made, nullptr);
  const double step = made->getSubStep();
  const TVK::CVector3D at3 = item(*made, 3).calcPosition_wcsByPosition_ics(TVK::CVector3D());
  const TVK::CVector3D at5 = item(*made, 5).calcPosition_wcsByPosition_ics(TVK::CVector3D());
  const double p3[3] = {at3.x, at3.y, at3.z}, p5[3] = {at5.x, at5.y, at5.z};
  // The second impulse is three times the first in each component, so the shares come out as
  // simple fractions.
  const double j[3] = {2.0, -1.0, 0.5}, j3[3] = {6.0, -3.0, 1.5};
  EXPECT_EQ(made->addExternalForce(3, p3, j), TVK::RESULT_OK);
  EXPECT_EQ(made->addExternalForce(5, p5, j3), TVK::RESULT_OK);
  // At the item's own position no moment arises.
  EXPECT_EQ(made->getPartCollisionsInfo(3).m_bMomentPending, 0);
  made->setExternalForcesAndMoments();
  const TVK::CVector3D jv(j);
  // Each impulse is weighted by its own magnitude and divided by the sum of all magnitudes. With m
  // the length of j, item 3 gets j × m / 4m = j / 4 and item 5 gets 3j × 3m / 4m = 9j / 4.
  expectNear(item(*made, 3).getExternalForce_ocs(), item(*made, 3).calcVector3D_icsByVector3D_wcs(jv) * (1.0 / (4.0 * step)));
  expectNear(item(*made, 5).getExternalForce_ocs(), item(*made, 5).calcVector3D_icsByVector3D_wcs(jv) * (9.0 / (4.0 * step)));
  expectNear(item(*made, 3).getExternalMoment_ocs(), TVK::CVector3D());

  // Two equal impulses on one item arrive once, not twice.
  EXPECT_EQ(made->addExternalForce(3, p3, j), TVK::RESULT_OK);
  EXPECT_EQ(made->addExternalForce(3, p3, j), TVK::RESULT_OK);
  made->setExternalForcesAndMoments();
  // The same rule on one item: (j × m + j × m) / 2m = j, so contacts that repeat one impulse do
  // not add up.
  expectNear(item(*made, 3).getExternalForce_ocs(), item(*made, 3).calcVector3D_icsByVector3D_wcs(jv) * (1.0 / step));
  EXPECT_TRUE(takeReports().empty());
}

TEST_F(PlaneForcesTest, WorkersRefuseWhatTheyCannotKeep)
{
  CPlane* made = flying();
  ASSERT_NE(made, nullptr);
  std::array<SPartCollisionsInfo, SPartCollisionsInfo::MAX_ITEMS> infos{};
  // The sums start at values other than zero, so a refused call that reset them would be noticed
  // as well as one that added to them.
  double forceSum = 0.5, momentSum = 0.25;
  const double point[3] = {1.0, 2.0, 3.0}, tiny[3] = {0.0009, 0.0, 0.0}, nan[3] = {std::nan(""), 0.0, 0.0};
  const double unit[3] = {0.0, 0.0, 1.0};
  const TVK::CAeroplane* aeroplane = made->getAeroplane();
  // An impulse of length 0.0009 is too small to keep and a NaN cannot be used; both return 5,
  // leave records and sums alone and write no report.
  EXPECT_EQ(CPlane::addExternalForce(infos.data(), aeroplane, 3, point, tiny, forceSum, momentSum), 5);
  EXPECT_EQ(CPlane::addExternalForce(infos.data(), aeroplane, 3, point, nan, forceSum, momentSum), 5);
  EXPECT_EQ(CPlane::addExternalMoment(infos.data(), 3, tiny, momentSum), 5);
  EXPECT_EQ(infos[3].m_bForcePending, 0);
  EXPECT_EQ(infos[3].m_bMomentPending, 0);
  EXPECT_EQ(forceSum, 0.5);
  EXPECT_EQ(momentSum, 0.25);
  EXPECT_TRUE(takeReports().empty());

  struct SCase
  {
    TVK::RESULT m_iResult;
    std::string m_sText;
  };
  // The calls run while the array is being filled, and a braced list is evaluated from left to
  // right, so report i belongs to case i. The two index limits differ: the moment is checked
  // against the 200 records, the force against the 28 items of this aeroplane.
  const std::pair<TVK::RESULT, SCase> cases[] = {
    {CPlane::addExternalMoment(infos.data(), 200, unit, momentSum),
     {21, "Input iItemIdx is out of range: [0...199]!\niItemIdx = 200"}},
    {CPlane::addExternalMoment(infos.data(), -1, unit, momentSum),
     {21, "Input iItemIdx is out of range: [0...199]!\niItemIdx = -1"}},
    {CPlane::addExternalMoment(nullptr, 3, unit, momentSum), {16, "The pointer to the Part Collisions Info is NULL!"}},
    {CPlane::addExternalForce(infos.data(), aeroplane, 28, point, unit, forceSum, momentSum),
     {21, "Input iItemIdx is out of range: [0...27]!\niItemIdx = 28"}},
    {CPlane::addExternalForce(infos.data(), aeroplane, -1, point, unit, forceSum, momentSum),
     {21, "Input iItemIdx is out of range: [0...27]!\niItemIdx = -1"}},
    {CPlane::addExternalForce(infos.data(), nullptr, 3, point, unit, forceSum, momentSum),
     {16, "The pointer to the Aeroplane is NULL!"}},
    {CPlane::addExternalForce(nullptr, aeroplane, 3, point, unit, forceSum, momentSum),
     {16, "The pointer to the Part Collisions Info is NULL!"}},
  };
  const Reports reports = takeReports();
  ASSERT_EQ(reports.size(), std::size(cases));
  for (std::size_t i = 0; i < reports.size(); ++i)
  {
    EXPECT_EQ(cases[i].first, cases[i].second.m_iResult) << i;
    EXPECT_EQ(reports[i], (std::pair<int, std::string>{cases[i].second.m_iResult, cases[i].second.m_sText})) << i;
  }
  EXPECT_EQ(forceSum, 0.5);

  // A fragment's own records and sums.
  EXPECT_EQ(CPlane::addExternalForce(infos.data(), aeroplane, 7, point, unit, forceSum, momentSum), 0);
  // The magnitude of the unit impulse is added to the caller's sum: 0.5 + 1 = 1.5.
  EXPECT_EQ(forceSum, 1.5);
  EXPECT_EQ(infos[7].m_ForceSum[2], 1.0);
  EXPECT_EQ(infos[7].m_bForcePending, 1);
  // The aircraft's own record for the same item stays untouched, since the static version writes
  // only to the records it is given.
  EXPECT_EQ(made->getPartCollisionsInfo(7).m_bForcePending, 0);
}

TEST(PartCollisionsInfo, ResetAnchorZeroesTheAnchorOnly)
{
  SPartCollisionsInfo info;
  info.m_ForceSum[0] = 2.0;
  // The address only serves as a pointer that is not null; the test compares it and does not read
  // through it.
  info.m_Anchor.m_pOtherPart = reinterpret_cast<const Collision::CConvexInstance*>(&info);
  info.m_Anchor.m_LocalPoint[1] = 3.0;
  info.m_Anchor.m_dSeparationLength = 0.05;
  info.resetAnchor();
  EXPECT_EQ(info.m_Anchor.m_pOtherPart, nullptr);
  EXPECT_EQ(info.m_Anchor.m_LocalPoint[1], 0.0);
  EXPECT_EQ(info.m_Anchor.m_dSeparationLength, 0.0);
  // Impulses already collected must survive a reset of the anchor.
  EXPECT_EQ(info.m_ForceSum[0], 2.0);
}
} // namespace
