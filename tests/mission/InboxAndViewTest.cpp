// The simulation's inbox records without a feature of their own, its snap-mode post, the view
// tests and the craft option defaults.
#include "MissionWorld.h"

#include "interfaces/common/UVarValues.h"

#include <gtest/gtest.h>

using namespace SimulationSystem;

TEST(SimulationView, DistanceSizeAndFrustum)
{
  CDataFolderScope folder;
  CMissionWorld world;
  // Looking along +x from the origin.
  double* matrix = world.getViewState().m_Matrix;
  matrix[0] = matrix[5] = matrix[10] = matrix[15] = 1.0;
  const double far[3] = {9500.0, 0.0, 0.0};
  EXPECT_FALSE(world.isVisibleFromView(far, 1000.0f, true));
  const double at1000[3] = {1000.0, 0.0, 0.0};
  EXPECT_FALSE(world.isVisibleFromView(at1000, 1.0f, true));
  EXPECT_TRUE(world.isVisibleFromView(at1000, 2.0f, true));
  EXPECT_TRUE(world.isVisibleFromView(at1000, 2.0f, false));
  const double aside[3] = {100.0, 500.0, 0.0};
  EXPECT_FALSE(world.isVisibleFromView(aside, 2.0f, false));
  EXPECT_TRUE(world.isVisibleFromView(aside, 2.0f, true));

  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const double behind[3] = {-1.5, 0.0, 0.0};
  EXPECT_EQ(world.isInViewFrustum(identity, 0.577f, behind, 1.0f, 0.0f), 0);
  const double touching[3] = {-0.5, 0.0, 0.0};
  EXPECT_EQ(world.isInViewFrustum(identity, 0.577f, touching, 1.0f, 0.0f), 1);
  const double beyond[3] = {10002.0, 0.0, 0.0};
  EXPECT_EQ(world.isInViewFrustum(identity, 0.577f, beyond, 1.0f, 0.0f), 0);
  EXPECT_EQ(world.isInViewFrustum(identity, 0.577f, beyond, 1.0f, 20000.0f), 1);
}

TEST(SimulationView, DefaultCraftOptions)
{
  std::int32_t values[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  CSimulationThread::fillDefaultCraftOptionValues(values);
  EXPECT_EQ(std::vector<std::int32_t>(values, values + 9), (std::vector<std::int32_t>{0, 0, 0, 0, -2, 1, 0, 0, 0}));
  SUVarValuesTable table;
  table.addRow().set("name", "first");
  CSimulationThread::fillDefaultCraftOptions(table);
  ASSERT_EQ(table.size(), 9u);
  EXPECT_EQ(table[0].getText("name"), "first");
  EXPECT_EQ(table[4].getInt("value", 7), -2);
  EXPECT_EQ(table[5].getInt("value", 7), 1);
  EXPECT_EQ(table[8].getInt("value", 7), 0);
}

TEST(SimulationInbox, SelectionListsSightSettingsAndSnapMode)
{
  CDataFolderScope folder;
  CMissionWorld world;
  for (int id = 20; id <= 24; ++id)
    ASSERT_TRUE(world.postMessage(id, 0, nullptr));
  const float sight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(world.postMessage(35, 31, sight));
  world.pass();
  SStructMessageList posted;
  world.PeekOutMessages(posted);
  std::vector<std::int32_t> types;
  for (SStructMessage& message : posted)
  {
    types.push_back(message.m_iType);
    EXPECT_EQ(message.m_iSize, 0);
    message.freeData();
  }
  EXPECT_EQ(types, (std::vector<std::int32_t>{37, 38, 39, 40, 41}));
  EXPECT_EQ(world.getSightSettings()[0], 1000.0f);
  ASSERT_TRUE(world.postMessage(35, sizeof(sight), sight));
  world.pass();
  EXPECT_EQ(world.getSightSettings()[7], 8.0f);

  world.postSnapMode("cockpit");
  std::vector<SStructMessage> snap = world.take(65);
  ASSERT_EQ(snap.size(), 1u);
  const SUVarValues record(reinterpret_cast<const char*>(snap[0].m_pData));
  EXPECT_EQ(record.getText("property"), "defaultsnapmode");
  EXPECT_EQ(record.getText("value"), "cockpit");
  EXPECT_EQ(snap[0].m_pData[snap[0].m_iSize - 1], 0);
  freeAll(snap);
}

TEST(SimulationInbox, LobbySlotRequestAndEndOnlyWhileRunning)
{
  CDataFolderScope folder;
  CManualClock clock{1000000};
  CMissionWorld world;
  ASSERT_EQ(loadServerMission(world, clock), 1);
  CGameMission* mission = world.getMission();
  ASSERT_EQ(mission->getState(), GMS_LOBBY);
  mission->setSlotCount(2);
  for (int i = 0; i < 2; ++i)
  {
    mission->editSlots()[i].m_iOccupant = -1;
    mission->editSlots()[i].m_iObjectId = 100 + i;
  }
  const std::int32_t slot = 1;
  ASSERT_TRUE(world.postMessage(16, 2, &slot));
  world.pass();
  EXPECT_EQ(mission->getSlots()[1].m_iOccupant, -1);
  ASSERT_TRUE(world.postMessage(16, sizeof(slot), &slot));
  // The end of the mission is refused while the world does not run.
  ASSERT_TRUE(world.postMessage(3, 0, nullptr));
  world.pass();
  EXPECT_EQ(mission->getSlots()[1].m_iOccupant, 0);
  EXPECT_EQ(mission->getState(), GMS_LOBBY);
  closeServerMission(world);
}
