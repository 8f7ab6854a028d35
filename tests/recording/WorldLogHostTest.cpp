// The log over a real world: bodies found by their ids with their countries and mission-object
// names, a player's gunner relevant through its parent's flag, the mission's ticks, calendar,
// clock and type in the lines and in message 13.
#include "LogFiles.h"
#include "interfaces/registry/CommonSettings.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/GameMission.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/PhysicsBody.h"
#include "recording/MissionLogs.h"
#include "simulation/SimulationThread.h"
#include "simulation/WorldLogHost.h"

#include <OpenThreads/ScopedLock>

#include <gtest/gtest.h>

using namespace SimulationSystem;

namespace
{
class CLoggedBody : public CPhysicsBody
{
public:
  CLoggedBody(std::int32_t gid, IObjectWorld* world, std::int32_t flags)
    : CPhysicsBody(gid, 0, world, GOT_PLANE)
  {
    // The plane is built with 1 and the gunner with 0, so the gunner can only count as relevant
    // through the plane it hangs on.
    m_InfoFlags = flags;
  }
};

// Deletes the bodies that the test handed to the factory.
class CDeleter : public CCreator
{
public:
  bool destroy(CGameObject* object) override
  {
    delete object;
    return object != nullptr;
  }
};
} // namespace

TEST(WorldLogHost, PlayersGunnerIsAnnouncedAfterItsPlane)
{
  CLogFolder folder;
  CCommonSettings store;
  // The global settings pointer aims at a local store for the length of the test, so the old
  // pointer is kept here and put back on the last line.
  CCommonSettings* saved = g_pCommonSettings;
  g_pCommonSettings = &store;
  store.LoadFromText("[system]\nmission_text_log = 1\n");
  CSimulationThread world(nullptr, false, true);
  CDeleter deleter;
  CGameObjectFactory factory(&world, "LuaScripts/WorldObjects/");
  // The ids come out as 1028 for the plane and 1029 for the gunner, the numbers that the expected
  // lines carry in ID and PID.
  CLoggedBody* plane = new CLoggedBody(1024 + 4, &world, 1);
  CLoggedBody* gunner = new CLoggedBody(1024 + 5, &world, 0);
  plane->setName("Yak-1");
  gunner->setName("Gunner");
  gunner->setMissionObjectName("Rear gunner");
  plane->getAttr().m_CountryID = 201;
  gunner->getAttr().m_CountryID = 201;
  gunner->setParent(plane);
  for (CGameObject* object : {static_cast<CGameObject*>(plane), static_cast<CGameObject*>(gunner)})
  {
    factory.registerObject(object, &deleter, "test", 0);
    // The lock is taken anew for each body and held only while the world's object list changes.
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(world.getWorldMutex());
    ASSERT_TRUE(world.addObject(object, true));
  }
  CGameMission mission(1024 * 6 + 4, 0, &world);
  MissionManagerSpace::MissionManager manager;
  mission.attachMissionManager(&manager);
  mission.setMissionType(2);
  mission.setMissionDate(15, 8, 1942);
  mission.setTimeOfDay(6, 30, 5.75f);
  {
    CMissionLogs logs(std::make_unique<CWorldLogHost>(&world));
    SMissionEvent takeoff;
    takeoff.m_iAType = MLE_TAKEOFF;
    takeoff.m_Place.m_iObject = gunner->getId();
    // The same event is logged twice. Here no mission is in the world yet, so nothing is queued;
    // once the mission runs it produces lines.
    logs.logEvent(takeoff);
    EXPECT_EQ(logs.getBinLogger()->getQueuedCount(), 0u) << "nothing without a game mission";

    {
      // The mission registers as a mission load adds it; its announcement is not looked at here.
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(world.getWorldMutex());
      world.addObject(&mission, true);
    }
    SStructMessageList announced;
    world.PeekOutMessages(announced);
    CAsyncMessageQueue::freeMessages(announced);
    logs.newMission(0);
    for (int i = 0; i < 3; ++i)
      mission.update(0.02f);
    // The mission's own posts (date, lists) are not looked at here.
    world.PeekOutMessages(announced);
    // Emptying the queue here lets the later check demand exactly one message, the one that
    // newPart posts.
    CAsyncMessageQueue::freeMessages(announced);
    SMissionEvent start;
    start.m_iAType = MLE_MISSION_START;
    logs.logEvent(start);
    // One takeoff yields three lines. The plane is announced first, because the gunner's line
    // names it as PID 1028, and the takeoff itself follows. The three updates since newMission
    // show as T:3, and the 5.75 seconds of the clock are written as 5.
    logs.logEvent(takeoff);
    logs.newPart(0, "part", true);
    EXPECT_EQ(readLines("part.txt"),
              (std::vector<std::string>{"T:0 AType:15 VER:17",
                                        "T:3 AType:0 GDate:1942.8.15 GTime:6:30:5 MFile: MID: GType:0 CNTRS: SETTS: "
                                        "MODS:0 PRESET:0 AQMID:0 ROUNDS: 0 POINTS: 0",
                                        "T:3 AType:12 ID:1028 TYPE:Yak-1 COUNTRY:201 NAME:Yak-1 PID:-1 "
                                        "POS(0.0000,0.0000,0.0000)",
                                        "T:3 AType:12 ID:1029 TYPE:Gunner COUNTRY:201 NAME:Rear gunner PID:1028 "
                                        "POS(0.0000,0.0000,0.0000)",
                                        "T:3 AType:5 PID:1029 POS(0.0000, 0.0000, 0.0000)"}));
    SStructMessageList messages;
    world.PeekOutMessages(messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front().m_iType, 13);
    // Bit 24 is set and the low bits hold the mission type 2, together 16777218.
    EXPECT_EQ(messages.front().m_iParam2, (1 << 24) | 2);
    CAsyncMessageQueue::freeMessages(messages);
  }
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(world.getWorldMutex());
    // The mission is a local object that is destroyed before the world, so it has to leave the
    // registry first.
    world.unregisterObject(&mission);
  }
  // The link between the bodies is cut before the world and the factory go down.
  gunner->setParent(nullptr);
  g_pCommonSettings = saved;
}
