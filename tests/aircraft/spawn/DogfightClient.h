#pragma once
// One client process joined to a dogfight server of this process as a player joins, for the
// tests that follow that client's aircraft through a whole test.
#include "MissionWorld.h"
#include "PeerProcess.h"

#include "RegisteredClasses.h"
#include "objects/GameObjectFactory.h"
#include "tests/mission/peer/ClientJoin.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

template <class TWorld>
class TDogfightClientTest : public ::testing::Test
{
protected:
  explicit TDogfightClientTest(const char* serverName) : m_sServerName(serverName) {}

  void SetUp() override
  {
    SimulationSystem::CGameObjectFactory::setClassTable(&SimulationSystem::registerObjectClasses);
    SServerDesc rules;
    rules.m_iRoundTime = -1;
    const int port = startDogfightServer(m_World, rules, m_sServerName);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(m_Client.start(MISSION_CLIENT));
    m_iIndex = joinLoopbackServer(m_Client, "u1", "Pilot1", port, "dogfight");
    ASSERT_GE(m_iIndex, 0);
  }

  void TearDown() override
  {
    m_Client.send("quit");
    stopLoopbackServer(m_World);
    SimulationSystem::CGameObjectFactory::setClassTable(nullptr);
  }

  TOnThreadWorld<TWorld> m_World;
  CPeerProcess m_Client;
  int m_iIndex = -1;

private:
  const char* m_sServerName;
};
