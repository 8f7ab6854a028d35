// Mission event reports and log parts of the coop example on a network server (net index 0),
// driven step by step: the events the mission logs, the craft reports it writes and reads, the
// parts it cuts, their system messages and the chunks it relays to the clients.
#include "MissionWorld.h"

#include "app/settings/ServerDesc.h"
#include "interfaces/common/UVarValues.h"
#include "mission/MissionRecords.h"
#include "objects/Damage.h"
#include "mission/ReportedCraft.h"
#include "recording/MissionEvent.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <regex>

using namespace SimulationSystem;

namespace
{
struct SPartStart
{
  std::int32_t m_iIndex;
  std::string m_sName;
  bool m_bFinal;
};

// The world's mission log as the tests read it; the report texts are the ones the test gives as
// the web service would.
class CEventWorld : public CMissionWorld
{
public:
  void logMissionEvent(const SMissionEvent& event) override { m_Events.push_back(event); }
  void startLogPart(std::int32_t index, const char* name, bool final) override
  {
    m_Parts.push_back({index, name, final});
  }
  std::string getLogPartText(std::int32_t index) const override
  {
    auto it = m_Reports.find(index);
    return it == m_Reports.end() ? std::string() : it->second;
  }
  std::vector<SMissionEvent> eventsOf(std::int32_t type) const
  {
    std::vector<SMissionEvent> found;
    for (const SMissionEvent& event : m_Events)
      if (event.m_iAType == type)
        found.push_back(event);
    return found;
  }

  std::vector<SMissionEvent> m_Events;
  std::vector<SPartStart> m_Parts;
  std::map<std::int32_t, std::string> m_Reports;
};

// The mission keeps the log chunks it sends to the clients.
class CChunkMission : public CGameMission
{
public:
  using CGameMission::CGameMission;
  void sendMissionMessage(std::int32_t target, const SStructMessage& message) override
  {
    if (message.m_iType == 48)
      m_Chunks.push_back({target, message.m_iParam1, message.m_iParam2,
                          std::vector<std::uint8_t>(message.m_pData, message.m_pData + message.m_iSize)});
    CGameMission::sendMissionMessage(target, message);
  }
  struct SChunk
  {
    std::int32_t m_iTarget, m_iPart, m_iFinal;
    std::vector<std::uint8_t> m_Payload;
  };
  std::vector<SChunk> m_Chunks;
};

void registerChunkClasses(CGameObjectFactory& factory)
{
  factory.registerCreator("CGameMission", new CNetCreator<CChunkMission>);
  factory.registerCreator("CGameChat", new CNetCreator<CGameChat>);
  factory.registerCreator("CComplexTrigger", new CNetCreator<CComplexTrigger>);
}

// A body at the place, speed and age the test gives it.
class CReportBody : public CPhysicsBody
{
public:
  CReportBody(std::int32_t gid, IObjectWorld* world, std::int32_t type) : CPhysicsBody(gid, 0, world, type)
  {
    m_Config.LoadFromText("object_name = \"Fokker D.VII\"\n", "LuaScripts/WorldObjects/ReportPlane.txt");
  }
  // As the factory does: the body takes its configuration and its kind.
  bool init() { return CPhysicsBody::init(&m_Config, nullptr); }
  Vec3d getWorldPosition() const override { return m_Position; }
  Vec3f getVelocity() const override { return m_Velocity; }
  std::int32_t getUpdateCount() const override { return m_iSteps; }
  std::int32_t getInfoFlags() const override { return m_iInfoFlags; }

  std::int32_t m_iInfoFlags = 0;
  Vec3d m_Position{0, 0, 0};
  Vec3f m_Velocity{0, 0, 0};
  std::int32_t m_iSteps = 16;

private:
  CFGREADER m_Config;
};

// An aircraft as the reports see it: the values the test gives.
class CReportPlane : public CReportBody, public IAircraftReports
{
public:
  CReportPlane(std::int32_t gid, IObjectWorld* world, std::int32_t type = GOT_PLANE) : CReportBody(gid, world, type) {}
  void readCraft(SCraftReading& reading) const override { reading = m_Reading; }
  bool isAirborne() const override { return m_bAirborne; }
  void setAirborne(bool airborne) override { m_bAirborne = airborne; }
  float getTrueAltitude() const override { return m_fAltitude; }

  SCraftReading m_Reading;
  bool m_bAirborne = false;
  float m_fAltitude = 0.0f;
};

class CReportPlatform : public CReportBody, public IPlatformReports
{
public:
  CReportPlatform(std::int32_t gid, IObjectWorld* world) : CReportBody(gid, world, GOT_PHYS_PLATFORM) {}
  void readCraft(SCraftReading&) const override {}
  SPlatformStart& editPlatformStart() override { return m_Start; }

  SPlatformStart m_Start;
};

class CReportTurret : public CReportBody, public ITurretReports
{
public:
  CReportTurret(std::int32_t gid, IObjectWorld* world) : CReportBody(gid, world, GOT_VEHICLE_TURRET) {}
  void readCraft(SCraftReading& reading) const override { reading = m_Reading; }
  std::int32_t countRemainingRounds() const override { return 321; }

  SCraftReading m_Reading;
};

class CReportAirfield : public CReportBody, public IAirfieldReports
{
public:
  CReportAirfield(std::int32_t gid, IObjectWorld* world) : CReportBody(gid, world, GOT_AIRFIELD) {}
  int collectLandingTargets(std::int32_t* ids, int max) const override
  {
    const int count = std::min<int>(max, int(m_Targets.size()));
    std::copy_n(m_Targets.begin(), count, ids);
    return count;
  }

  std::vector<std::int32_t> m_Targets;
};

template <class T>
T fieldAt(const SMissionEvent& event, std::size_t offset)
{
  T value;
  std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&event) + offset, sizeof(value));
  return value;
}

std::string textAt(const void* record, std::size_t offset)
{
  return reinterpret_cast<const char*>(record) + offset;
}

class MissionEventsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGameObjectFactory::setClassTable(&registerChunkClasses);
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    ASSERT_TRUE(m_World.requestClientInit());
    SDifficultySettings difficulty;
    difficulty.applyPreset(2);
    m_World.setDifficulty(difficulty);
    // Without craft slots the lobby gives way on the first steps.
    const SMissionRecord record = makeRecord(m_sMission.c_str(), SNM_SERVER);
    ASSERT_TRUE(m_World.requestLoadMission(&record));
    m_pMission = dynamic_cast<CChunkMission*>(m_World.getMission());
    ASSERT_NE(m_pMission, nullptr);
  }
  void TearDown() override
  {
    m_World.onThread([&] {
      for (auto& body : m_Bodies)
        m_World.leave(body.get());
    });
    stopMissionThread(m_World);
  }
  void step(int count = 1)
  {
    m_World.onThread([&] {
      for (int i = 0; i < count; ++i)
        m_pMission->update(0.02);
    });
  }
  template <class T = CReportPlane>
  T* addBody(std::int32_t gid)
  {
    auto body = std::make_unique<T>(gid, &m_World);
    T* added = body.get();
    m_Bodies.push_back(std::move(body));
    m_World.onThread([&] {
      EXPECT_TRUE(added->init());
      m_World.join(added);
      EXPECT_GE(added->getWorldSlot(), 0) << "GID taken: " << added->getId();
    });
    return added;
  }
  CReportPlane* addPlane(std::int32_t gid) { return addBody<CReportPlane>(gid); }
  void join(std::int32_t clientId, const char* userId, const char* personageId, const char* name)
  {
    SPlayerRecord record;
    std::strcpy(record.m_sUserId, userId);
    std::strcpy(record.m_sPersonageId, personageId);
    std::strcpy(record.m_sName, name);
    SStructMessage join;
    join.m_iType = GMM_JOIN;
    join.m_pData = reinterpret_cast<std::uint8_t*>(&record);
    join.m_iSize = sizeof(record);
    m_World.onThread([&] { m_pMission->receiveMissionMessage(clientId, join); });
  }
  void receive(std::int32_t sender, std::int32_t type, std::vector<std::uint8_t> payload)
  {
    SStructMessage message;
    message.m_iType = type;
    message.m_pData = payload.data();
    message.m_iSize = std::int32_t(payload.size());
    m_World.onThread([&] { m_pMission->receiveMissionMessage(sender, message); });
  }
  // Steps until the mission has started count parts; the steps taken.
  int stepUntilParts(std::size_t count, int limit)
  {
    int steps = 0;
    m_World.onThread([&] {
      while (m_World.m_Parts.size() < count && steps < limit)
      {
        m_pMission->update(0.02);
        ++steps;
      }
    });
    return steps;
  }
  bool pending()
  {
    bool value = false;
    m_World.onThread([&] { value = m_pMission->isLogPartPending(); });
    return value;
  }
  void requestPart(bool force, bool final)
  {
    m_World.onThread([&] { m_pMission->requestLogPart(force, final); });
  }

  CDataFolderScope m_Folder;
  const std::string m_sMission = writeSlotMission(COOP_MISSION, 0);
  TOnThreadWorld<CEventWorld> m_World;
  CChunkMission* m_pMission = nullptr;
  std::vector<std::unique_ptr<CReportBody>> m_Bodies;
};
} // namespace

TEST_F(MissionEventsTest, MissionStartRecordsTheMissionCountriesAndSwitches)
{
  const std::vector<SMissionEvent> starts = m_World.eventsOf(MLE_MISSION_START);
  ASSERT_EQ(starts.size(), 1u);
  const SMissionEvent& start = starts[0];
  EXPECT_NE(textAt(&start, 32).find(m_sMission), std::string::npos) << textAt(&start, 32);
  EXPECT_EQ(fieldAt<std::int16_t>(start, 160), m_pMission->getMissionType());
  EXPECT_EQ(textAt(&start, 228), "101:1,201:2");
  // Expert: navigation icons, hot engine, technical chat messages, the Tacview export and the two
  // fixed switches on.
  const std::string switches = textAt(&start, 1252);
  EXPECT_EQ(switches, "0100000000100001000000001100010");
  EXPECT_EQ(fieldAt<std::uint8_t>(start, 1380), 2);
  EXPECT_EQ(fieldAt<std::int32_t>(start, 1384), 500);
  EXPECT_EQ(fieldAt<std::int32_t>(start, 1388), 1);
}

TEST_F(MissionEventsTest, ATouchDownBelow10MetresAndSlowerThan10IsOneLanding)
{
  CReportPlane* slow = addPlane(905 << 10);
  CReportPlane* fast = addPlane(906 << 10);
  for (CReportPlane* plane : {slow, fast})
  {
    plane->m_bAirborne = true;
    plane->m_fAltitude = 9.0f;
    plane->m_Position = Vec3d{100.0, 9.0, 200.0};
  }
  slow->m_Velocity = Vec3f{9.9f, 0.0f, 0.0f};
  fast->m_Velocity = Vec3f{0.0f, 0.0f, 10.0f};
  step(40);
  const std::vector<SMissionEvent> landings = m_World.eventsOf(MLE_LANDING);
  ASSERT_EQ(landings.size(), 1u);
  EXPECT_EQ(fieldAt<std::int32_t>(landings[0], 32), slow->getId());
  EXPECT_EQ(fieldAt<double>(landings[0], 40), 100.0);
  EXPECT_EQ(fieldAt<double>(landings[0], 56), 200.0);
  EXPECT_FALSE(slow->m_bAirborne);
  EXPECT_TRUE(fast->m_bAirborne);

  // Climbing past 20 m is a take-off; a craft of 15 steps is not checked yet.
  slow->m_fAltitude = 21.0f;
  CReportPlane* young = addPlane(907 << 10);
  young->m_fAltitude = 50.0f;
  young->m_iSteps = 15;
  step(10);
  const std::vector<SMissionEvent> takeoffs = m_World.eventsOf(MLE_TAKEOFF);
  ASSERT_EQ(takeoffs.size(), 1u);
  EXPECT_EQ(fieldAt<std::int32_t>(takeoffs[0], 32), slow->getId());
  EXPECT_TRUE(slow->m_bAirborne);
  EXPECT_FALSE(young->m_bAirborne);
}

TEST_F(MissionEventsTest, AWreckOnTheGroundNeverLands)
{
  CReportPlane* wreck = addPlane(908 << 10);
  wreck->m_bAirborne = true;
  wreck->m_fAltitude = 1.0f;
  m_World.onThread([&] { publishBodyHealth(wreck, 0.0f, 0); });
  step(40);
  EXPECT_TRUE(m_World.eventsOf(MLE_LANDING).empty());
  EXPECT_TRUE(wreck->m_bAirborne);
  // A damaged but living craft still lands.
  m_World.onThread([&] { publishBodyHealth(wreck, 0.4f, 0); });
  step(10);
  EXPECT_EQ(m_World.eventsOf(MLE_LANDING).size(), 1u);
}

TEST_F(MissionEventsTest, CraftReportBecomesEvent10WithTheSendersIdentity)
{
  join(3, "user-3", "pers-3", "Pilot Three");
  CReportPlane* plane = addPlane((42 << 10) | 3);
  CReportAirfield* airfield = addBody<CReportAirfield>(50 << 10);
  airfield->m_Position = Vec3d{300.0, 0.0, 0.0};
  plane->m_Reading.m_iBotId = (43 << 10) | 3;
  plane->m_Reading.m_bBotIsPlayer = true;
  plane->m_Reading.m_iBullets = 100;
  plane->m_Reading.m_iBombs = 2;
  plane->m_Reading.m_iRockets = 4;
  plane->m_Reading.m_iGroupPlace = 1;
  plane->m_Reading.m_fFuel = 0.5f;
  plane->m_Reading.m_iPayload = 3;
  plane->m_Reading.m_iWeaponMods = 5;
  plane->getAttr().m_CountryID = 201;
  plane->setSkin("winter");
  const double position[3] = {10.0, 20.0, 30.0};
  std::vector<std::uint8_t> report;
  m_World.onThread([&] { m_pMission->writeCraftReport(plane->getId(), report, position); });
  const std::string texts = "Fokker D.VII201user-3winter";
  ASSERT_EQ(report.size(), CGameMission::CRAFT_REPORT_SIZE + texts.size());
  EXPECT_EQ(std::string(report.begin() + 368, report.end()), texts);
  EXPECT_EQ(report[20], 1);
  EXPECT_EQ(report[21], 1);
  EXPECT_EQ(textAt(report.data(), 22), "pers-3");
  EXPECT_EQ(textAt(report.data(), 187), "Pilot Three");
  EXPECT_EQ(report[315], 2);
  EXPECT_EQ((std::vector<int>{report[346], report[347], report[348], report[349]}), (std::vector<int>{12, 3, 6, 6}));

  // Another peer's report of the craft is not logged; the owner's is, under its own identity.
  receive(4, 3, report);
  EXPECT_TRUE(m_World.eventsOf(MLE_PLAYER_CRAFT).empty());
  std::memcpy(report.data() + 368 + 15, "admin!", 6);
  receive(3, 3, report);
  const std::vector<SMissionEvent> crafts = m_World.eventsOf(MLE_PLAYER_CRAFT);
  ASSERT_EQ(crafts.size(), 1u);
  const SMissionEvent& e = crafts[0];
  EXPECT_EQ(fieldAt<std::int32_t>(e, 32), plane->getId());
  EXPECT_EQ(fieldAt<std::int32_t>(e, 36), (43 << 10) | 3);
  EXPECT_EQ(fieldAt<std::int32_t>(e, 40), -1);
  EXPECT_EQ(fieldAt<std::int32_t>(e, 44), 100);
  EXPECT_EQ(fieldAt<std::int32_t>(e, 48), 2);
  EXPECT_EQ(fieldAt<std::int32_t>(e, 52), 0);
  EXPECT_EQ(fieldAt<std::int32_t>(e, 56), 4);
  EXPECT_EQ(fieldAt<std::int32_t>(e, 60), 3);
  EXPECT_EQ(fieldAt<std::int32_t>(e, 64), 5);
  EXPECT_EQ(fieldAt<float>(e, 68), 0.5f);
  EXPECT_EQ(textAt(&e, 72), "user-3");
  EXPECT_EQ(textAt(&e, 201), "pers-3");
  EXPECT_EQ(textAt(&e, 330), "Pilot Three");
  EXPECT_EQ(textAt(&e, 459), "Fokker D.VII");
  EXPECT_EQ(textAt(&e, 587), "201");
  EXPECT_EQ(textAt(&e, 715), "winter");
  EXPECT_EQ(fieldAt<std::uint8_t>(e, 971), 2);
  EXPECT_EQ(fieldAt<std::int32_t>(e, 972), airfield->getId());
  EXPECT_EQ(fieldAt<std::int16_t>(e, 976), 0);
  EXPECT_EQ(fieldAt<double>(e, 984), 10.0);
  EXPECT_EQ(fieldAt<double>(e, 1000), 30.0);
  EXPECT_EQ(fieldAt<std::int32_t>(e, 1008), 1);
  EXPECT_EQ(fieldAt<std::int32_t>(e, 1012), 1);

  // No craft, no report; a report cut short of its texts is not logged.
  std::vector<std::uint8_t> none;
  m_World.onThread([&] { m_pMission->writeCraftReport((99 << 10) | 3, none, position); });
  EXPECT_TRUE(none.empty());
  report.resize(report.size() - 1);
  receive(3, 3, report);
  EXPECT_EQ(m_World.eventsOf(MLE_PLAYER_CRAFT).size(), 1u);
}

TEST_F(MissionEventsTest, PeersReportEventsOnlyOfTheirOwnObjects)
{
  auto record = [](std::int32_t type, std::size_t offset, std::int32_t id) {
    std::vector<std::uint8_t> bytes(SMissionEvent::SIZE);
    std::memcpy(bytes.data(), &type, 4);
    std::memcpy(bytes.data() + offset, &id, 4);
    return bytes;
  };
  receive(3, 15, record(MLE_KILL, 164, (9 << 10) | 3));
  receive(3, 15, record(MLE_KILL, 164, (9 << 10) | 4));
  // A hit line comes from the shooter's machine.
  receive(3, 15, record(MLE_HIT, 160, (9 << 10) | 3));
  receive(3, 15, record(MLE_HIT, 160, (9 << 10) | 4));
  receive(3, 15, record(MLE_DAMAGE, 36, (9 << 10) | 3));
  receive(3, 15, record(MLE_BOT_UNSEATED, 32, (9 << 10) | 3));
  receive(3, 15, record(MLE_MISSION_END, 32, (9 << 10) | 3));
  receive(3, 15, record(MLE_PLAYER_JOINED, 32, (9 << 10) | 3));
  std::vector<std::int32_t> logged;
  for (const SMissionEvent& event : m_World.m_Events)
    logged.push_back(event.m_iAType);
  // The host's own join comes first, as the mission sets up.
  EXPECT_EQ(logged, (std::vector<std::int32_t>{MLE_PLAYER_JOINED, MLE_MISSION_START, MLE_KILL, MLE_HIT, MLE_DAMAGE,
                                               MLE_BOT_UNSEATED}));

  // Message 25: the ammunition left of the sender's own craft.
  SCraftStatus status;
  status.m_iCraftId = (11 << 10) | 3;
  status.m_Ammo[0] = 77;
  std::vector<std::uint8_t> bytes(sizeof(status));
  std::memcpy(bytes.data(), &status, sizeof(status));
  receive(3, 25, bytes);
  receive(4, 25, bytes);
  const std::vector<SMissionEvent> ammo = m_World.eventsOf(MLE_FLIGHT_REPORT);
  ASSERT_EQ(ammo.size(), 1u);
  EXPECT_EQ(fieldAt<std::int32_t>(ammo[0], 40), 77);
}

TEST_F(MissionEventsTest, AFlightReportNamesThePilotThisMachineSawInTheCraft)
{
  join(3, "user-3", "pers-3", "Pilot Three");
  CReportPlane* plane = addPlane((14 << 10) | 3);
  // The pilot bailed out of it; the peer's report names the pilot of its craft before.
  plane->m_Reading.m_iSeatedBotId = (12 << 10) | 3;
  SCraftStatus status;
  status.m_iCraftId = plane->getId();
  status.m_iBotId = (9 << 10) | 3;
  std::vector<std::uint8_t> bytes(sizeof(status));
  std::memcpy(bytes.data(), &status, sizeof(status));
  receive(3, 25, bytes);
  // Of a craft whose crew this machine has not seen the peer may name its own bot, not another's.
  status.m_iCraftId = (15 << 10) | 3;
  std::memcpy(bytes.data(), &status, sizeof(status));
  receive(3, 25, bytes);
  status.m_iCraftId = (16 << 10) | 3;
  status.m_iBotId = (9 << 10) | 4;
  std::memcpy(bytes.data(), &status, sizeof(status));
  receive(3, 25, bytes);
  const std::vector<SMissionEvent> flights = m_World.eventsOf(MLE_FLIGHT_REPORT);
  ASSERT_EQ(flights.size(), 3u);
  EXPECT_EQ(fieldAt<std::int32_t>(flights[0], 32), plane->getId());
  EXPECT_EQ(fieldAt<std::int32_t>(flights[0], 36), (12 << 10) | 3);
  EXPECT_EQ(fieldAt<std::int32_t>(flights[1], 36), (9 << 10) | 3);
  EXPECT_EQ(fieldAt<std::int32_t>(flights[2], 36), 0);

  // The craft report's pilot is the same record.
  std::vector<std::uint8_t> report;
  const double position[3] = {};
  plane->m_Reading.m_iBotId = (9 << 10) | 3;
  m_World.onThread([&] { m_pMission->writeCraftReport(plane->getId(), report, position); });
  plane->m_Reading.m_iBotId = 0;
  receive(3, 3, report);
  const std::vector<SMissionEvent> crafts = m_World.eventsOf(MLE_PLAYER_CRAFT);
  ASSERT_EQ(crafts.size(), 1u);
  EXPECT_EQ(fieldAt<std::int32_t>(crafts[0], 36), (12 << 10) | 3);
}

TEST_F(MissionEventsTest, APlayerWhoQuitsInTheAirGetsHisFlightReportBeforeHisLeave)
{
  join(3, "user-3", "pers-3", "Pilot Three");
  CReportPlane* plane = addPlane((16 << 10) | 3);
  plane->m_iInfoFlags = 9;
  plane->m_Reading.m_iBotId = (17 << 10) | 3;
  plane->m_Reading.m_iSeatedBotId = (17 << 10) | 3;
  plane->m_Reading.m_iBullets = 250;
  plane->m_Position = Vec3d{1.0, 900.0, 2.0};
  // Another player's aircraft flies on.
  join(4, "user-4", "pers-4", "Pilot Four");
  addPlane((18 << 10) | 4)->m_iInfoFlags = 9;
  m_World.onThread([&] { m_pMission->onPlayerQuit(3); });
  std::vector<std::int32_t> logged;
  for (const SMissionEvent& event : m_World.m_Events)
    if (event.m_iAType == MLE_FLIGHT_REPORT || event.m_iAType == MLE_PLAYER_LEFT)
      logged.push_back(event.m_iAType);
  EXPECT_EQ(logged, (std::vector<std::int32_t>{MLE_FLIGHT_REPORT, MLE_PLAYER_LEFT}));
  const std::vector<SMissionEvent> flights = m_World.eventsOf(MLE_FLIGHT_REPORT);
  ASSERT_EQ(flights.size(), 1u);
  EXPECT_EQ(fieldAt<std::int32_t>(flights[0], 32), plane->getId());
  EXPECT_EQ(fieldAt<std::int32_t>(flights[0], 36), (17 << 10) | 3);
  EXPECT_EQ(fieldAt<std::int32_t>(flights[0], 40), 250);
  EXPECT_EQ(fieldAt<double>(flights[0], 64), 900.0);

  // His machine's own report comes too late: one report a craft.
  SCraftStatus status;
  status.m_iCraftId = plane->getId();
  std::vector<std::uint8_t> bytes(sizeof(status));
  std::memcpy(bytes.data(), &status, sizeof(status));
  receive(3, 25, bytes);
  EXPECT_EQ(m_World.eventsOf(MLE_FLIGHT_REPORT).size(), 1u);
}

TEST_F(MissionEventsTest, AMissionClosedInPlayLogsItsEndAndTheFlightsAndCutsTheFinalPart)
{
  join(4, "user-4", "pers-4", "Pilot Four");
  CReportPlane* plane = addPlane((19 << 10) | 4);
  plane->m_iInfoFlags = 9;
  plane->m_Reading.m_iSeatedBotId = (20 << 10) | 4;
  requestPart(true, false);
  ASSERT_LT(stepUntilParts(1, 1000), 1000);
  ASSERT_TRUE(m_pMission->isInPlay());

  m_World.onThread([&] { m_pMission->closeLog(); });
  EXPECT_EQ(m_World.eventsOf(MLE_MISSION_END).size(), 1u);
  const std::vector<SMissionEvent> flights = m_World.eventsOf(MLE_FLIGHT_REPORT);
  ASSERT_EQ(flights.size(), 1u);
  EXPECT_EQ(fieldAt<std::int32_t>(flights[0], 36), (20 << 10) | 4);
  ASSERT_EQ(m_World.m_Parts.size(), 2u);
  EXPECT_TRUE(m_World.m_Parts[1].m_bFinal);
  EXPECT_EQ(m_World.m_Parts[1].m_iIndex, 1);
  // After its final part the log is done.
  m_World.onThread([&] { m_pMission->closeLog(); });
  EXPECT_EQ(m_World.m_Parts.size(), 2u);
  EXPECT_EQ(m_World.eventsOf(MLE_MISSION_END).size(), 1u);
}

TEST_F(MissionEventsTest, AMissionClosedInPlayBeforeItsFirstPartLogsItsEndInAFinalPartZero)
{
  join(4, "user-4", "pers-4", "Pilot Four");
  addPlane((19 << 10) | 4)->m_iInfoFlags = 9;
  ASSERT_TRUE(m_pMission->isInPlay());
  ASSERT_TRUE(m_World.m_Parts.empty());
  m_World.onThread([&] { m_pMission->closeLog(); });
  EXPECT_EQ(m_World.eventsOf(MLE_MISSION_END).size(), 1u);
  EXPECT_EQ(m_World.eventsOf(MLE_FLIGHT_REPORT).size(), 1u);
  ASSERT_EQ(m_World.m_Parts.size(), 1u);
  EXPECT_EQ(m_World.m_Parts[0].m_iIndex, 0);
  EXPECT_TRUE(m_World.m_Parts[0].m_bFinal);
}

TEST_F(MissionEventsTest, PartsShareTheirBaseNameAndWaitForAnAnswerOr3000Steps)
{
  requestPart(true, false);
  EXPECT_EQ(stepUntilParts(1, 1000), 150);
  const std::regex first(R"(missionReport\(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\)\[0\])");
  ASSERT_TRUE(std::regex_match(m_World.m_Parts[0].m_sName, first)) << m_World.m_Parts[0].m_sName;
  EXPECT_FALSE(m_World.m_Parts[0].m_bFinal);
  EXPECT_FALSE(pending());
  // Unforced requests count from the part start: only every 1500th step asks.
  step();
  requestPart(false, false);
  EXPECT_FALSE(pending());
  step(1498);
  EXPECT_FALSE(pending());
  step();
  EXPECT_TRUE(pending());
  // Part 0 is still unanswered: the next part waits until 3000 steps after its start.
  EXPECT_EQ(stepUntilParts(2, 5000), 3149 - 1500);
  const std::string base = m_World.m_Parts[0].m_sName.substr(0, m_World.m_Parts[0].m_sName.size() - 3);
  EXPECT_EQ(m_World.m_Parts[1].m_sName, base + "[1]");

  // An answered part lets the next one start 150 steps after the request; a final part is the last.
  m_World.m_Reports[1] = "STATUS=1";
  step();
  requestPart(true, true);
  EXPECT_EQ(stepUntilParts(3, 1000), 150);
  EXPECT_EQ(m_World.m_Parts[2].m_sName, base + "[2]");
  EXPECT_TRUE(m_World.m_Parts[2].m_bFinal);
  m_World.m_Reports[2] = "STATUS=1";
  requestPart(true, false);
  EXPECT_EQ(stepUntilParts(4, 3500), 3500);
}

TEST_F(MissionEventsTest, AnswersGoToTheClientsIn512ByteChunksAndTheirMessagesToThePlayers)
{
  requestPart(true, false);
  ASSERT_EQ(stepUntilParts(1, 1000), 150);
  SUVarValuesTable list;
  for (const char* text : {"sysKill;A;B", "sysKilled;A", "hello;x"})
    list.addRow().set("message", text);
  SUVarValues answer;
  answer.set("STATUS", 1);
  answer.set("serverMessagesList", list.getString());
  std::string text = answer.getString() + "&pad=";
  text.resize(1024, 'x');
  m_World.m_Reports[0] = text;
  SServerDesc rules;
  rules.m_bKillNotification = false;
  m_World.setServerSettings(rules);
  std::vector<SStructMessage> earlier = m_World.take(34);
  freeAll(earlier);
  step(9);
  EXPECT_EQ(systemNotices(m_World), (std::vector<std::string>{"sysKilled;A", "hello;x"}));
  ASSERT_EQ(m_pMission->m_Chunks.size(), 3u);
  std::string rebuilt;
  for (std::size_t i = 0; i < 3; ++i)
  {
    const CChunkMission::SChunk& chunk = m_pMission->m_Chunks[i];
    EXPECT_EQ(chunk.m_iTarget, -1);
    EXPECT_EQ(chunk.m_iPart, 0);
    EXPECT_EQ(chunk.m_iFinal, 0);
    std::int32_t head[3];
    ASSERT_GE(chunk.m_Payload.size(), sizeof(head));
    std::memcpy(head, chunk.m_Payload.data(), sizeof(head));
    const std::int32_t expected[3] = {i == 2 ? 1024 : 512, std::int32_t(i + 1), 3};
    EXPECT_TRUE(std::equal(head, head + 3, expected)) << i << ": " << head[0] << " " << head[1] << " " << head[2];
    EXPECT_EQ(chunk.m_Payload.size(), sizeof(head) + (i == 2 ? 0 : 512));
    rebuilt.append(chunk.m_Payload.begin() + sizeof(head), chunk.m_Payload.end());
  }
  EXPECT_EQ(rebuilt, text);
  step(30);
  EXPECT_EQ(m_pMission->m_Chunks.size(), 3u);
}

TEST_F(MissionEventsTest, AirfieldsOnStep10WithTheirLandingTargetsAsWholeIds)
{
  CReportAirfield* airfield = addBody<CReportAirfield>(910 << 10);
  airfield->m_Position = Vec3d{1.0, 2.0, 3.0};
  airfield->getAttr().m_CountryID = 101;
  for (std::int32_t i = 0; i < 130; ++i)
    airfield->m_Targets.push_back((1000 + i) << 10 | 7);
  step(20);
  const std::vector<SMissionEvent> airfields = m_World.eventsOf(MLE_AIRFIELD);
  ASSERT_EQ(airfields.size(), 1u);
  const SMissionEvent& e = airfields[0];
  EXPECT_EQ(fieldAt<std::int32_t>(e, 32), airfield->getId());
  EXPECT_EQ(textAt(&e, 36), "101");
  EXPECT_EQ(fieldAt<double>(e, 176), 2.0);
  EXPECT_EQ(fieldAt<std::int32_t>(e, 192), 128);
  EXPECT_EQ(fieldAt<std::int32_t>(e, 196), (1000 << 10) | 7);
  EXPECT_EQ(fieldAt<std::int32_t>(e, 196 + 127 * 4), (1127 << 10) | 7);
}

TEST_F(MissionEventsTest, APlatformStartsOnItsEleventhMovingCheck)
{
  CReportPlatform* platform = addBody<CReportPlatform>(911 << 10);
  platform->m_Start.m_bReady = 1;
  platform->m_Velocity = Vec3f{1.1f, 0.0f, 0.0f};
  // Checks on steps 30 to 120: ten moving ones, then a pause that keeps the count.
  step(120);
  EXPECT_EQ(platform->m_Start.m_iMovingChecks, 10);
  platform->m_Velocity = Vec3f{1.0f, 0.0f, 0.0f};
  step(10);
  EXPECT_TRUE(m_World.eventsOf(MLE_PLATFORM_MOVES).empty());
  platform->m_Velocity = Vec3f{0.0f, 2.0f, 0.0f};
  step(10);
  const std::vector<SMissionEvent> starts = m_World.eventsOf(MLE_PLATFORM_MOVES);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(fieldAt<std::int32_t>(starts[0], 32), platform->getId());
  EXPECT_EQ(platform->m_Start.m_bStarted, 1);
  step(50);
  EXPECT_EQ(m_World.eventsOf(MLE_PLATFORM_MOVES).size(), 1u);
}

TEST_F(MissionEventsTest, TheEndReportsTheAmmunitionOfLocalCrewedAircraft)
{
  CReportPlane* crewed = addPlane(912 << 10);
  crewed->m_Reading.m_iBotId = 913 << 10;
  crewed->m_Reading.m_iBullets = 250;
  crewed->m_Reading.m_iRockets = 6;
  crewed->m_Position = Vec3d{5.0, 6.0, 7.0};
  CReportPlane* empty = addPlane(914 << 10);
  CReportPlane* remote = addPlane((915 << 10) | 3);
  remote->m_Reading.m_iBotId = (916 << 10) | 3;
  CReportPlane* left = addPlane(917 << 10);
  left->m_Reading.m_iBotId = 918 << 10;
  m_World.onThread([&] {
    left->setLocalFlags(2);
    for (int i = 0; i < 3; ++i)
      m_pMission->update(0.02);
    ASSERT_EQ(m_pMission->getState(), GMS_STARTED);
    m_pMission->finishMission();
  });
  EXPECT_EQ(m_pMission->getState(), GMS_REPORT);
  std::vector<std::int32_t> logged;
  for (const SMissionEvent& event : m_World.m_Events)
    if (event.m_iAType == MLE_MISSION_END || event.m_iAType == MLE_FLIGHT_REPORT)
      logged.push_back(event.m_iAType);
  EXPECT_EQ(logged, (std::vector<std::int32_t>{MLE_MISSION_END, MLE_FLIGHT_REPORT}));
  const SMissionEvent ammo = m_World.eventsOf(MLE_FLIGHT_REPORT).at(0);
  EXPECT_EQ(fieldAt<std::int32_t>(ammo, 32), crewed->getId());
  EXPECT_EQ(fieldAt<std::int32_t>(ammo, 36), 913 << 10);
  EXPECT_EQ(fieldAt<std::int32_t>(ammo, 40), 250);
  EXPECT_EQ(fieldAt<std::int32_t>(ammo, 52), 6);
  EXPECT_EQ(fieldAt<double>(ammo, 72), 7.0);
  EXPECT_EQ(empty->m_Reading.m_iBotId, 0);
}

TEST_F(MissionEventsTest, ATurretReportCountsOnlyForAPlayersTurret)
{
  join(3, "user-3", "pers-3", "Gunner");
  CReportTurret* turret = addBody<CReportTurret>((920 << 10) | 3);
  turret->m_Position = Vec3d{4.0, 5.0, 6.0};
  turret->m_Reading.m_iBotId = (921 << 10) | 3;
  std::vector<std::uint8_t> report;
  m_World.onThread([&] { m_pMission->writeTurretReport(turret->getId(), report); });
  const std::string texts = "Fokker D.VII0user-3";
  ASSERT_EQ(report.size(), CGameMission::CRAFT_REPORT_SIZE + texts.size());
  EXPECT_EQ(std::string(report.begin() + 368, report.end()), texts);
  EXPECT_EQ(report[349], 0);
  receive(3, 47, report);
  EXPECT_TRUE(m_World.eventsOf(MLE_PLAYER_CRAFT).empty());

  turret->m_Reading.m_bBotIsPlayer = true;
  report.clear();
  m_World.onThread([&] { m_pMission->writeTurretReport(turret->getId(), report); });
  receive(3, 47, report);
  const std::vector<SMissionEvent> crafts = m_World.eventsOf(MLE_PLAYER_CRAFT);
  ASSERT_EQ(crafts.size(), 1u);
  EXPECT_EQ(fieldAt<std::int32_t>(crafts[0], 32), turret->getId());
  EXPECT_EQ(fieldAt<std::int32_t>(crafts[0], 44), 321);
  EXPECT_EQ(textAt(&crafts[0], 72), "user-3");
  EXPECT_EQ(textAt(&crafts[0], 330), "Gunner");
  EXPECT_EQ(fieldAt<std::int16_t>(crafts[0], 976), 1);
  EXPECT_EQ(fieldAt<double>(crafts[0], 992), 5.0);
  EXPECT_EQ(fieldAt<std::int32_t>(crafts[0], 1008), 0);
}
