#include "simulation/SimulationThread.h"
#include "tests/simulation/frame/FrameWorld.h"

#include "interfaces/input/InputBuffer.h"

#include <gtest/gtest.h>

namespace
{
using namespace inputinterface;

TEST(InputFrameTest, TheWorldMakesTwoBuffersAndClosesAPlayerStepEachFrame)
{
  CFrameWorld world;
  // Controllers take the player buffer from the world their objects live in.
  InputBuffer* player = static_cast<SimulationSystem::IObjectWorld&>(world).getInputBuffer();
  ASSERT_NE(player, nullptr);
  ASSERT_NE(world.getToolInput(), nullptr);
  EXPECT_NE(player, world.getToolInput());

  world.begin();
  IControl* control = player->regControl(ICK_BUTTON, "SwitchPilot", nullptr);
  ASSERT_NE(control, nullptr);
  SControlData held;
  held.m_dValue = 1.0;
  control->getValue()->set(held);
  // The step stays open until a frame closes it.
  EXPECT_FALSE(isDown(control->getValue()));
  const int frames[] = {1, 2};
  for (int frame : frames)
  {
    world.passFrame();
    // The first frame sees the press, the next only the held button.
    EXPECT_EQ(isDown(control->getValue()), frame == 1);
    EXPECT_TRUE(isPressed(control->getValue()));
  }
}
} // namespace
