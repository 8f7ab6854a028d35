// The camera system of a server's mission: with no player the fixed camera under the
// default-operator switcher waits for one, and its view is the world's and the camera track's
// every frame.
#include "cameras/CameraSwitcher.h"
#include "cameras/CameraSystem.h"
#include "recording/tracks/RecorderFactory.h"
#include "tests/interfaces/common/TempDir.h"
#include "tests/mission/MissionWorld.h"

#include <gtest/gtest.h>

using namespace SimulationSystem;

TEST(MissionCameras, WithoutAPlayerTheFixedCameraWaitsAndGivesTheView)
{
  CDataFolderScope folder;
  CMissionWorld world;
  ASSERT_EQ(loadServerMission(world, DOGFIGHT_MISSION), 1);
  world.command(SCMD_START);
  CCameraSystem* cameras = world.getCameraSystem();
  ASSERT_NE(cameras, nullptr);
  ASSERT_TRUE(cameras->isReady());
  CTempDir dir;
  CRecorderFactoryCameras track(&world);
  ASSERT_TRUE(track.open(dir.file("camera.tc").c_str(), false));
  for (int i = 0; i < 3; ++i)
  {
    world.passFrame();
    EXPECT_TRUE(track.tick());
    EXPECT_EQ(cameras->getCurrentCameraType(), CCameraSystem::CT_FIXED);
    EXPECT_EQ(cameras->getCurrentSwitcher(), cameras->findSwitcher(CCameraSystem::SWITCHER_DEFAULT_OPERATOR));
    EXPECT_TRUE(cameras->isRefreshDue());
    const SViewState& view = world.getViewState();
    EXPECT_EQ(view.m_iCameraKind, CCameraSystem::CT_FIXED);
    EXPECT_EQ(view.m_Position[1], 600.0);
    // The position is copied into the translation row.
    EXPECT_EQ(view.m_Matrix[13], 600.0);
    EXPECT_EQ(view.m_Matrix[0], 1.0);
    // What the camera track records of the frame.
    const STrackView recorded = world.getTrackView();
    EXPECT_EQ(recorded.m_Position[1], 600.0);
    EXPECT_EQ(recorded.m_Rotation[0], 1.0);
    EXPECT_FALSE(recorded.m_bInside);
  }
  track.close();
  closeServerMission(world);
  EXPECT_EQ(world.getCameraSystem(), nullptr);
}
