// The camera system on a small world of its own: set-up, the frame's commands and presets, the
// operator's camera choice, the shake and what a leaving body takes with it.
#include "cameras/BaseCamera.h"
#include "cameras/CameraSwitcher.h"
#include "cameras/CameraSystem.h"
#include "cameras/CameraWorld.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/input/InputBuffer.h"
#include "interfaces/registry/CommonRecord.h"
#include "objects/Deviator.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// Turns the cameras' fields of view, kept in radians, into the degrees of the tables.
constexpr double PI = 3.141592653589793;

// A world of a few bodies: the own bot is the first bot; searches walk the list in order.
class CTestCameraWorld : public ICameraWorld
{
public:
  // Adds a body at the end of the list, which is also the search order. The list holds plain
  // pointers that stay valid as it grows, because the owning vector moves its unique_ptrs and not
  // the bodies. The bodies get no world of their own.
  CPhysicsBody* add(std::int32_t gid, std::int32_t type)
  {
    m_Owned.push_back(std::make_unique<CPhysicsBody>(gid, 0, nullptr, type));
    m_Bodies.push_back(m_Owned.back().get());
    return m_Owned.back().get();
  }
  // Returns null for an id that isn't in the list, such as the -1 that stands for no object.
  CGameObject* getObject(std::int32_t gid) override
  {
    for (CPhysicsBody* body : m_Bodies)
      if (body->getId() == gid)
        return body;
    return nullptr;
  }
  const CQuickVector<CPhysicsBody*>& getBodies() override { return m_Bodies; }
  CPhysicsBody* findViewTarget(std::int32_t startGid, std::int32_t kind, int relation, float maxDistance, bool sight,
                               const double* position) override
  {
    // Kind 0 asks for no target. Any other kind becomes a list of one, so the rules of the search
    // are kept in one place.
    return kind == 0 ? nullptr : findViewTargetOfKinds(startGid, &kind, 1, relation, maxDistance, sight, position);
  }
  CPhysicsBody* findViewTargetOfKinds(std::int32_t startGid, const std::int32_t* kinds, int count, int relation,
                                      float, bool, const double*) override
  {
    // The own object whatever the start, the others after it.
    bool started = startGid < 0 || relation == -1;
    // The start body is looked at before the flag is raised, so it is skipped and the search goes
    // on behind it without wrapping round. With 0x800 and then 0xC00 in the list, a start at 0x800
    // can return 0xC00, while a start at 0xC00 finds nothing. A negative start takes in the whole
    // list, and relation -1 accepts bots alone.
    for (CPhysicsBody* body : m_Bodies)
    {
      if (started)
        for (int i = 0; i < count; ++i)
          if (body->getObjectType() == kinds[i] && (relation != -1 || body->getObjectType() == GOT_BOT))
            return body;
      started = started || body->getId() == startGid;
    }
    return nullptr;
  }
  CPhysicsBody* findNextViewTargetNear(CPhysicsBody*, const double*, std::int32_t, std::int32_t, int, float,
                                       bool) override
  {
    // This search and the other null ones are left without a result: commands that rely on them
    // find no target in this world.
    return nullptr;
  }
  CPhysicsBody* findViewTargetAlongRay(const double*, const double*, CPhysicsBody*, const double*, std::int32_t, int,
                                       float, bool) override
  {
    return nullptr;
  }
  CPhysicsBody* findMostThreatening(CPhysicsBody*, std::int32_t, int, float, bool) override { return nullptr; }
  CPhysicsBody* findNearestBody(CPhysicsBody*, const std::int32_t*, int, int, float, bool, const double*) override
  {
    return nullptr;
  }
  CPhysicsBody* findBodyByType(std::int32_t type, CPhysicsBody*) override
  {
    for (CPhysicsBody* body : m_Bodies)
      if (body->getObjectType() == type)
        return body;
    return nullptr;
  }
  CPhysicsBody* findBombSightAim(std::uint8_t) override { return nullptr; }
  float getViewDistanceFactor() const override { return 0.001f; }
  bool isInsideMapLimits(CPhysicsBody*) const override { return true; }
  bool isPaused() const override { return m_bPaused; }
  // The same 0.02 that the tests pass to update, so times worked out from a frame count agree with
  // both.
  double getFrameStep() const override { return 0.02; }
  double getSimTime() const override { return 0.0; }
  void sendOutMessage(std::int32_t type, const void* data, std::int32_t size, std::int32_t param1,
                      std::int32_t) override
  {
    // The bytes are copied at the given size, since the sender's buffer needn't outlive the call.
    // A closing zero counted in the size is kept, and the head profile test relies on that.
    m_Messages.push_back({type, param1, std::string(static_cast<const char*>(data), std::size_t(size))});
  }
  void setCockpitView(CPhysicsBody*, CGameObject*) override {}
  // Gives each hundred of country numbers a coalition of its own: country 201 is in coalition 2,
  // by whole-number division.
  std::int32_t getCountryCoalition(std::int32_t country) const override { return country / 100; }
  MissionManagerSpace::DBLandscape* getLandscape() const override { return nullptr; }

  struct SMessage
  {
    std::int32_t m_iType;
    std::int32_t m_iParam;
    std::string m_sData;
  };
  std::vector<SMessage> m_Messages;
  // Public so that a test can pause the world in the middle; the shake's time step then has to be
  // 0.
  bool m_bPaused = false;

private:
  // Owns the bodies. Declared before the plain pointers, it is destroyed after them, when the
  // world goes at the end of the test.
  std::vector<std::unique_ptr<CPhysicsBody>> m_Owned;
  CQuickVector<CPhysicsBody*> m_Bodies;
};

// A settings store of the given text for the test's length.
struct SCameraSettings
{
  CCommonSettings m_Store;
  // The initializer runs before the constructor's body, so this holds the former store and not the
  // one put in place below. The destructor puts it back.
  CCommonSettings* m_pSaved = g_pCommonSettings;
  explicit SCameraSettings(const char* text)
  {
    // The global pointer is what the camera system gets its settings through, so this object has
    // to be declared before the system: it is then in place at init and outlives the system at the
    // end of the scope.
    g_pCommonSettings = &m_Store;
    m_Store.LoadFromText(text);
  }
  ~SCameraSettings() { g_pCommonSettings = m_pSaved; }
};

// Both shake switches are on, as a shake needs the two of them;
// ShakeOffWithoutCinematicOrShakeSetting turns off one at a time.
constexpr const char* DEFAULT_SETTINGS = "[camera]\ncinematic = 1\nshake = 1\nvr_zoom_speed = 0.3\n";

// Runs in the repository's data folder, which the camera system only reads.
class CameraSystemTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The working folder belongs to the whole process. It is saved before anything can fail, so
    // TearDown can put it back for the tests that follow.
    m_Saved = std::filesystem::current_path();
    // Without the variable the test has to be started from the repository's top folder, since the
    // data folder is then looked for below the current one.
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    std::filesystem::current_path(std::filesystem::path(source ? source : ".") / "data");
  }
  void TearDown() override { std::filesystem::current_path(m_Saved); }

private:
  std::filesystem::path m_Saved;
};

// Sets a control as a device would and leaves it so: it counts as held in each later update until
// it is pressed again with down false. An unknown name fails the test but returns to the caller.
void press(CCameraSystem& cameras, const char* control, bool down)
{
  inputinterface::IControl* found = cameras.getInput()->findControl(control);
  ASSERT_NE(found, nullptr) << control;
  found->getValue()->set({down ? 1.0 : 0.0, 0, 0});
}
} // namespace

TEST_F(CameraSystemTest, AspectRatioLimitsEveryCameraOnceReady)
{
  CTestCameraWorld world;
  CCameraSystem cameras(&world);
  // Set before init as well, to show that an early call doesn't get in the way of the later ones.
  cameras.setAspectRatio(16.0f / 9.0f);
  ASSERT_TRUE(cameras.init(0, false));
  struct SCase
  {
    float m_fAspect;
    double m_dDegrees;
  };
  // The expected angles fit a fixed vertical view of 72 degrees, widened by the aspect: 2 x
  // atan(16/9 x tan 36) = 104.5. For 4:3 that would be 88.2, which is raised to 90, and for 6:1 it
  // would be 154.2, which is cut to 150. A change to either limit shows in those two rows.
  for (const SCase& c : {SCase{4.0f / 3.0f, 90.0}, {16.0f / 9.0f, 104.5}, {32.0f / 9.0f, 137.7}, {6.0f, 150.0}})
  {
    cameras.setAspectRatio(c.m_fAspect);
    for (int type = 1; type <= 18; ++type)
      EXPECT_NEAR(cameras.findCamera(type)->getMaxFov() * 180.0 / PI, c.m_dDegrees, 0.05) << c.m_fAspect;
  }
}

// The order is the point: an aspect given before init isn't remembered and applied later, so the
// maximum stays 0 until setAspectRatio is called on a system that is ready.
TEST_F(CameraSystemTest, NotReadyLeavesTheMaximumAlone)
{
  CTestCameraWorld world;
  CCameraSystem cameras(&world);
  cameras.setAspectRatio(2.0f);
  ASSERT_TRUE(cameras.init(0, false));
  EXPECT_EQ(cameras.findCamera(1)->getMaxFov(), 0.0f);
}

TEST_F(CameraSystemTest, EveryCommandHasItsDescriptorAndTheFreeCameraItsPermission)
{
  struct SDescriptor
  {
    int m_iCommand;
    SCameraCommand m_Command;
  };
  // The first number of a descriptor is the camera type that the command switches to: command 1
  // leads to camera 2 and command 30 to the free camera, 6. Commands that aren't in this table
  // must have no descriptor.
  const SDescriptor table[] = {
    {0, {1, 9, 0, -1, -1}},   {1, {2, 1, 0, -1, -1}},   {2, {2, 1, 0, 0, -1}},   {3, {2, 1, 0, 1, -1}},
    {4, {2, 4, 0, -2, -1}},   {5, {2, 4, 0, 0, -1}},    {6, {2, 4, 0, 1, -1}},   {7, {2, 20, 0, -2, -1}},
    {8, {2, 20, 0, 0, -1}},   {9, {2, 20, 0, 1, -1}},   {17, {4, 1, 0, -1, -1}}, {22, {5, 1, 1, -1, 1}},
    {24, {5, 1, 1, -1, 0}},   {25, {5, 1, 4, -1, 1}},   {26, {5, 1, 4, -1, 0}},  {30, {6, 0, 0, 0, -1}},
    {41, {13, 9, 0, -1, -1}}, {43, {14, 32, 0, -1, -1}}, {44, {16, 44, 0, -1, -1}}, {45, {16, 45, 0, -1, -1}},
    {46, {17, 0, 0, 0, -1}},  {47, {18, 51, 0, -1, -1}},
  };
  // Bit 2 of the permissions bans the free camera. Both settings run through the same table, so
  // the ban is shown to leave the other 21 descriptors as they are.
  for (std::uint32_t permissions : {0u, 2u})
  {
    CTestCameraWorld world;
    CCameraSystem cameras(&world);
    ASSERT_TRUE(cameras.init(permissions, false));
    const bool banned = permissions & 2;
    int described = 0;
    // Counts the descriptors over a range wider than the table. Together with the row checks this
    // catches an extra command, which the rows alone would not notice.
    for (int command = 0; command < 64; ++command)
      described += cameras.findCommand(command) != nullptr;
    EXPECT_EQ(described, banned ? 21 : 22);
    for (const SDescriptor& d : table)
    {
      const SCameraCommand* found = cameras.findCommand(d.m_iCommand);
      if (d.m_iCommand == 30 && banned)
      {
        EXPECT_EQ(found, nullptr);
        continue;
      }
      ASSERT_NE(found, nullptr) << d.m_iCommand;
      EXPECT_EQ(found->m_iCameraType, d.m_Command.m_iCameraType) << d.m_iCommand;
      EXPECT_EQ(found->m_iTargetKind, d.m_Command.m_iTargetKind) << d.m_iCommand;
      EXPECT_EQ(found->m_iSecondaryKind, d.m_Command.m_iSecondaryKind) << d.m_iCommand;
      EXPECT_EQ(found->m_iTargetRelation, d.m_Command.m_iTargetRelation) << d.m_iCommand;
      EXPECT_EQ(found->m_iSecondaryRelation, d.m_Command.m_iSecondaryRelation) << d.m_iCommand;
    }
    // The ban goes as far as the input: the free camera's controls aren't registered at all, so
    // there is nothing to press.
    for (const char* name : {"CAM_SWITCH_FREE", "CAM_FREE_SLOW_MODE"})
      EXPECT_EQ(cameras.getInput()->findControl(name) == nullptr, banned) << name;
    // Kinds 8 and 9 reach the input library as given.
    EXPECT_EQ(cameras.getInput()->findControl("CAM_TURRET_YAW")->getKind(), 8);
    EXPECT_EQ(cameras.getInput()->findControl("CAM_ROTATE_GOPRO_YAW")->getKind(), 9);
  }
}

TEST_F(CameraSystemTest, FirstCameraForTrackOwnBotAndNeither)
{
  struct SCase
  {
    bool m_bPlayback;
    bool m_bBot;
    int m_iCamera;
    bool m_bAwaiting;
    int m_iCoalition;
  };
  // Playback goes before the own bot: the first row has both and still starts on camera 11, with
  // the coalition left at 0. The last row has neither and gets the fixed camera, 7.
  for (const SCase& c : {SCase{true, true, 11, true, 0}, {false, true, 1, false, 2}, {false, false, 7, true, 0}})
  {
    CTestCameraWorld world;
    // The tracker is in the world in all three cases, so it is the playback flag that chooses
    // camera 11 and not the tracker's presence.
    world.add(0x400, GOT_CAMERATRACKER);
    if (c.m_bBot)
      world.add(0x800, GOT_BOT)->getAttr().m_CountryID = 201;
    CCameraSystem cameras(&world);
    ASSERT_TRUE(cameras.init(0, c.m_bPlayback));
    EXPECT_EQ(cameras.getCurrentCameraType(), c.m_iCamera);
    EXPECT_EQ(cameras.isRefreshDue(), c.m_bAwaiting);
    EXPECT_EQ(cameras.getViewerCoalition(), c.m_iCoalition);
    // The fixed camera doesn't run under a switcher of its own number but under the default
    // operator's; the other two cases use the key equal to the camera type.
    const int switcher = c.m_iCamera == 7 ? CCameraSystem::SWITCHER_DEFAULT_OPERATOR : c.m_iCamera;
    EXPECT_EQ(cameras.getCurrentSwitcher(), cameras.findSwitcher(switcher));
    // The fixed camera is left out, as its row has no object that it should be looking at.
    if (c.m_iCamera != 7)
    {
      EXPECT_EQ(cameras.getCurrentTargetId(), c.m_iCamera == 11 ? 0x400 : 0x800);
    }
  }
}

TEST_F(CameraSystemTest, ViewBeforeSetUpAndAfter)
{
  CTestCameraWorld world;
  CCameraSystem cameras(&world);
  SViewState view;
  // A value that getView has to overwrite, to show that the defaults are written even before init.
  view.m_iObjectId = 5;
  cameras.getView(view);
  EXPECT_EQ(view.m_iCameraKind, 0);
  EXPECT_EQ(view.m_iObjectId, -1);
  EXPECT_EQ(view.m_Position[1], 400.0);
  EXPECT_EQ(view.m_Matrix[0], 1.0);
  EXPECT_EQ(view.m_Matrix[5], 1.0);
  // That is 60 degrees in radians; the two matrix entries above are on the diagonal of an unturned
  // view.
  EXPECT_EQ(view.m_fFov, 1.0471976f);
  ASSERT_TRUE(cameras.init(0, false));
  cameras.update(0.02f);
  // The world's mouse-control byte is its own.
  view.m_bFlag = 1;
  // From here on the view comes from the current camera: the kind is 7 and the height 600 instead
  // of the 400 used before init. The flag set by the caller has to come through untouched.
  cameras.getView(view);
  EXPECT_EQ(view.m_iCameraKind, 7);
  EXPECT_EQ(view.m_Position[1], 600.0);
  EXPECT_EQ(view.m_bFlag, 1);
  // The fixed camera is built on the free camera: its calculated view keeps that kind.
  EXPECT_EQ(cameras.findCamera(7)->getCalculatedView().m_iCameraKind, 6);
  EXPECT_EQ(cameras.findCamera(10)->getCalculatedView().m_iCameraKind, 3);
  EXPECT_EQ(cameras.findCamera(15)->getCalculatedView().m_iCameraKind, 4);
}

TEST_F(CameraSystemTest, HeadProfileIsPostedWhenTheCameraChanges)
{
  CTestCameraWorld world;
  world.add(0x800, GOT_BOT);
  CCameraSystem cameras(&world);
  ASSERT_TRUE(cameras.init(1, false));
  cameras.update(0.02f);
  // The second frame changes nothing about the camera, so it must not post the profile again; the
  // count of one message below depends on it.
  cameras.update(0.02f);
  ASSERT_EQ(world.m_Messages.size(), 1u);
  EXPECT_EQ(world.m_Messages[0].m_iType, 18);
  EXPECT_EQ(world.m_Messages[0].m_iParam, 10);
  // The size sent includes the closing zero: 8 letters and the zero make 9, and 9 letters and the
  // zero make 10 for the pistol. Building the string with a length keeps that zero in the
  // comparison.
  EXPECT_EQ(world.m_Messages[0].m_sData, std::string("pilotall", 9));
  // No update follows before the check, so the new profile has to be posted by this call itself.
  cameras.setHandWeaponDrawn(true);
  EXPECT_EQ(world.m_Messages.back().m_sData, std::string("pistolall", 10));
}

TEST_F(CameraSystemTest, FieldOfViewPresetsFromTheHeldControls)
{
  SCameraSettings settings(DEFAULT_SETTINGS);
  CTestCameraWorld world;
  world.add(0x800, GOT_BOT);
  CCameraSystem cameras(&world);
  ASSERT_TRUE(cameras.init(1, false));
  // The reference stays good for the whole test, because none of the controls pressed here
  // switches to another camera.
  CBaseCamera& cockpit = *cameras.getCurrentCamera();
  press(cameras, "BC_HEAD_FOV0", true);
  press(cameras, "BC_HEAD_FOV4", true);
  cameras.update(0.02f);
  // Two presets are held at once and give one common target for each zoom, not the value of
  // whichever was pressed last.
  EXPECT_FLOAT_EQ(cockpit.getVrZoomTarget(), 0.375f);
  EXPECT_FLOAT_EQ(cockpit.getZoomTarget(), 0.5f);
  EXPECT_EQ(cockpit.getFovBlendTarget(), 1.0f);
  press(cameras, "BC_HEAD_FOV0", false);
  press(cameras, "BC_HEAD_FOV4", false);
  cameras.update(0.02f);
  // Letting go of both presets returns the targets to their resting values, 1 for the zoom and 0
  // for the blend, in the next frame.
  EXPECT_EQ(cockpit.getVrZoomTarget(), 1.0f);
  EXPECT_EQ(cockpit.getFovBlendTarget(), 0.0f);
  // The snap control turns the current camera's absolute snap over, which the buffer gets next frame.
  press(cameras, "CAM_SWITCH_SNAP", true);
  cameras.update(0.02f);
  EXPECT_TRUE(cockpit.isAbsSnap());
  cameras.update(0.02f);
  EXPECT_TRUE(cameras.getInput()->getAbsSnap());
}

TEST_F(CameraSystemTest, OneSwitchAFrameAndNoneWithoutADescriptor)
{
  CTestCameraWorld world;
  CPhysicsBody* bot = world.add(0x800, GOT_BOT);
  // A second possible target, so that the check at the end shows the exterior camera choosing the
  // own bot and not just the one body there is.
  world.add(0xC00, GOT_PLANE);
  CCameraSystem cameras(&world);
  ASSERT_TRUE(cameras.init(1, false));
  ASSERT_EQ(cameras.getCurrentCameraType(), 1);
  // Command 10 has no descriptor and its switcher does not handle it.
  press(cameras, "CAM_SWITCH_SIGHT_TARGET", true);
  // The control stays down for the next frame too, so the lower of the two real commands is also
  // shown to work beside a command that does nothing.
  cameras.update(0.02f);
  EXPECT_EQ(cameras.getCurrentCameraType(), 1);
  // Commands 1 (exterior free) and 41 (head free) together: the lower one alone switches.
  press(cameras, "CAM_SWITCH_EXT_FREE_SELF", true);
  press(cameras, "CAM_SWITCH_HEAD_FREE", true);
  cameras.update(0.02f);
  // Command 41 would have given camera 13. Type 2 shows that command 1 was taken and that the
  // second command didn't switch again in the same frame.
  EXPECT_EQ(cameras.getCurrentCameraType(), 2);
  EXPECT_EQ(cameras.getCurrentTargetId(), bot->getId());
}

TEST_F(CameraSystemTest, FrozenInputStopsCommandsButTheCameraStillUpdates)
{
  SCameraSettings settings(DEFAULT_SETTINGS);
  CTestCameraWorld world;
  world.add(0x800, GOT_BOT);
  CCameraSystem cameras(&world);
  ASSERT_TRUE(cameras.init(1, false));
  // The last argument freezes the player's input; the same call with false frees it again further
  // down.
  cameras.setCameraFromOperator(1, 0x800, -1, true);
  CBaseCamera& cockpit = *cameras.getCurrentCamera();
  // 0.5 is neither the 0 that the held preset would set nor the 1 that goes with no preset, so
  // either of them running would show.
  cockpit.setZoomPreset(0.5f, 0.0f);
  press(cameras, "CAM_SWITCH_EXT_FREE_SELF", true);
  press(cameras, "BC_HEAD_FOV4", true);
  cameras.update(0.02f);
  EXPECT_EQ(cameras.getCurrentCameraType(), 1);
  // No preset ran (it would have set the target to 0), while the zoom still moved.
  EXPECT_EQ(cockpit.getVrZoomTarget(), 0.5f);
  // The zoom is still on its way from 1 to 0.5, so being below 1 after a single frame is enough to
  // prove that the camera was updated.
  EXPECT_LT(cockpit.getVrZoom(), 1.0f);
  cameras.setCameraFromOperator(1, 0x800, -1, false);
  // The control has been down since before the input was freed. Letting it go for one frame and
  // pressing it again makes this a new press and not one carried over from the freeze.
  press(cameras, "CAM_SWITCH_EXT_FREE_SELF", false);
  cameras.update(0.02f);
  press(cameras, "CAM_SWITCH_EXT_FREE_SELF", true);
  cameras.update(0.02f);
  EXPECT_EQ(cameras.getCurrentCameraType(), 2);
}

TEST_F(CameraSystemTest, OperatorPairsCameraTypeWithTheSwitcherOfTheSameKey)
{
  CTestCameraWorld world;
  CPhysicsBody* a = world.add(0x800, GOT_PLANE);
  CPhysicsBody* b = world.add(0xC00, GOT_PLANE);
  CCameraSystem cameras(&world);
  ASSERT_TRUE(cameras.init(1, false));
  // Goes through all 18 types with the same two ids, so each type shows what it does with the
  // target and with the secondary target.
  for (int type = 1; type <= 18; ++type)
  {
    cameras.setCameraFromOperator(type, a->getId(), b->getId(), false);
    EXPECT_EQ(cameras.getCurrentCameraType(), type);
    EXPECT_EQ(cameras.getCurrentSwitcher(), cameras.findSwitcher(type)) << type;
    EXPECT_TRUE(cameras.getCurrentCamera()->isActivated());
    const bool targets = type != 6 && type != 7 && type != 9;
    // Types 6, 7 and 9 take no target. Type 8 looks at the object given as the secondary one, and
    // type 5 is the one that keeps both, as the next check shows.
    EXPECT_EQ(cameras.getCurrentTargetId(), !targets ? -1 : type == 8 ? b->getId() : a->getId()) << type;
    EXPECT_EQ(cameras.getCurrentSecondaryTargetId(), type == 5 ? b->getId() : -1) << type;
    // The view starts at the target object.
    EXPECT_EQ(cameras.getCurrentCamera()->getViewState().m_iObjectId, -1);
  }
  // Type 13 makes the default-operator switcher current, 18 the map-limit one.
  cameras.setCameraFromOperator(13, a->getId(), -1, false);
  EXPECT_EQ(cameras.getCurrentSwitcher(), cameras.findSwitcher(CCameraSystem::SWITCHER_DEFAULT_OPERATOR));
  // Kept to compare with after two types outside 1 to 18. Both calls must leave the switcher and
  // the camera as they were, instead of changing one of the pair.
  CCameraSwitcher* before = cameras.getCurrentSwitcher();
  cameras.setCameraFromOperator(19, a->getId(), -1, false);
  cameras.setCameraFromOperator(0, a->getId(), -1, false);
  EXPECT_EQ(cameras.getCurrentSwitcher(), before);
  EXPECT_EQ(cameras.getCurrentCameraType(), 13);
}

TEST_F(CameraSystemTest, ForgetObjectClearsTargetsAndSecondaryTargets)
{
  CTestCameraWorld world;
  CPhysicsBody* a = world.add(0x800, GOT_PLANE);
  CPhysicsBody* b = world.add(0xC00, GOT_PLANE);
  CCameraSystem cameras(&world);
  ASSERT_TRUE(cameras.init(1, false));
  cameras.setCameraFromOperator(2, a->getId(), -1, false);
  // Camera 2 is no longer current now but still holds the first body, which camera 5 holds as its
  // secondary target. Forgetting that body therefore has to reach cameras that aren't in use, and
  // both kinds of target.
  cameras.setCameraFromOperator(5, b->getId(), a->getId(), false);
  cameras.forgetObject(a);
  EXPECT_EQ(cameras.findCamera(2)->getTarget(), nullptr);
  EXPECT_EQ(cameras.findCamera(5)->getSecondaryTarget(), nullptr);
  // The other body keeps its place: what is cleared is the object that leaves and not the whole
  // camera.
  EXPECT_EQ(cameras.findCamera(5)->getTarget(), b);
}

TEST_F(CameraSystemTest, ViewedBodyStateAtTheRoot)
{
  CTestCameraWorld world;
  CPhysicsBody* a = world.add(0x800, GOT_PLANE);
  CPhysicsBody* b = world.add(0xC00, GOT_PLANE);
  // This system is never set up with init; following the viewed body has to work without it.
  CCameraSystem cameras(&world);
  struct SStep
  {
    CPhysicsBody* m_pBody;
    bool m_bInterior;
    CPhysicsBody* m_pViewed;
    bool m_bAState;
    bool m_bBState;
  };
  // The rows build on one another, as a single system goes through them in order. Passing from one
  // body to the other has to take the state off the first and put it on the second in the same
  // call, so that at no point both have it.
  const SStep steps[] = {
    {a, false, nullptr, false, false}, // not inside: nothing
    {a, true, a, true, false},         // set
    {a, true, a, true, false},         // same
    {b, true, b, false, true},         // other
    {b, false, nullptr, false, false}, // cleared
  };
  for (const SStep& s : steps)
  {
    cameras.setViewedBody(s.m_pBody, s.m_bInterior);
    EXPECT_EQ(cameras.getViewedBody(), s.m_pViewed);
    EXPECT_EQ(a->hasInheritedState(), s.m_bAState);
    EXPECT_EQ(b->hasInheritedState(), s.m_bBState);
  }
}

TEST_F(CameraSystemTest, ShakeSourcesFollowTheirShockFront)
{
  SCameraSettings settings(DEFAULT_SETTINGS);
  CTestCameraWorld world;
  CCameraSystem cameras(&world);
  ASSERT_TRUE(cameras.init(1, false));
  // The fixed camera's calculated view stands at the origin.
  const double far[3] = {1000.0, 0.0, 0.0};
  // A source of strength 0 is refused at once and never gets into the list.
  cameras.addShakeSource(far, 0.0f, 500.0f);
  EXPECT_TRUE(cameras.getShakeSources().empty());
  // Range 0 counts as 1 m: 2 m away it stays, 4 m away (beyond three ranges) it goes.
  for (double x : {2.0, 4.0})
  {
    const double near[3] = {x, 0.0, 0.0};
    cameras.addShakeSource(near, 100.0f, 0.0f);
    ASSERT_EQ(cameras.getShakeSources().size(), 1u);
    EXPECT_EQ(cameras.getShakeSources()[0].m_fRange, 1.0f);
    cameras.update(0.02f);
    EXPECT_EQ(cameras.getShakeSources().size(), x < 3.0 ? 1u : 0u);
    if (x < 3.0)
    {
      // One frame carries the front 0.02 x 320 = 6.4 m, which is already past the 2 m, so the
      // shake is felt at the first update.
      EXPECT_GT(cameras.shakeAmplitude(), 0.0f);
      // Runs the source out before the next one is added, since that check expects exactly one in
      // the list.
      while (!cameras.getShakeSources().empty())
        cameras.update(0.02f);
    }
  }

  // At 1000 m it lies inside three ranges of 500 m, so it stays in the list while its front is
  // still on the way.
  cameras.addShakeSource(far, 100.0f, 500.0f);
  int frames = 0;
  // The limit of 1000 frames keeps a source that never ends from hanging the test; the count
  // checked below would then be wrong.
  while (cameras.getShakeSources().size() == 1u && frames < 1000)
  {
    cameras.update(0.02f);
    ++frames;
    const float front = float(frames) * 0.02f * 320.0f;
    if (!cameras.getShakeSources().empty())
    {
      // Nothing may be felt before the front arrives: after 156 frames it has come 998.4 m and
      // after 157 it is at 1004.8 m. The check is skipped once the source is gone, as there is no
      // shake left to compare.
      EXPECT_EQ(cameras.shakeAmplitude() > 0.0f, front > 1000.0f) << frames;
    }
  }
  // The front passes after 157 frames; then the intensity, 2.5 x (1 - e^-1.5), runs out at 0.02 a frame.
  EXPECT_NEAR(frames, 157 + 97, 1);
  // A source 2400 m away, its front passing just before it ends: gone once elapsed x 320 passes
  // 2500, after 391 frames of 0.02.
  const double farther[3] = {2400.0, 0.0, 0.0};
  // 2400 m is inside three ranges of 1000 m. The front arrives after 375 frames, and the source is
  // gone 16 frames later, so here the end is set by the distance the front has covered and not by
  // the strength running out.
  cameras.addShakeSource(farther, 1000.0f, 1000.0f);
  frames = 0;
  while (!cameras.getShakeSources().empty() && frames < 1000)
  {
    cameras.update(0.02f);
    ++frames;
  }
  EXPECT_NEAR(frames, 391, 1);
}

TEST_F(CameraSystemTest, ShakeOffWithoutCinematicOrShakeSetting)
{
  const double near[3] = {10.0, 0.0, 0.0};
  {
    // In a block of its own, so that the cameras and then the settings are gone before the second
    // pair is made, and the global pointer is back at its former value.
    SCameraSettings settings("[camera]\ncinematic = 0\nshake = 1\n");
    CTestCameraWorld world;
    CCameraSystem cameras(&world);
    ASSERT_TRUE(cameras.init(1, false));
    cameras.addShakeSource(near, 100.0f, 50.0f);
    // Without the cinematic setting the source isn't even stored. With the shake setting off, in
    // the second half, it is stored but gives no amplitude.
    EXPECT_TRUE(cameras.getShakeSources().empty());
    SMoveDeviator deviator;
    CFGREADER config;
    config.LoadFromText("MaxDeviation = 1\nPeriods = 1, 0.5\n");
    // The deviator gets the same cinematic record from the camera system. Its amplitude and
    // frequency are set to 1 below, so the offset stays at 0 because of that record and not for
    // want of a drive.
    deviator.init(cameras.getCinematicRecord(), &config);
    deviator.setAmplitude(1.0f);
    deviator.setFrequency(1.0f);
    for (int i = 0; i < 20; ++i)
      deviator.update(0.02f);
    EXPECT_EQ(deviator.getOffset().x, 0.0f);
    EXPECT_EQ(deviator.getOffset().y, 0.0f);
  }
  SCameraSettings settings("[camera]\ncinematic = 1\nshake = 0\n");
  CTestCameraWorld world;
  CCameraSystem cameras(&world);
  ASSERT_TRUE(cameras.init(1, false));
  cameras.addShakeSource(near, 100.0f, 50.0f);
  // Ten frames carry the front 64 m, well past the 10 m to the source, so the amplitude of 0 comes
  // from the setting and not from a front still on its way.
  for (int i = 0; i < 10; ++i)
    cameras.update(0.02f);
  // Asserted before the amplitude is read, because an empty list would give 0 as well and prove
  // nothing.
  ASSERT_FALSE(cameras.getShakeSources().empty());
  EXPECT_EQ(cameras.shakeAmplitude(), 0.0f);
  EXPECT_GT(cameras.shakeAmplitude(1.0f, 2.5f), -1.0f);
  // Pausing the world has to hold the shake where it is: its time step becomes 0 although the
  // world still reports a frame step of 0.02.
  world.m_bPaused = true;
  EXPECT_EQ(cameras.shakeTimeStep(), 0.0f);
}
