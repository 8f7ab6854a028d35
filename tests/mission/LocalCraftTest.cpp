// The local player's crafts through the simulation's inbox and seat change, on the world's own
// thread: seat locks, a passenger asked out, and the gun positions of a craft, its places and a
// turret.
#include "MissionWorld.h"
#include "crew/bot/Bot.h"
#include "interfaces/common/CfgReader.h"
#include "objects/Controlled.h"
#include "tests/support/OnThreadWorld.h"
#include "turrets/Turret.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// A body of the class T made from a configuration text, as the factory would make it.
template <class T>
class TConfigured : public T
{
public:
  TConfigured(std::int32_t gid, IObjectWorld* world, const std::string& text) : T(gid, 0, world)
  {
    m_Config.LoadFromText(text, "LuaScripts/WorldObjects/Configured.txt");
    this->init(&m_Config, nullptr);
  }

private:
  CFGREADER m_Config;
};

const std::string LOCAL_CRAFT = "class_name = CControlled\n[attach 0]\n[end]\n[attach 1]\n[end]\n[attach 2]\n[end]\n";
const std::string PLACE = "class_name = CControlled\nmp_site = 1\n[attach 0]\n[end]\n";
// A position change ends within the one step the test gives it.
const std::string TURRET = "class_name = CTurret\nmp_site = 1\nPositionChangeTime = 0.01\n[attach 0]\n[end]\n[TurretsPos]\n[end]\n[TurretsPos]\n[end]\n";

class LocalCraftTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(startMissionThread(m_World, COOP_MISSION));
    ASSERT_NE(m_World.getMission(), nullptr);
  }
  void TearDown() override
  {
    m_World.onThread([&] {
      for (auto it = m_Bodies.rbegin(); it != m_Bodies.rend(); ++it)
        m_World.leave(it->get());
    });
    while (!m_Bodies.empty())
      m_Bodies.pop_back();
    stopMissionThread(m_World);
  }

  // A crew bot, active crew, in the world.
  CBot* bot(std::int32_t flags = 0)
  {
    auto made = std::make_unique<TConfigured<CBot>>(nextGid(), &m_World, "class_name = CBot\n");
    made->setInfoFlags(ICrewMember::INFO_ACTIVE_CREW);
    made->setLocalFlags(flags);
    return add(std::move(made));
  }
  // A body of the configuration with a bot at its site 0.
  template <class T = CControlled>
  T* manned(const std::string& text, std::int32_t botFlags = 0)
  {
    T* body = add(std::make_unique<TConfigured<T>>(nextGid(), &m_World, text));
    attach(body, bot(botFlags), 0);
    return body;
  }
  template <class T>
  T* add(std::unique_ptr<T> made)
  {
    T* body = made.get();
    m_Bodies.push_back(std::move(made));
    m_World.onThread([&] { m_World.join(body); });
    return body;
  }
  // Bodies change on the world's thread only.
  void attach(CControlled* parent, CPhysicsBody* child, std::int32_t site)
  {
    m_World.onThread([&] {
      ASSERT_TRUE(parent->attachChild(child, site));
      parent->rebuildPlaceTable();
    });
  }
  std::int32_t nextGid() { return std::int32_t(900 + m_Bodies.size()) << 10; }
  void post(std::int32_t type, const void* value, std::uint32_t size) { ASSERT_TRUE(m_World.postMessage(type, size, value)); }

  CDataFolderScope m_Folder;
  TOnThreadWorld<CMissionWorld> m_World;
  std::vector<std::unique_ptr<CPhysicsBody>> m_Bodies;
};
} // namespace

// Inbox 34 locks and frees the seats of the crafts this peer drives for its player (local flag 2)
// that have a crew; inbox 33 asks the passenger who holds a place to take his bots out (message
// 40 to his peer, here this one, whose human bot goes), and nobody for a place only reserved or
// not there.
TEST_F(LocalCraftTest, TheInboxLocksTheLocalCraftsSeatsAndAsksAPassengerOut)
{
  CControlled* craft = manned(LOCAL_CRAFT);
  CControlled* other = manned(LOCAL_CRAFT);
  CBot* passenger = bot(1);
  for (CControlled* body : {craft, other})
    attach(body, manned(PLACE), 1);
  m_World.onThread([&] { craft->setLocalFlags(2); });
  bool locked[2] = {};
  auto lockSeats = [&](std::uint8_t value) {
    post(34, &value, 1);
    m_World.onThread([&] { locked[0] = craft->areSeatsLocked(), locked[1] = other->areSeatsLocked(); });
  };
  lockSeats(1);
  EXPECT_TRUE(locked[0]);
  EXPECT_FALSE(locked[1]);
  lockSeats(0);
  EXPECT_FALSE(locked[0]);

  auto askOut = [&](std::int32_t place) {
    post(33, &place, 4);
    std::uint8_t flag = 0;
    m_World.onThread([&] { flag = passenger->getStateFlag(); });
    return flag;
  };
  // A reservation is stamped with the craft's step count, which a step makes non-zero.
  m_World.onThread([&] {
    craft->update(0.02f);
    ASSERT_TRUE(craft->takeSeat(77, 1));
  });
  EXPECT_EQ(askOut(1), 0) << "reserved, nobody in it yet";
  EXPECT_EQ(askOut(2), 0) << "no such place";
  CControlled* taken = manned(PLACE);
  m_World.onThread([&] { ASSERT_TRUE(craft->attachChild(taken, 1)); });
  EXPECT_EQ(askOut(1), 1);
}

// The local crew member's seat change: the gun positions are the craft's own crew, then the place
// at each seat in seat order, a turret giving one per position; n takes the n-th, a turret's
// selecting that position; past the list nothing changes; -1 moves the focus on.
TEST_F(LocalCraftTest, SwitchSeatTakesTheGunPositionsInSeatOrder)
{
  CControlled* craft = manned(LOCAL_CRAFT, 1);
  CControlled* place = manned(PLACE);
  auto* turret = manned<CTurret>(TURRET);
  attach(craft, place, 1);
  attach(craft, turret, 2);
  std::vector<CBot*> crew;
  for (CControlled* body : {craft, place, static_cast<CControlled*>(turret)})
    crew.push_back(dynamic_cast<CBot*>(body->getCrewMember()));
  ASSERT_TRUE(crew[0] && crew[1] && crew[2]);
  std::vector<bool> focus;
  std::int32_t position = -1;
  auto switchTo = [&](std::int32_t index) {
    m_World.onThread([&] {
      m_World.switchSeat(index);
      turret->update(0.02f);
      focus.clear();
      for (const CBot* member : crew)
        focus.push_back((member->getLocalFlags() & ICrewMember::LOCAL_CONTROL_FOCUS) != 0);
      position = turret->getCurrentPosIndex();
    });
  };
  switchTo(1);
  EXPECT_EQ(focus, (std::vector<bool>{false, true, false}));
  for (const std::int32_t wanted : {0, 1, 0})
  {
    switchTo(2 + wanted);
    EXPECT_EQ(focus, (std::vector<bool>{false, false, true})) << wanted;
    EXPECT_EQ(position, wanted);
  }
  switchTo(4);
  EXPECT_EQ(focus, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(position, 0);
  switchTo(0);
  EXPECT_EQ(focus, (std::vector<bool>{true, false, false}));
  switchTo(-1);
  EXPECT_FALSE(focus[0]);
}
