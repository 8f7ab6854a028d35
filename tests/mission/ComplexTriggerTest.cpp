// Complex triggers in a loaded server world: which objects they watch, the events of appearing,
// entering, leaving, vanishing, damage and releases, and the script messages that carry them.
#include "MissionWorld.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MCU.h"
#include "interfaces/mission/MissionBlock.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/ReportedCraft.h"
#include "objects/CommandMonitor.h"
#include "platform/WinTime.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace SimulationSystem;
using MissionManagerSpace::SWorldMessage;

namespace
{
// A body of the given type at a position the test sets; stepped once already.
class CZoneBody : public CPhysicsBody
{
public:
  // A config text is parsed into the body's own m_Config and m_pConfig is pointed at it, so the
  // settings live exactly as long as the body. Without a text, m_pConfig stays as the base class
  // left it.
  CZoneBody(std::int32_t gid, IObjectWorld* world, std::int32_t type, const char* config = nullptr)
    : CPhysicsBody(gid, 0, world, type)
  {
    if (config)
    {
      m_Config.LoadFromText(config);
      m_pConfig = &m_Config;
    }
  }
  Vec3d getWorldPosition() const override { return m_Position; }
  Vec3f getVelocity() const override { return m_Velocity; }
  std::int32_t getUpdateCount() const override { return 1; }
  std::int32_t getInfoFlags() const override { return m_iInfo; }
  void setHealth(float health) { setCommand(CComplexTrigger::HEALTH_COMMAND, health, 0); }

  Vec3d m_Position{0, 0, 0};
  Vec3f m_Velocity{0, 0, 0};
  std::int32_t m_iInfo = 0;

private:
  CFGREADER m_Config;
};

// An aircraft that answers whether it is airborne.
class CZonePlane : public CZoneBody, public IAircraftReports
{
public:
  CZonePlane(std::int32_t gid, IObjectWorld* world) : CZoneBody(gid, world, GOT_PLANE) {}
  void readCraft(SCraftReading&) const override {}
  bool isAirborne() const override { return m_bAirborne; }
  void setAirborne(bool airborne) override { m_bAirborne = airborne; }
  float getTrueAltitude() const override { return 0.0f; }

  bool m_bAirborne = false;
};

// The coop example on a running server thread; the test moves bodies between frames.
class ComplexTriggerTest : public ::testing::Test
{
protected:
  // The trigger is moved to (1000, 0, 1000), the same centre that add() offsets its bodies from;
  // change one and the distances in the tests no longer hold. Each pointer is asserted before its
  // first use, because a fatal failure here keeps the test body from running.
  void SetUp() override
  {
    ASSERT_TRUE(startMissionThread(m_World, COOP_MISSION));
    m_pMission = m_World.getMission();
    ASSERT_NE(m_pMission, nullptr);
    // The mission's own trigger (entity 217): only objects of the entity map speak to the script.
    paused([&] { m_pTrigger = dynamic_cast<CComplexTrigger*>(m_pMission->findEntityObject(217)); });
    ASSERT_NE(m_pTrigger, nullptr);
    ASSERT_TRUE(m_pTrigger->isEnabled());
    paused([&] { m_pTrigger->setPosition(1000.0, 0.0, 1000.0); });
  }
  void TearDown() override
  {
    // The world holds plain pointers to bodies that m_Bodies owns, so they leave before the thread
    // is stopped. A body that a test already took out has a negative slot and is skipped, which
    // avoids a second leave.
    paused([&] {
      for (auto& body : m_Bodies)
        if (body->getWorldSlot() >= 0)
          m_World.leave(body.get());
    });
    stopMissionThread(m_World);
  }
  template <class F>
  void paused(F work)
  {
    // The value from beginPause must go back to the matching endPause. A failed ASSERT inside work
    // returns from that lambda only, so the pause still ends and the test goes on after the call.
    const int saved = m_World.beginPause();
    work();
    m_World.endPause(saved);
  }
  // A block as a mission file writes it, added to the running mission as the mission library
  // adds objects; its id.
  template <class TBlock>
  int addBlock(const std::string& keys)
  {
    // The keys are parsed, wrapped in a block reader and read into a fresh TBlock. The reader
    // writes its complaints into error, so that is checked only after read(). Call this outside
    // paused(), since it takes its own pause for the insertion.
    CFGREADER block;
    EXPECT_TRUE(block.LoadFromText(keys));
    std::string error;
    MissionManagerSpace::CMissionBlock reader(block, error);
    auto object = std::make_unique<TBlock>();
    object->read(reader);
    EXPECT_TRUE(error.empty()) << error;
    int id = 0;
    paused([&] {
      MissionManagerSpace::MissionManager* manager = m_World.getMissionManager();
      // Ownership passes to the manager here and object is empty afterwards. The id starts at 0,
      // so the check below also fails if no valid id came back.
      id = manager->addObject(std::move(object), manager->getMission(), true);
    });
    EXPECT_GT(id, 0);
    return id;
  }
  // The trigger reads its settings from a complex trigger block of the mission.
  void configure(const std::string& keys)
  {
    // The block must be in the mission before the trigger can load it by id, hence two steps. A
    // test may call this again to give the same trigger new settings.
    const int id = addBlock<MissionManagerSpace::MCU_TR_ComplexTrigger>(keys);
    paused([&] { m_pTrigger->loadFromMission(id); });
  }
  CZoneBody* add(std::int32_t type, double x, double y, double z, const char* config = nullptr)
  {
    // The low ten bits count the bodies from 1, so the ids run 1025, 1026 and so on, and stay
    // distinct within a test.
    const std::int32_t gid = (1 << 10) | std::int32_t(m_Bodies.size() + 1);
    if (type == GOT_PLANE && !config)
      m_Bodies.push_back(std::make_unique<CZonePlane>(gid, &m_World));
    else
      m_Bodies.push_back(std::make_unique<CZoneBody>(gid, &m_World, type, config));
    CZoneBody* body = m_Bodies.back().get();
    // x and z are relative to the trigger, while tests that later write m_Position use world
    // coordinates: add(..., 700, 0, 0) gives 1700, and setting m_Position[0] to 1050 means 50 m
    // from the centre. The position is set before joining, so the first frame already sees it.
    body->m_Position = Vec3d{1000.0 + x, y, 1000.0 + z};
    paused([&] { m_World.join(body); });
    return body;
  }
  // The trigger events (first arguments) of one frame.
  std::vector<std::int32_t> step()
  {
    std::int32_t steps = 0;
    int before = 0;
    // The message count before the frame marks where its new messages begin; the update count
    // shows afterwards that the trigger really took part. An empty result therefore means "stepped
    // and raised nothing", and the helper cannot be used while the trigger is disabled.
    paused([&] {
      steps = m_pTrigger->getUpdateCount();
      before = m_pMission->getScriptMessageCount();
    });
    // The frame runs between the pauses, not inside one, because the server thread has to advance
    // for it.
    stepHeldFrame(m_World);
    bool stepped = false;
    paused([&] { stepped = m_pTrigger->getUpdateCount() > steps; });
    EXPECT_TRUE(stepped);
    std::vector<std::int32_t> codes;
    paused([&] {
      for (int i = before; i < m_pMission->getScriptMessageCount(); ++i)
        codes.push_back(m_pMission->getScriptMessages()[i].m_iArg1);
    });
    return codes;
  }
  using Codes = std::vector<std::int32_t>;

  CDataFolderScope m_Folder;
  TOnThreadWorld<CMissionWorld> m_World;
  CGameMission* m_pMission = nullptr;
  CComplexTrigger* m_pTrigger = nullptr;
  // Declared after m_World, so the bodies are destroyed before the world; TearDown must have taken
  // them out by then.
  std::vector<std::unique_ptr<CZoneBody>> m_Bodies;
};
} // namespace

// The coop example's "Bridge zone" as its block sets it: a cylinder of 400 m over the planes and
// vehicles of countries 101 and 201, reporting appearing and entering.
TEST_F(ComplexTriggerTest, TheMissionsBlockSetsTheTriggerUp)
{
  paused([&] {
    EXPECT_EQ(m_pTrigger->getMissionObjectId(), 217);
    EXPECT_EQ(m_pTrigger->getRadius(), 400.0);
    EXPECT_TRUE(m_pTrigger->isCylinder());
    EXPECT_EQ(m_pTrigger->getEventsFilter(), 3u);
    EXPECT_TRUE(m_pTrigger->matchesCountry(101));
    EXPECT_TRUE(m_pTrigger->matchesCountry(201));
    EXPECT_FALSE(m_pTrigger->matchesCountry(0));
  });
  // 700 m out is beyond the radius of 400 but within the near zone of radius + 500 = 900. The
  // height of 2000 does not matter to a cylinder. The second plane is inside at 100 m but keeps
  // country 0, which the block does not list.
  CZoneBody* craft = add(GOT_PLANE, 700, 2000, 0);
  CZoneBody* stranger = add(GOT_PLANE, 0, 2000, 100);
  paused([&] { craft->getAttr().m_CountryID = 101; });
  EXPECT_EQ(step(), Codes{}) << "near the zone, and a craft of no listed country";
  // World x 1300 is 300 m from the centre, so the craft crosses from near to inside. Filter 3
  // passes only the lowest two event bits, which leaves one code where the same move under filter
  // 127 gives two (58 and 59).
  craft->m_Position[0] = 1300;
  EXPECT_EQ(step(), Codes{CComplexTrigger::CTE_ENTERED});
  paused([&] {
    const SWorldMessage& message = m_pMission->getScriptMessages()[m_pMission->getScriptMessageCount() - 1];
    EXPECT_EQ(message.m_iMessageId, MissionManagerSpace::MSPM_EVENT_COMPLEX_TRIGGER);
    EXPECT_EQ(message.m_iEntityId, 217);
  });
  (void)stranger;
}

TEST_F(ComplexTriggerTest, SettingsAndFilters)
{
  configure("Radius = 250\nCylinder = true\nCountries = 101 201\nEventsFilter = 7\nDamageReport = 25\n"
            "ObjectScripts = \"LuaScripts\\WorldObjects\\Planes\\Yak1.txt\"\n");
  EXPECT_EQ(m_pTrigger->getRadius(), 250.0);
  EXPECT_TRUE(m_pTrigger->isCylinder());
  EXPECT_EQ(m_pTrigger->getEventsFilter(), 7u);
  EXPECT_TRUE(m_pTrigger->matchesCountry(201));
  EXPECT_FALSE(m_pTrigger->matchesCountry(0));
  const std::vector<std::string> scripts{"LuaScripts\\WorldObjects\\Planes\\Yak1.txt"};
  // The match ignores letter case and treats backslash and slash alike; an empty list, as below,
  // matches any path.
  EXPECT_TRUE(m_pTrigger->matchesPathList(scripts, "luascripts/worldobjects/planes/YAK1.txt"));
  EXPECT_FALSE(m_pTrigger->matchesPathList(scripts, "luascripts/worldobjects/planes/bf109.txt"));
  EXPECT_TRUE(m_pTrigger->matchesPathList({}, "anything"));
  // Texts compare on their first 255 characters only.
  EXPECT_TRUE(m_pTrigger->matchesPathList({std::string(255, 'a') + "x"}, std::string(255, 'A') + "y"));

  // A mission object of another kind, or none, changes nothing.
  const int spawner = addBlock<MissionManagerSpace::MCU_Spawner>("Objects = 101\n");
  paused([&] {
    m_pTrigger->loadFromMission(spawner);
    m_pTrigger->loadFromMission(spawner + 1000);
  });
  EXPECT_EQ(m_pTrigger->getRadius(), 250.0);
  EXPECT_TRUE(m_pTrigger->isCylinder());
}

TEST_F(ComplexTriggerTest, EventsOfAppearingEnteringLeavingAndVanishing)
{
  // Filter 127 sets bits 0 to 6, which select codes 57 to 63. Countries = 0 watches the bodies
  // whose country no test line has set. With a radius of 100 the near zone ends at 600 m, so the
  // first plane at 700 m starts outside both.
  configure("Radius = 100\nEventsFilter = 127\nCheckPlanes = true\nCountries = 0\n");
  CZoneBody* flier = add(GOT_PLANE, 700, 0, 0);
  EXPECT_EQ(step(), Codes{});
  flier->m_Position[0] = 1400; // within radius + 500
  EXPECT_EQ(step(), Codes{});
  flier->m_Position[0] = 1050;
  EXPECT_EQ(step(), (Codes{58, 59}));
  EXPECT_EQ(step(), Codes{}) << "staying inside raises nothing";

  // This body is first seen already inside, 20 m from the centre, without having been near before.
  // That counts as appearing (57), not as entering (58, 59).
  CZoneBody* created = add(GOT_PLANE, 0, 0, -20);
  created->setHealth(0.0f);
  EXPECT_EQ(step(), Codes{57});

  flier->m_Position[0] = 1300; // left, still near
  EXPECT_EQ(step(), (Codes{60, 61}));
  // 4000 m from the centre is past the near zone, so the step counts as vanishing (62) and not as
  // leaving (60). Coming straight back from there counts as appearing again, and leaving the world
  // while inside gives 62 as well.
  created->m_Position[0] = 5000; // gone beyond the near zone in one step; it was dead
  EXPECT_EQ(step(), Codes{62});
  created->m_Position[0] = 1000;
  EXPECT_EQ(step(), Codes{57});
  paused([&] { m_World.leave(created); });
  EXPECT_EQ(step(), Codes{62});

  // Vehicles are not watched unless asked for, nor other countries.
  CZoneBody* tank = add(GOT_TANK, 10, 0, 0);
  CZoneBody* foreign = add(GOT_PLANE, 10, 0, 10);
  // The two bodies each fail one condition: the tank has the watched country 0 but a kind the
  // block does not ask for, the plane has a watched kind but country 201.
  foreign->getAttr().m_CountryID = 201;
  EXPECT_EQ(step(), Codes{});
  paused([&] { EXPECT_EQ(m_pTrigger->getInside().size(), 0); });
  (void)tank;
}

TEST_F(ComplexTriggerTest, CylinderIgnoresHeightAndTheMessageCarriesTheCode)
{
  configure("Radius = 100\nCylinder = true\nEventsFilter = 1\nCheckPlanes = true\n");
  // The horizontal distance is the root of 60² + 60², about 85 m, so the plane is inside a
  // cylinder of 100 m although it flies at 5000.
  add(GOT_PLANE, 60, 5000, 60);
  EXPECT_EQ(step(), Codes{57});
  paused([&] {
    const SWorldMessage& message = m_pMission->getScriptMessages()[m_pMission->getScriptMessageCount() - 1];
    EXPECT_EQ(message.m_iMessageId, MissionManagerSpace::MSPM_EVENT_COMPLEX_TRIGGER);
    EXPECT_EQ(message.m_uFromWorld, 1);
    EXPECT_EQ(message.m_iArg2, 0);
    EXPECT_EQ(message.m_iEntityId, m_pMission->findObjectEntity(m_pTrigger));
  });

  // As a sphere the same radius counts height, so a plane straight above at 5000 is outside. The
  // first plane is outside now too, but filter 1 passes only code 57, so its going would not show.
  configure("Radius = 100\nCylinder = false\nEventsFilter = 1\nCheckPlanes = true\n");
  add(GOT_PLANE, 0, 5000, 0);
  EXPECT_EQ(step(), Codes{});
}

TEST_F(ComplexTriggerTest, DamageEvents)
{
  // 15360 is 1024 + 2048 + 4096 + 8192, bits 10 to 13, which select codes 67 to 70. The first step
  // raises nothing and gives the trigger the undamaged health to compare with.
  configure("Radius = 100\nEventsFilter = 15360\nDamageReport = 25\nDamageThreshold = false\nCheckVehicles = true\n");
  CZoneBody* tank = add(GOT_TANK, 0, 0, 0);
  EXPECT_EQ(step(), Codes{});
  // A loss of 0.2 is under the 25 percent step, so only 68 comes, for the first drop. At 0.7 the
  // loss since the start is 0.3, which gives 67 and makes 0.7 the new reference; 0.5 is then only
  // 0.2 lower.
  tank->setHealth(0.8f);
  EXPECT_EQ(step(), Codes{68});
  tank->setHealth(0.7f);
  EXPECT_EQ(step(), Codes{67});
  tank->setHealth(0.5f);
  EXPECT_EQ(step(), Codes{}) << "the reference became 0.7";
  // The rise gives 69 and also rearms 68, which is why the fall to zero raises it again next to 67
  // and 70.
  tank->setHealth(0.95f);
  EXPECT_EQ(step(), Codes{69});
  tank->setHealth(0.0f);
  EXPECT_EQ(step(), (Codes{67, 68, 70}));

  configure("Radius = 100\nEventsFilter = 1024\nDamageReport = 50\nDamageThreshold = true\nCheckVehicles = true\n");
  CZoneBody* ship = add(GOT_SHIP, 0, 0, 10);
  EXPECT_EQ(step(), Codes{});
  // In threshold mode 67 comes once, on the step where health passes 0.5 on its way from 0.6 to
  // 0.4; the further drops are silent. Comparing floats exactly is fine here because both sides
  // are the same literal.
  for (float health : {0.6f, 0.4f, 0.3f, 0.2f})
  {
    ship->setHealth(health);
    EXPECT_EQ(step(), health == 0.4f ? Codes{67} : Codes{}) << health;
  }
}

TEST_F(ComplexTriggerTest, RestAndFiring)
{
  // 65664 is 128 + 65536, bits 7 and 16, which select codes 64 and 73.
  configure("Radius = 100\nEventsFilter = 65664\nCheckVehicles = true\n");
  CZoneBody* tank = add(GOT_TANK, 0, 0, 0);
  // The body's position never changes in this test. The reported velocity alone keeps it from
  // counting as resting.
  tank->m_Velocity = Vec3f{3, 0, 0};
  int rests = 0;
  for (int i = 0; i < 60; ++i)
    rests += int(step().size());
  EXPECT_EQ(rests, 0);
  tank->m_Velocity = Vec3f{0, 0, 0};
  std::vector<std::int32_t> all;
  for (int i = 0; i < 120; ++i)
    for (std::int32_t code : step())
      all.push_back(code);
  EXPECT_EQ(all, Codes{64}) << "once per period at rest";
  // The command raises 73 on the next frame; the frame after it, with no new command, raises
  // nothing.
  tank->setCommandI(20006, 3, 0);
  EXPECT_EQ(step(), Codes{73});
  EXPECT_EQ(step(), Codes{});
}

TEST_F(ComplexTriggerTest, AnAircraftThatRestedReportsOnceWhenItsAirborneFlagIsSet)
{
  configure("Radius = 100\nEventsFilter = 512\nCheckPlanes = true\n");
  // add() makes a CZonePlane only for a plane without a config text, so this cast depends on
  // leaving that argument out.
  auto* plane = dynamic_cast<CZonePlane*>(add(GOT_PLANE, 0, 0, 0));
  ASSERT_NE(plane, nullptr);
  std::vector<std::int32_t> all;
  for (int i = 0; i < 10; ++i)
    for (std::int32_t code : step())
      all.push_back(code);
  EXPECT_EQ(all, Codes{}) << "at rest on the ground";
  paused([&] { plane->setAirborne(true); });
  EXPECT_EQ(step(), Codes{CComplexTrigger::CTE_LANDED});
  EXPECT_EQ(step(), Codes{});
}

TEST_F(ComplexTriggerTest, Releases)
{
  // 704512 is 16384 + 32768 + 131072 + 524288, bits 14, 15, 17 and 19. The codes expected below
  // are 71, 72, 75 and 77, so code minus bit is 57 for the first two and 58 for the last two; do
  // not derive high codes from the lower ones.
  configure("Radius = 100\nEventsFilter = 704512\nCheckPlanes = true\n");
  CZoneBody* plane = add(GOT_PLANE, 0, 0, 0);
  CZoneBody* outsider = add(GOT_PLANE, 2000, 0, 0);
  EXPECT_EQ(step(), Codes{});
  // The originator is set after joining but before the next frame, which is when the trigger first
  // sees these bodies. Their originator is the plane inside the zone, whereas the ammo added next
  // belongs to a plane 2000 m away, past the near zone.
  for (std::int32_t type : {GOT_AMMO, GOT_ROCKET, GOT_CARGO_CONTAINER})
    add(type, 10, 0, 0)->setOriginatorId(plane->getId());
  add(GOT_AMMO, 2000, 0, 0)->setOriginatorId(outsider->getId());
  // The bots have no originator set and stand far beyond the near zone of 600 m; the two differ
  // only in their SubType text. The six added bodies give four codes in all.
  add(GOT_BOT, 9000, 0, 0, "SubType = ParaTrooper\n");
  add(GOT_BOT, 9000, 0, 0, "SubType = Pilot\n");
  EXPECT_EQ(step(), (Codes{71, 72, 75, 77}));
  EXPECT_EQ(step(), Codes{}) << "a release is new once";
}

TEST_F(ComplexTriggerTest, RemovedObjectLosesItsBody)
{
  configure("Radius = 100\nEventsFilter = 1\nCheckPlanes = true\n");
  CZoneBody* plane = add(GOT_PLANE, 0, 0, 0);
  EXPECT_EQ(step(), Codes{57});
  // The world's removal pass at the end of the next frame tells the mission, which tells the trigger.
  paused([&] { plane->setStateFlag(1); });
  EXPECT_EQ(step(), Codes{});
  paused([&] {
    // The entries stay in both lists after the removal and only their body pointer is cleared, so
    // whoever walks these lists must expect a null m_pBody.
    ASSERT_EQ(m_pTrigger->getInside().size(), 1);
    EXPECT_EQ(m_pTrigger->getInside()[0].m_pBody, nullptr);
    EXPECT_EQ(m_pTrigger->getNear()[0].m_pBody, nullptr);
  });
}

TEST_F(ComplexTriggerTest, DisabledByMissionCommand)
{
  configure("Radius = 100\nEventsFilter = 1\nCheckPlanes = true\n");
  SMissionCommand command{};
  command.m_iCommand = MissionManagerSpace::MSPM_CMD_DISABLE;
  // The first argument is 0 for disabling and enabling alike, so the trigger must take the command
  // from the structure.
  paused([&] { m_pTrigger->onMissionCommand(0, &command); });
  add(GOT_PLANE, 0, 0, 0);
  // A disabled trigger is not stepped: the frame runs without it.
  int frames = 0;
  paused([&] { frames = m_World.getFrameCount(); });
  // step() would fail here because it expects the trigger's update count to rise, so the frame is
  // run directly and proved by the world's frame counter.
  stepHeldFrame(m_World);
  EXPECT_EQ(m_World.getFrameCount(), frames + 1);
  paused([&] {
    EXPECT_EQ(m_pMission->getScriptMessageCount(), 0);
    command.m_iCommand = MissionManagerSpace::MSPM_CMD_ENABLE;
    m_pTrigger->onMissionCommand(0, &command);
  });
  // The plane joined while the trigger was disabled, and it is reported as appearing on the first
  // step after enabling.
  EXPECT_EQ(step(), Codes{57});
}

namespace
{
using ScriptMessageTest = ComplexTriggerTest;

SWorldMessage eventMessage(std::int32_t value)
{
  SWorldMessage message;
  message.m_uFromWorld = 1;
  message.m_iArg1 = value;
  return message;
}
} // namespace

TEST_F(ScriptMessageTest, RecentTagsAndTheStepLimit)
{
  // Everything runs in one pause, so no frame can add messages of its own between the counts.
  paused([&] {
    const SWorldMessage message = eventMessage(1);
    const int start = m_pMission->getScriptMessageCount();
    m_pMission->transferScriptMessage(5, nullptr, 73, &message);
    m_pMission->transferScriptMessage(5, nullptr, 73, &message);
    EXPECT_EQ(m_pMission->getScriptMessageCount(), start + 1) << "the same event reported twice";
    // Tags 100 to 114 are 15 new ones, which with 5 fill the 16 remembered places: 1 + 15 = 16
    // messages so far.
    for (int tag = 100; tag < 115; ++tag)
      m_pMission->transferScriptMessage(tag, nullptr, 73, &message);
    m_pMission->transferScriptMessage(5, nullptr, 73, &message);
    EXPECT_EQ(m_pMission->getScriptMessageCount(), start + 16) << "5 is still among the 16 recent tags";
    // The repeated 5 just before did not renew its place: had it done so, 115 would have pushed
    // out 100 instead, and the next 5 would be refused, giving start + 17 rather than start + 18.
    m_pMission->transferScriptMessage(115, nullptr, 73, &message);
    m_pMission->transferScriptMessage(5, nullptr, 73, &message);
    EXPECT_EQ(m_pMission->getScriptMessageCount(), start + 18) << "the 17th new tag pushed 5 out";
    // Tag -1 is exempt from the duplicate check, so three identical messages all count: 18 + 3 =
    // 21.
    for (int i = 0; i < 3; ++i)
      m_pMission->transferScriptMessage(-1, nullptr, 73, &message);
    EXPECT_EQ(m_pMission->getScriptMessageCount(), start + 21);

    // A null message is an empty one with the id; no translator stands for entity 0.
    m_pMission->transferScriptMessage(-1, nullptr, 36, nullptr);
    const SWorldMessage& empty = m_pMission->getScriptMessages()[start + 21];
    EXPECT_EQ(empty.m_iMessageId, 36);
    EXPECT_EQ(empty.m_iEntityId, 0);
    EXPECT_EQ(empty.m_iArg1, 0);
    EXPECT_EQ(empty.m_uFromWorld, 0);

    while (m_pMission->getScriptMessageCount() < CGameMission::SCRIPT_MESSAGES)
      m_pMission->transferScriptMessage(-1, nullptr, 73, &message);
    // Two duplicates were refused above and the counter is still 0, so it counts only messages
    // lost to a full list, as the next call shows.
    EXPECT_EQ(m_pMission->getDroppedScriptMessages(), 0u);
    m_pMission->transferScriptMessage(-1, nullptr, 73, &message);
    EXPECT_EQ(m_pMission->getScriptMessageCount(), CGameMission::SCRIPT_MESSAGES);
    EXPECT_EQ(m_pMission->getDroppedScriptMessages(), 1u);
  });
}

TEST_F(ScriptMessageTest, ClientReportsOnlyEventsOfItsOwnObjects)
{
  paused([&] {
    // The reporting object must be a mission entity's; the sender is its owner.
    CComplexTrigger* own = m_pTrigger;
    // The low ten bits of an object's id name the client that owns it, and the sender is checked
    // against them.
    const std::int32_t owner = own->getId() & 0x3FF;
    std::uint8_t data[CGameMission::SCRIPT_MESSAGE_DATA] = {};
    // With -1 the duplicate check never applies, so a report refused below is refused for its own
    // reason and not as a repeat of the accepted one.
    const std::int32_t tag = -1;
    const SWorldMessage message = eventMessage(58);
    // The record is the 4-byte tag followed directly by the message, copied bytewise so that no
    // alignment is needed.
    std::memcpy(data, &tag, 4);
    std::memcpy(data + 4, &message, sizeof(message));
    // Returns how many messages the report added: 1 when it was taken, 0 when it was refused. The
    // data stays owned by this test's stack.
    const auto report = [&](std::int32_t sender, std::int32_t gid, std::int32_t id, std::int32_t size) {
      SStructMessage m;
      m.m_iType = GMM_SCRIPT_MESSAGE;
      m.m_iParam1 = gid;
      m.m_iParam2 = id;
      m.m_pData = data;
      m.m_iSize = size;
      const int before = m_pMission->getScriptMessageCount();
      m_pMission->receiveMissionMessage(sender, m);
      return m_pMission->getScriptMessageCount() - before;
    };
    const std::int32_t full = std::int32_t(sizeof(data));
    EXPECT_EQ(report(owner, own->getId(), 73, full), 1);
    const SWorldMessage& taken = m_pMission->getScriptMessages()[m_pMission->getScriptMessageCount() - 1];
    // The id comes from the report's second parameter and the entity from the reporting object,
    // since the packed message set neither of them.
    EXPECT_EQ(taken.m_iMessageId, 73);
    EXPECT_EQ(taken.m_iArg1, 58);
    EXPECT_EQ(taken.m_iEntityId, m_pMission->findObjectEntity(own));
    // Each row departs from the accepted report in one respect. For the missing object the sender
    // is 3 because the low ten bits of (10 << 10) | 3 are 3, so the owner matches and only the
    // lookup can refuse it.
    const struct
    {
      std::int32_t sender, gid, id, size;
      const char* why;
    } refused[] = {
      {owner + 1, own->getId(), 73, full, "another client's object"},
      {3, (10 << 10) | 3, 73, full, "no such object"},
      {owner, own->getId(), MissionManagerSpace::MSPM_TR_SERVERINPUT, full, "the console's server input"},
      {owner, own->getId(), MissionManagerSpace::MSPM_CMD_ENABLE, full, "a command"},
      {owner, own->getId(), MissionManagerSpace::MSPM_TR_MISSIONEND, full, "a translator message"},
      {owner, own->getId(), 73, full - 1, "a short record"},
    };
    for (const auto& c : refused)
      EXPECT_EQ(report(c.sender, c.gid, c.id, c.size), 0) << c.why;
  });
}

TEST_F(ComplexTriggerTest, TheMissionTellsItsTriggersOfRemovalsUntilTheyLeave)
{
  paused([&] {
    // This is a reference to the mission's live list, so the second count sees the removal without
    // fetching it again. After removeObject the trigger pointer is only compared, not
    // dereferenced.
    const std::vector<CComplexTrigger*>& triggers = m_pMission->getTriggers();
    EXPECT_EQ(std::count(triggers.begin(), triggers.end(), m_pTrigger), 1);
    m_World.removeObject(m_pTrigger);
    EXPECT_EQ(std::count(triggers.begin(), triggers.end(), m_pTrigger), 0);
  });
}
