// The robot and mouse-control camera operators made through the object factory in a world of crew
// figures: their keys and "costate" blocks, the axis mapping, acquiring and dropping the local
// figure, the obstacle pull-in and its slow return, the cockpit and external modes, free look,
// the aim direction and the camera kept above the ground.
#include "cameras/BotAimingHead.h"
#include "cameras/MouseControlCameraOperator.h"
#include "cameras/RobotCameraOperator.h"
#include "collision/terrain/TerrainArray.h"
#include "tests/collision/Shapes.h"
#include "tests/crew/BotWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

using namespace BotTest;

namespace
{
// The operators report getFov and the core's target in radians, while the config files and the
// kept states use degrees, so an expectation written in degrees is multiplied by this before it
// meets a core value.
constexpr float DEGREE = std::numbers::pi_v<float> / 180.0f;

// The aircraft a pilot sits in: a seat of kind GOT_PLANE.
class CPlaneSeat : public CSeatBody
{
public:
  // The kind is fixed to GOT_PLANE here because the controller file that SetUp writes names that
  // kind in a controlledtype line; the two have to agree for the pilot's figure.
  CPlaneSeat(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CSeatBody(gid, typeId, world, GOT_PLANE) {}
};

// Shared set-up for both operators. SetUp puts the object files on disk, loads the mission and
// registers the classes; a test then makes its objects with make and does its stepping inside run,
// on the world's own thread. Results come back through locals captured by reference and are
// checked after run returns.
class CameraOperatorTest : public BotWorldTest
{
protected:
  void SetUp() override
  {
    // The base set-up has to come first: the copies below go into m_Root's WorldObjects folder,
    // which this method doesn't create, and copy_file makes no missing folders.
    BotWorldTest::SetUp();
    // These two are the real data files, so the numbers in the tests (45 degrees, 11 m back, 2.5 m
    // up, limits of 10 to 160 degrees) belong to that data and change with it.
    for (const char* name : {"RobotCameraOperator.txt", "MouseControlCameraOperator.txt"})
      std::filesystem::copy_file(sourceData(std::string("LuaScripts/WorldObjects/") + name),
                                 m_Root / "LuaScripts/WorldObjects" / name);
    // The camera axes' curve, which the mission load registers them with.
    std::filesystem::create_directories(m_Root / "LuaScripts/PCCurves");
    std::filesystem::copy_file(sourceData("LuaScripts/PCCurves/DEFAULT_AXIS.cfg"),
                               m_Root / "LuaScripts/PCCurves/DEFAULT_AXIS.cfg");
    // With no costate block the robot has to fall back on its limits: 12 degrees and 3 m here,
    // values that differ from the shipped file's 45 and 11.
    write("NoState.txt", "class_name = CRobotCameraOperator\ncamerafovmin = 12\nshiftbackmin = 3\n");
    // Two blocks claim to be the default, to show that the later one wins. The third gives no
    // camerafov, so its state shows the value used when the key is left out.
    write("TwoDefaults.txt", "class_name = CRobotCameraOperator\n"
                             "[costate]\n  shiftback = 5\n  camerafov = 20\n  default = 1\n[end]\n"
                             "[costate]\n  shiftback = 7\n  camerafov = 30\n  default = 1\n[end]\n"
                             "[costate]\n  shiftback = 9\n  zoom = 1\n[end]\n");
    write("AimHead.txt", "class_name = CBotAimingHead\n");
    write("Terrain.txt", "class_name = CTerrainArray\n");
    // The hull is made large on purpose: its radius has to exceed the external camera's shift of
    // 15 m, or the test of keeping clear of the aircraft would pass on the shift alone.
    write("wide.col", "allobjects = 1\n[object 0]\nname = hull\n" + CollisionTest::cubeLines(40) + "[end]\n");
    // The attach 0 block is the place that pilot() puts the figure on; the figure's own file has
    // one too, for the head.
    write("Plane.txt", "class_name = CPlaneSeat\nmp_site = 1\ncollisionbody = LuaScripts/WorldObjects/wide.col\n"
                       "[attach 0]\n[end]\n");
    write("Controllers/Pilot.txt", "class_name = CBotInputController\ncontrolledtype = GOT_NONE\n"
                                   "controlledtype = GOT_PLANE\n");
    write("Pilot.txt", "class_name = CBot\ncontroller = LuaScripts/WorldObjects/Controllers/Pilot.txt\n"
                       "[attach 0]\n[end]\n");
    // Loads the mission, which also registers the four camera controls;
    // EachLoadHoldsTheCameraControlsOnce calls it again after an unload for that reason. The files
    // are all written by this point, the axis curve among them.
    start();
    // Each name registered here has to match the class_name line of the object files, since that
    // is how a file and its C++ class are tied together.
    m_Factory->registerCreator("CBotAimingHead", new CNetCreator<CBotAimingHead>);
    m_Factory->registerCreator("CRobotCameraOperator", new CNetCreator<CRobotCameraOperator>);
    m_Factory->registerCreator("CMouseControlCameraOperator", new CNetCreator<CMouseControlCameraOperator>);
    m_Factory->registerCreator("CPlaneSeat", new CNetCreator<CPlaneSeat>);
    m_Factory->registerCreator("CTerrainArray", new CNetCreator<CTerrainArray>);
  }

  // The local gunner: a figure with an aiming head and the focus flag, looking along look.
  CBot* gunner(const Vec3f& look, const char* head = "AimHead.txt")
  {
    CBot* figure = make<CBot>("Bot.txt");
    EXPECT_NE(figure, nullptr);
    // The tests measure the camera against the figure's position read back after stepping, not
    // against these numbers, so the 0.8 m above the ground need not be exact.
    figure->setPosition(100.0, GROUND + 0.8, 100.0);
    EXPECT_TRUE(figure->attachChild(make<CBotHead>(head), 0));
    // The robot operator looks for this flag: clearing it with setLocalFlags(0) makes the operator
    // drop the figure on its next step.
    figure->setLocalFlags(ICrewMember::LOCAL_CONTROL_FOCUS);
    figure->setLookDirection(look);
    return figure;
  }
  // Runs work on the world's thread, starting the simulation at the first call. Callers read the
  // captured results straight after, so the work has to be finished when this returns.
  void run(const std::function<void()>& work)
  {
    if (!m_bStarted)
    {
      // The result is stored inside the assertion, so a failed start leaves the flag false. ASSERT
      // leaves this method alone, not the test: work is then skipped and the caller's locals keep
      // their starting values, which is why most of them start at a value the test rejects.
      ASSERT_TRUE(m_bStarted = m_World.startSimulation(nullptr, 1.0f));
    }
    m_World.onThread(work);
  }
  // The player buffer's control of a name, set to value as a device would move it.
  inputinterface::IControl* setControl(const char* name, double value)
  {
    // Finds a control by its registered name; nothing is created here, so the mission must be
    // loaded or the result is null.
    inputinterface::IControl* control = m_World.getInputBuffer()->findControl(name);
    // EXPECT is used with the check below because ASSERT returns without a value and so can't
    // stand in a function that returns a pointer. The caller gets the null and asserts on it.
    EXPECT_NE(control, nullptr) << name;
    if (control)
    {
      inputinterface::SControlData data;
      data.m_dValue = value;
      control->getValue()->set(data);
    }
    return control;
  }
  // Stays true once the simulation has started, so several run calls in one test share a single
  // simulation.
  bool m_bStarted = false;
};

// Reads the position through getWorldState, in doubles. At coordinates of several hundred metres
// that leaves room for the tolerances of 1e-4 and 1e-6 used on the results.
template <class T>
Vec3d worldPosition(T* body)
{
  SWorldState state;
  body->getWorldState(state);
  return state.m_Position;
}
} // namespace

TEST_F(CameraOperatorTest, TheRobotStartsAtTheLastDefaultStateOrAtItsNarrowestView)
{
  // The default index is 1 for TwoDefaults because the second block is the last one marked
  // default. For NoState it is 0 although there is no state to point to, so the state count has to
  // be looked at before the index is used.
  const struct
  {
    const char* m_Name;
    float m_fFov, m_fShiftBack;
    std::size_t m_uStates, m_uDefault;
  } cases[] = {{"RobotCameraOperator.txt", 45.0f * DEGREE, 11.0f, 3, 0},
               {"TwoDefaults.txt", 30.0f * DEGREE, 7.0f, 3, 1},
               {"NoState.txt", 12.0f * DEGREE, 3.0f, 0, 0}};
  for (const auto& c : cases)
  {
    auto* robot = make<CRobotCameraOperator>(c.m_Name);
    ASSERT_NE(robot, nullptr) << c.m_Name;
    EXPECT_EQ(robot->getObjectType(), GOT_ROBOTCAMERAOPERATOR);
    EXPECT_EQ(robot->getChannelCount(), 0);
    EXPECT_EQ(robot->getStates().size(), c.m_uStates) << c.m_Name;
    EXPECT_EQ(robot->getDefaultState(), c.m_uDefault) << c.m_Name;
    EXPECT_NEAR(robot->getFov(), c.m_fFov, 1e-6) << c.m_Name;
    EXPECT_EQ(robot->getCore().m_fShiftBack, c.m_fShiftBack) << c.m_Name;
  }
  // Looks at the state that isn't the default: 9 m and the zoom flag come from its block, while
  // the missing camerafov reads as 45. That is 45 degrees, not radians, since states keep the unit
  // of the file.
  auto* zoom = make<CRobotCameraOperator>("TwoDefaults.txt");
  EXPECT_EQ(zoom->getStates()[2].m_fShiftBack, 9.0f);
  EXPECT_EQ(zoom->getStates()[2].m_fCameraFov, 45.0f);
  EXPECT_TRUE(zoom->getStates()[2].m_bZoom);
  EXPECT_FALSE(zoom->getStates()[2].m_bDefault);
  // The robot gives two animation values, with ids 10 and 11 in that order.
  CQuickVector<SAnimationVal> list;
  zoom->getAnimationState(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].m_iId, 10);
  EXPECT_EQ(list[1].m_iId, 11);
  EXPECT_EQ(list[1].getValue(), 0.0f);
}

// The axis runs against the value: 1 gives the lower limit and -1 the upper. The middle is the
// plain mean, (10 + 160) / 2 = 85 degrees and (1 + 15) / 2 = 8 m. Axis values outside -1 to 1 are
// held to the ends, so 3 acts as 1 and reads back as 1.
TEST_F(CameraOperatorTest, AxesMapOntoTheLimitsAndBack)
{
  auto* robot = make<CRobotCameraOperator>("RobotCameraOperator.txt");
  auto* mouse = make<CMouseControlCameraOperator>("MouseControlCameraOperator.txt");
  ASSERT_TRUE(robot && mouse);
  const struct
  {
    float m_fAxis, m_fFovDeg, m_fShiftBack;
    double m_dBack;
  } cases[] = {{1.0f, 10.0f, 1.0f, 1.0}, {-1.0f, 160.0f, 15.0f, -1.0}, {0.0f, 85.0f, 8.0f, 0.0},
               {3.0f, 10.0f, 1.0f, 1.0}, {-2.0f, 160.0f, 15.0f, -1.0}};
  // Nothing is stepped between setting and reading back, so the axis values have to follow from
  // the targets just set and not from a view that is still moving towards them.
  for (const auto& c : cases)
  {
    robot->setFovFromAxis(c.m_fAxis);
    robot->setShiftBackFromAxis(c.m_fAxis);
    mouse->setFovFromAxis(c.m_fAxis);
    EXPECT_NEAR(robot->getCore().m_fTargetFov, c.m_fFovDeg * DEGREE, 1e-5f) << c.m_fAxis;
    EXPECT_NEAR(mouse->getCore().m_fTargetFov, c.m_fFovDeg * DEGREE, 1e-5f) << c.m_fAxis;
    EXPECT_NEAR(robot->getCore().m_fTargetShiftBack, c.m_fShiftBack, 1e-5f) << c.m_fAxis;
    EXPECT_NEAR(robot->getFovAxisValue(), c.m_dBack, 1e-5) << c.m_fAxis;
    EXPECT_NEAR(robot->getShiftBackAxisValue(), c.m_dBack, 1e-5) << c.m_fAxis;
    EXPECT_NEAR(mouse->getFovAxisValue(), c.m_dBack, 1e-5) << c.m_fAxis;
  }
}

// The local gunner is taken once he has been stepped twice; the frame looks along his look
// direction from shift-back behind and shift-top above; he is dropped once he loses the focus.
TEST_F(CameraOperatorTest, TheRobotFollowsTheLocalGunnerAndDropsHim)
{
  // Looking along x puts the camera's shift on one coordinate: behind is minus x and above is plus
  // y, with z unchanged.
  CBot* figure = gunner({1.0f, 0.0f, 0.0f});
  auto* robot = make<CRobotCameraOperator>("RobotCameraOperator.txt");
  ASSERT_TRUE(figure && robot);
  // Each flag starts at the opposite of what is expected below, so the test fails if the work
  // never runs.
  bool early = true, acquired = false, later = true, dropped = false;
  Vec3d position{};
  run([&] {
    // The figure is stepped before the robot each time, so the robot's choice sees the figure's
    // current step count: after one step it is refused, after two it is taken.
    step(figure, 1);
    step(robot, 1);
    early = robot->hasNewTarget() || robot->getCore().m_iTarget != -1;
    step(figure, 1);
    step(robot, 1);
    acquired = robot->hasNewTarget() && robot->getCore().m_iTarget == figure->getId();
    // Read in the very step that took the figure: the camera is at its place at once and doesn't
    // glide there.
    position = worldPosition(robot);
    step(robot, 1);
    later = robot->hasNewTarget();
    // The figure stays in the world; losing the flag alone is enough to make the target -1 after
    // one step.
    figure->setLocalFlags(0);
    step(robot, 1);
    dropped = robot->getCore().m_iTarget == -1;
  });
  EXPECT_FALSE(early) << "not before the figure's second step";
  EXPECT_TRUE(acquired);
  EXPECT_FALSE(later) << "new only in the step that took him";
  EXPECT_TRUE(dropped);
  const Vec3d at = figure->getWorldPosition();
  EXPECT_NEAR(position.x, at.x - 11.0, 1e-4);
  EXPECT_NEAR(position.y, at.y + 2.5, 1e-4);
  EXPECT_NEAR(position.z, at.z, 1e-4);
  // The three axes form a right-handed set, forward x up = side, here x, y and z. They are
  // compared exactly because a look straight along x needs no rounding.
  EXPECT_EQ(robot->getCore().forward().x, 1.0);
  EXPECT_EQ(robot->getCore().up().y, 1.0);
  EXPECT_EQ(robot->getCore().side().z, 1.0);
}

// Three steps each is more than the two that suffice with an aiming head, so the refusal comes
// from the head and not from timing. The target starts at 0, a value the check rejects.
TEST_F(CameraOperatorTest, TheRobotTakesNoFigureWithAPlainHead)
{
  CBot* figure = gunner({1.0f, 0.0f, 0.0f}, "Head.txt");
  auto* robot = make<CRobotCameraOperator>("RobotCameraOperator.txt");
  ASSERT_TRUE(figure && robot);
  std::int32_t target = 0;
  run([&] {
    step(figure, 3);
    step(robot, 3);
    target = robot->getCore().m_iTarget;
  });
  EXPECT_EQ(target, -1);
}

// Looking steeply up puts the camera's place under the ground: the ground pulls it in at once.
// Looking level again, the kept pull-in relaxes by 0.005 of itself per step and stops once within
// 0.01 m of the step's own.
TEST_F(CameraOperatorTest, TheGroundPullsTheRobotInAtOnceAndLetsItOutSlowly)
{
  // The terrain object is what the camera is pulled in against. The following test above makes
  // none and gets the full 11 m back.
  ASSERT_NE(make<CTerrainArray>("Terrain.txt"), nullptr);
  // The direction has length 1 (0.36 + 0.64). Going back 11 m along it drops the camera 8.8 m,
  // which the 2.5 m upward shift can't make up for from a figure about 0.8 m above the ground, so
  // the wanted place is roughly 5.5 m under it or lower.
  CBot* figure = gunner({0.6f, 0.8f, 0.0f});
  auto* robot = make<CRobotCameraOperator>("RobotCameraOperator.txt");
  ASSERT_TRUE(figure && robot);
  float pulled = 0.0f;
  Vec3d position{}, desired{};
  std::vector<float> kept;
  run([&] {
    step(figure, 2);
    // One robot step both takes the figure and applies the pull-in, as the figure already has its
    // two steps.
    step(robot, 1);
    pulled = robot->getCore().m_fPullIn;
    position = worldPosition(robot);
    // The wanted place is kept apart from the final one: this one may lie under the ground while
    // the body's position may not.
    desired = robot->getCore().m_Desired;
    figure->setLookDirection({1.0f, 0.0f, 0.0f});
    // Shrinking by 0.005 a step, even a pull-in of the whole 11 m is down to 0.01 after about 1400
    // steps, so 2000 leaves a stretch at the end where the value no longer changes.
    for (int i = 0; i < 2000; ++i)
    {
      step(robot, 1);
      kept.push_back(robot->getCore().m_fPullIn);
    }
  });
  ASSERT_GT(pulled, 1.0f);
  EXPECT_LT(desired.y, GROUND);
  EXPECT_NEAR(position.y, GROUND, 0.3) << "pulled in to where the look line meets the ground, within the probe's width";
  ASSERT_GT(kept.size(), 2u);
  // The first level step already lets go of 0.005 of the pull-in: there is no delay and no jump to
  // the new, smaller need.
  EXPECT_NEAR(kept[0], pulled * 0.995f, 1e-4f);
  // Index of the first step whose value equals the one before it; 0 means that it never settled,
  // which the assertion after the loop catches.
  std::size_t settled = 0;
  for (std::size_t i = 1; i < kept.size() && !settled; ++i)
  {
    // Exact equality is meant: once the relaxing stops the value is carried over untouched, while
    // a step that still relaxes changes it by about 0.00005 or more.
    if (kept[i] == kept[i - 1])
      settled = i;
    else
      EXPECT_NEAR(kept[i], kept[i - 1] * 0.995f, 1e-5f) << i;
  }
  ASSERT_GT(settled, 1000u);
  EXPECT_LE(kept[settled], 0.01f);
  // Dividing by 0.995 undoes the last shrink. That earlier value was still above 0.01, so the
  // relaxing stopped at the first value within the limit and not sooner.
  EXPECT_GT(kept[settled - 1] / 0.995f, 0.01f);
  // The kept value still stands just under 0.01, a hundred times this tolerance, yet the camera is
  // at the full 11 m: what is left over must not be added to the position.
  const Vec3d level = worldPosition(robot);
  EXPECT_NEAR(level.x, figure->getWorldPosition().x - 11.0, 1e-4) << "once settled the camera is at its place";
}

// Plain pointers to objects made through the factory; this struct doesn't own or delete them.
struct SPilot
{
  CPlaneSeat* m_pPlane = nullptr;
  CBot* m_pFigure = nullptr;
  CBotHead* m_pHead = nullptr;
  CMouseControlCameraOperator* m_pMouse = nullptr;
};

class MouseOperatorTest : public CameraOperatorTest
{
protected:
  // Builds the chain aircraft, figure, head and a mouse-control operator beside it. The aircraft
  // alone is given a position, and the tests step the aircraft alone; figure and head come along
  // as attached children.
  SPilot pilot()
  {
    SPilot made;
    made.m_pPlane = make<CPlaneSeat>("Plane.txt");
    made.m_pFigure = make<CBot>("Pilot.txt");
    made.m_pHead = make<CBotHead>("Head.txt");
    made.m_pMouse = make<CMouseControlCameraOperator>("MouseControlCameraOperator.txt");
    EXPECT_TRUE(made.m_pPlane && made.m_pFigure && made.m_pHead && made.m_pMouse);
    made.m_pPlane->setPosition(300.0, GROUND + 1.0, 300.0);
    EXPECT_TRUE(made.m_pPlane->attachChild(made.m_pFigure, 0));
    EXPECT_TRUE(made.m_pFigure->attachChild(made.m_pHead, 0));
    made.m_pFigure->setLocalFlags(ICrewMember::LOCAL_CONTROL_FOCUS);
    return made;
  }
};

TEST_F(MouseOperatorTest, ThePilotsHeadGivesTheCockpitViewAndItsValues)
{
  SPilot p = pilot();
  ASSERT_NE(p.m_pMouse, nullptr);
  EXPECT_EQ(p.m_pMouse->getObjectType(), GOT_MOUSECONTROLCAMERAOPERATOR);
  // Checked before any step, so the mode has to be set while the object is being made.
  EXPECT_EQ(p.m_pMouse->getMode(), CMouseControlCameraOperator::MODE_COCKPIT) << "init enters the cockpit";
  bool acquired = false;
  Vec3d position{}, head{};
  CQuickVector<SAnimationVal> list;
  run([&] {
    step(p.m_pPlane, 2);
    // Written after the aircraft's steps and before the operator's, so that the operator sees it
    // when it gathers its values. It comes out again at index 3 of the list.
    p.m_pHead->getPhysioArgs()[3] = 0.25f;
    step(p.m_pMouse, 2);
    // The pilot has the plain head that the robot operator refuses; the mouse-control operator
    // takes him all the same.
    acquired = p.m_pMouse->getCore().m_iTarget == p.m_pFigure->getId();
    position = worldPosition(p.m_pMouse);
    head = p.m_pHead->getWorldPosition();
    p.m_pMouse->getAnimationState(list);
  });
  ASSERT_TRUE(acquired);
  EXPECT_NEAR(Math::length(position - head), 0.0, 1e-6) << "no shift in the cockpit; the head at rest";
  EXPECT_NEAR(p.m_pMouse->getViewDirection().x, 1.0, 1e-9) << "the aircraft's forward axis";
  // The ids run on from 5 to 23, which makes 19 values, and index i holds id 5 + i. The head's
  // argument 3 is therefore sent as id 8.
  ASSERT_EQ(list.size(), 19u);
  EXPECT_EQ(list[0].m_iId, 5);
  EXPECT_EQ(list[18].m_iId, 23);
  EXPECT_EQ(list[3].getValue(), 0.25f);
}

TEST_F(MouseOperatorTest, FreeLookSilencesTheAimAndTheModesSetTheirShifts)
{
  SPilot p = pilot();
  ASSERT_NE(p.m_pMouse, nullptr);
  double aim[3] = {}, freeAim[3] = {}, otherView[3] = {};
  std::string text;
  run([&] {
    step(p.m_pPlane, 2);
    step(p.m_pMouse, 2);
    // The aim depends on the world's view state as well as on the operator, so the kind has to be
    // set before asking and is changed again below to show the other case.
    m_World.getViewState().m_iCameraKind = CMouseControlCameraOperator::AIM_VIEW_KIND;
    p.m_pMouse->getAimDirection(aim);
    // The capture takes in all of the process's error output until it is fetched, so it is kept to
    // the two switches: any other line printed between them would break the comparison.
    testing::internal::CaptureStderr();
    p.m_pMouse->setFreeLook(true);
    p.m_pMouse->getAimDirection(freeAim);
    p.m_pMouse->setFreeLook(false);
    text = testing::internal::GetCapturedStderr();
    m_World.getViewState().m_iCameraKind = 0;
    p.m_pMouse->getAimDirection(otherView);
  });
  EXPECT_NEAR(aim[0], 1.0, 1e-9);
  EXPECT_EQ(freeAim[0], 0.0);
  EXPECT_EQ(freeAim[1], 0.0);
  EXPECT_EQ(freeAim[2], 0.0);
  EXPECT_EQ(otherView[0], 0.0) << "only in a view of kind 16";
  EXPECT_EQ(text, "-> ON\n-> OFF\n");
  EXPECT_FALSE(p.m_pMouse->isFreeLook());

  p.m_pMouse->enterExternalMode();
  EXPECT_EQ(p.m_pMouse->getMode(), CMouseControlCameraOperator::MODE_EXTERNAL);
  // The shift and its target are set together, so a change of mode takes effect at once instead of
  // sliding from 0 to 15 m. Going back to the cockpit clears both shifts the same way.
  EXPECT_EQ(p.m_pMouse->getCore().m_fShiftBack, 15.0f);
  EXPECT_EQ(p.m_pMouse->getCore().m_fTargetShiftBack, 15.0f);
  EXPECT_EQ(p.m_pMouse->getShiftTop(), 2.5f);
  p.m_pMouse->enterCockpitMode();
  EXPECT_EQ(p.m_pMouse->getMode(), CMouseControlCameraOperator::MODE_COCKPIT);
  EXPECT_EQ(p.m_pMouse->getCore().m_fShiftBack, 0.0f);
  EXPECT_EQ(p.m_pMouse->getShiftTop(), 0.0f);
}

// Behind an aircraft on the ground, looking up, the camera's place is under the ground: it ends a
// metre above it and at least the aircraft's radius from the pilot.
TEST_F(MouseOperatorTest, TheExternalCameraStaysAboveTheGroundAndClearOfTheAircraft)
{
  SPilot p = pilot();
  ASSERT_NE(p.m_pMouse, nullptr);
  Vec3d position{}, figure{};
  float radius = 0.0f;
  run([&] {
    step(p.m_pPlane, 2);
    step(p.m_pMouse, 2);
    p.m_pMouse->enterExternalMode();
    // The look direction is set again before each step, so all 200 steps work from the same one
    // and the view has time to come round to it.
    for (int i = 0; i < 200; ++i)
    {
      p.m_pFigure->setLookDirection({0.6f, 0.8f, 0.0f});
      step(p.m_pMouse, 1);
    }
    position = worldPosition(p.m_pMouse);
    figure = p.m_pFigure->getWorldPosition();
    radius = p.m_pPlane->getShapeRadius(0);
  });
  // A precondition for the last check: the external shifts alone reach about 15.2 m (15 back and
  // 2.5 up), so a distance of over 30 m has to come from keeping clear of the hull.
  ASSERT_GT(radius, 30.0f);
  // Lifting the camera out of the ground moves its place but leaves the direction it looks in as
  // the pilot set it.
  EXPECT_NEAR(p.m_pMouse->getCameraDirection().y, 0.8, 1e-3);
  EXPECT_GE(position.y, GROUND + 1.0);
  EXPECT_GE(Math::length(position - figure), double(radius) - 1e-3);
}

// The mission load registers the camera controls; each world frame the zoom and head-position axes
// drive the robot operator, except on the frame after it took a new figure, when the axes take the
// operator's values instead; the mouse-control operator follows its zoom axis and free-look button.
TEST_F(CameraOperatorTest, TheWorldFrameFeedsTheCameraControlsToTheOperators)
{
  using namespace inputinterface;
  const struct
  {
    const char* m_sName;
    int m_iKind;
    const char* m_sCurve;
  } controls[] = {{"RB_ZOOM", ICK_AXIS, "LuaScripts/PCCurves/DEFAULT_AXIS.cfg"},
                  {"BC_HEAD_POS", ICK_AXIS, "LuaScripts/PCCurves/DEFAULT_AXIS.cfg"},
                  {"MC_ZOOM", ICK_AXIS, "LuaScripts/PCCurves/DEFAULT_AXIS.cfg"},
                  {"FreeLook", ICK_BUTTON, ""}};
  for (const auto& c : controls)
  {
    const IControl* control = m_World.getInputBuffer()->findControl(c.m_sName);
    ASSERT_NE(control, nullptr) << c.m_sName;
    EXPECT_EQ(control->getKind(), c.m_iKind) << c.m_sName;
    EXPECT_EQ(control->getCurveFile(), c.m_sCurve) << c.m_sName;
    EXPECT_EQ(m_World.getInputBuffer()->getRegistrationCount(c.m_sName), 1) << c.m_sName;
  }

  CBot* figure = gunner({1.0f, 0.0f, 0.0f});
  auto* robot = make<CRobotCameraOperator>("RobotCameraOperator.txt");
  auto* mouse = make<CMouseControlCameraOperator>("MouseControlCameraOperator.txt");
  ASSERT_TRUE(figure && robot && mouse);
  // The axes start at their ends, so each result is one of the limits: 10 degrees for the robot,
  // 15 m back, and 160 degrees for the mouse-control operator.
  IControl* zoom = setControl("RB_ZOOM", 1.0);
  IControl* head = setControl("BC_HEAD_POS", -1.0);
  IControl* mouseZoom = setControl("MC_ZOOM", -1.0);
  ASSERT_TRUE(zoom && head && mouseZoom);
  // Reads an axis through its curve, the form in which it is compared with the operator's values
  // below.
  const auto axis = [](IControl* control) { return getCurvedAxisValue(control->getValue()); };
  float freeFov = 0.0f, freeBack = 0.0f, mouseFov = 0.0f, keptFov = 0.0f, keptBack = 0.0f, axisFov = 0.0f;
  float axisBack = 0.0f, drivenFov = 0.0f, drivenBack = 0.0f;
  double zoomAfter = 0.0, headAfter = 0.0, backMin = 0.0;
  int frames = 0;
  bool freeLook = false, freeLookAfter = true;
  std::string text;
  run([&] {
    // After this one frame the robot's targets are read while it is driven by the axes alone.
    m_World.simulateFrame(0.02f);
    freeFov = robot->getCore().m_fTargetFov;
    freeBack = robot->getCore().m_fTargetShiftBack;
    mouseFov = mouse->getCore().m_fTargetFov;
    // Counts from 1 for the frame already run and stops in the frame that takes the figure, so
    // that the next frame is the one in which the operator's values win. Reaching 10 means that he
    // was never taken.
    for (frames = 1; frames < 10 && robot->getCore().m_iTarget != figure->getId(); ++frames)
      m_World.simulateFrame(0.02f);
    // The nearest distance is read from the operator once it has its figure, instead of assuming
    // the 1 m that holds without one.
    backMin = robot->getCore().m_fShiftBackMin;
    // The player moves both axes in the frame the operator took the figure: the operator's values win.
    setControl("RB_ZOOM", -1.0);
    // Both axes now stand at the opposite ends. Had they won, the view would be 160 degrees and
    // the shift the nearest one, so the kept 10 degrees and 15 m can't be mistaken for them.
    setControl("BC_HEAD_POS", 1.0);
    m_World.simulateFrame(0.02f);
    keptFov = robot->getCore().m_fTargetFov;
    keptBack = robot->getCore().m_fTargetShiftBack;
    zoomAfter = axis(zoom);
    headAfter = axis(head);
    // Turns the axes' new values back into a view and a distance with the same limits. Matching
    // the operator's values proves that the next frame won't make the view jump.
    axisFov = axisToRange(float(zoomAfter), 10.0f * DEGREE, 160.0f * DEGREE);
    axisBack = axisToRange(float(headAfter), float(backMin), 15.0f);
    // From then on the axes drive it again.
    setControl("RB_ZOOM", 0.0);
    setControl("BC_HEAD_POS", 0.0);
    m_World.simulateFrame(0.02f);
    drivenFov = robot->getCore().m_fTargetFov;
    drivenBack = robot->getCore().m_fTargetShiftBack;

    testing::internal::CaptureStderr();
    setControl("FreeLook", 1.0);
    m_World.simulateFrame(0.02f);
    freeLook = mouse->isFreeLook();
    setControl("FreeLook", 0.0);
    // The second frame with the button up has to print nothing, which shows that the operator is
    // switched on a change and not in each frame.
    m_World.simulateFrame(0.02f);
    m_World.simulateFrame(0.02f);
    freeLookAfter = mouse->isFreeLook();
    text = testing::internal::GetCapturedStderr();
  });
  EXPECT_NEAR(freeFov, 10.0f * DEGREE, 1e-6f) << "axis 1: the narrowest view";
  EXPECT_NEAR(freeBack, 15.0f, 1e-6f) << "axis -1: the farthest";
  EXPECT_NEAR(mouseFov, 160.0f * DEGREE, 1e-5f);
  ASSERT_LT(frames, 10) << "the gunner is taken";
  EXPECT_NEAR(keptFov, 10.0f * DEGREE, 1e-6f) << "the new figure's frame keeps the operator's view";
  EXPECT_NEAR(keptBack, 15.0f, 1e-6f);
  EXPECT_NEAR(zoomAfter, 1.0, 1e-6) << "the axis took the operator's value";
  EXPECT_NEAR(headAfter, -1.0, 1e-6);
  EXPECT_NEAR(axisFov, keptFov, 1e-6f);
  EXPECT_NEAR(axisBack, keptBack, 1e-5f);
  EXPECT_NEAR(drivenFov, 85.0f * DEGREE, 1e-5f) << "then the axis drives it: half way";
  EXPECT_NEAR(drivenBack, float(backMin + 15.0) * 0.5f, 1e-5f);
  EXPECT_TRUE(freeLook);
  EXPECT_FALSE(freeLookAfter);
  EXPECT_EQ(text, "-> ON\n-> OFF\n") << "once each way, not every frame";
}

// The zoom axis goes to the first robot operator in the world; once that one has left, to the next.
TEST_F(CameraOperatorTest, TheZoomGoesToTheFirstRobotOperatorStillInTheWorld)
{
  // The mouse-control operator stands between the two robots, so finding the next robot has to go
  // by type and not simply take the next object.
  auto* first = make<CRobotCameraOperator>("RobotCameraOperator.txt");
  auto* mouse = make<CMouseControlCameraOperator>("MouseControlCameraOperator.txt");
  auto* second = make<CRobotCameraOperator>("RobotCameraOperator.txt");
  ASSERT_TRUE(first && mouse && second);
  // The id is kept because the pointer must not be used once the object has left the world.
  const std::int32_t firstId = first->getId();
  float firstFov = 0.0f, secondBefore = 0.0f, secondFov = 0.0f, secondAfter = 0.0f;
  bool firstGone = false;
  run([&] {
    secondBefore = second->getCore().m_fTargetFov;
    setControl("RB_ZOOM", 1.0);
    m_World.simulateFrame(0.02f);
    firstFov = first->getCore().m_fTargetFov;
    secondFov = second->getCore().m_fTargetFov;
    // Marks the first operator for removal; the world drops it during the next frame, and the
    // check by id confirms this before the second is tested.
    first->setStateFlag(1);
    m_World.simulateFrame(0.02f);
    firstGone = m_World.getObject(firstId) == nullptr;
    // The other end of the axis is used for the second robot, so its 160 degrees can't be a
    // leftover of the 10 sent to the first.
    setControl("RB_ZOOM", -1.0);
    m_World.simulateFrame(0.02f);
    secondAfter = second->getCore().m_fTargetFov;
  });
  EXPECT_NEAR(firstFov, 10.0f * DEGREE, 1e-6f);
  // Makes the next check mean something: if the second robot had started at 10 degrees, being fed
  // and being left alone would look the same.
  EXPECT_GT(std::abs(secondBefore - 10.0f * DEGREE), 1e-3f);
  EXPECT_EQ(secondFov, secondBefore) << "only the first is fed";
  ASSERT_TRUE(firstGone);
  EXPECT_NEAR(secondAfter, 160.0f * DEGREE, 1e-5f);
}

// Closing the mission gives back all four camera controls, the three axes too, so the next load
// holds each of them once again rather than once more.
TEST_F(CameraOperatorTest, EachLoadHoldsTheCameraControlsOnce)
{
  const char* const names[] = {"RB_ZOOM", "BC_HEAD_POS", "MC_ZOOM", "FreeLook"};
  inputinterface::InputBuffer* buffer = m_World.getInputBuffer();
  // What the buffer holds besides the four camera controls; this number has to come back after
  // each unload, so nothing else may be lost or left behind either.
  const std::size_t others = buffer->getControlCount() - std::size(names);
  for (int load = 0; load < 2; ++load)
  {
    for (const char* name : names)
      EXPECT_EQ(buffer->getRegistrationCount(name), 1) << name << ", load " << load;
    m_World.unloadMission();
    // Giving back the single registration removes the control itself, so a lookup returns null and
    // not a control with a count of 0.
    for (const char* name : names)
      EXPECT_EQ(buffer->findControl(name), nullptr) << name << ", load " << load;
    EXPECT_EQ(buffer->getControlCount(), others);
    // Loads again at the end of each pass, so the second pass checks a reload and the base class
    // finds a loaded mission when the test ends.
    start();
  }
}
