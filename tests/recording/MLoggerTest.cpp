#include "FakeLogHost.h"
#include "LogFiles.h"
#include "recording/MLogger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace SimulationSystem;

namespace
{
class MissionLog : public ::testing::Test
{
protected:
  // Flushes the text writer and answers its lines after the version line.
  std::vector<std::string> textLines()
  {
    m_Text.setPath("events.txt");
    m_Text.flush();
    std::vector<std::string> lines = readLines("events.txt");
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(lines.empty() ? "" : lines[0], "T:0 AType:15 VER:17");
    return std::vector<std::string>(lines.begin() + (lines.empty() ? 0 : 1), lines.end());
  }
  std::string binaryBytes()
  {
    m_Binary.setPath("events.mlg");
    m_Binary.flush();
    return readFile("events.mlg");
  }
  void log(const SMissionEvent& event)
  {
    m_Text.logEvent(event);
    m_Binary.logEvent(event);
  }
  void setMode(std::int32_t mode)
  {
    m_Text.setMode(mode);
    m_Binary.setMode(mode);
  }
  static SMissionEvent hit(std::int32_t attacker, std::int32_t target, std::int32_t partKey = -1,
                           std::int16_t subKey = -1)
  {
    SMissionEvent event;
    event.m_iAType = MLE_HIT;
    setText(event.m_Hit.m_sAmmo, "BULLET_GER_792x57_SS");
    event.m_Hit.m_iAttacker = attacker;
    event.m_Hit.m_iTarget = target;
    event.m_Hit.m_iPartKey = partKey;
    event.m_Hit.m_iSubKey = subKey;
    return event;
  }

  CLogFolder m_Folder;
  CFakeLogHost m_Host;
  CMTextLogger m_Text{&m_Host};
  CMBinLogger m_Binary{&m_Host};
};

const std::string kVersionBytes("\x00\x00\x00\x00\x0F\x04\x00\x11\x00\x00\x00\x0A", 12);
} // namespace

TEST_F(MissionLog, EmptyFlushWritesOnlyTheVersionLine)
{
  m_Text.setPath("events.txt");
  m_Text.flush();
  EXPECT_EQ(readFile("events.txt"), "T:0 AType:15 VER:17\r\n");
  EXPECT_EQ(binaryBytes(), kVersionBytes);
  EXPECT_EQ(m_Text.getPath(), "events.txt");
}

TEST_F(MissionLog, DamageLineInTextAndBinary)
{
  m_Host.addBody(5, "I-16", 1);
  m_Host.addBody(6, "Bf-109");
  SMissionEvent event;
  event.m_iAType = MLE_DAMAGE;
  event.m_iTick = 999;  // stamped again when queued
  event.m_Damage = SDamageBody{5, 6, -1, -1, 0.1f, {1.5, 2.0, -3.25}};
  log(event);
  std::vector<std::string> lines = textLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "T:7 AType:12 ID:5 TYPE:I-16 COUNTRY:101 NAME:I-16_m PID:-1 POS(5.0000,0.0000,0.0000)");
  EXPECT_EQ(lines[1], "T:7 AType:12 ID:6 TYPE:Bf-109 COUNTRY:101 NAME:Bf-109_m PID:-1 POS(6.0000,0.0000,0.0000)");
  EXPECT_EQ(lines[2], "T:7 AType:2 DMG:0.1000 AID:5 TID:6 POS(1.5000,2.0000,-3.2500)");

  std::string bytes = binaryBytes();
  ASSERT_EQ(bytes.substr(0, 12), kVersionBytes);
  // The damage line is the last: T, AType, length 24, then the float32 of 0.1.
  std::string damage = bytes.substr(bytes.size() - 32);
  EXPECT_EQ(damage.substr(0, 7), std::string("\x07\x00\x00\x00\x02\x18\x00", 7));
  EXPECT_EQ(damage.substr(7, 4), std::string("\xCD\xCC\xCC\x3D", 4));
  EXPECT_EQ(damage.substr(11, 8), std::string("\x05\x00\x00\x00\x06\x00\x00\x00", 8));
  EXPECT_EQ(damage.back(), '\n');
}

TEST_F(MissionLog, FilterOfHitsByModeCoalitionAndTerrain)
{
  m_Host.addBody(5, "AI attacker");
  m_Host.addBody(8, "Tank");
  m_Host.addBody(7, "Turret", 0, 8).m_Parts[3] = "Gun";
  m_Host.addBody(9, "Cow").m_State.m_iCountry = 0;
  m_Host.addBody(10, "Terrain").m_State.m_bTerrain = true;
  m_Host.m_Objects[10].m_State.m_iCountry = 201;

  log(hit(5, 7, 3, 2));
  EXPECT_EQ(m_Binary.getQueuedCount(), 0u) << "an AI hit on an AI object in mode 0";

  setMode(MLM_FULL);
  log(hit(5, 7, 3, 2));
  log(hit(5, 9));
  log(hit(5, 10));
  log(hit(10, 8));
  std::vector<std::string> lines = textLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 20), "T:7 AType:12 ID:5 TY");
  EXPECT_EQ(lines[1], "T:7 AType:12 ID:8 TYPE:Tank COUNTRY:101 NAME:Tank_m PID:-1 POS(8.0000,0.0000,0.0000)");
  EXPECT_EQ(lines[2], "T:7 AType:12 ID:7 TYPE:Gun COUNTRY:101 NAME:Turret_m PID:8 POS(7.0000,0.0000,0.0000)");
  EXPECT_EQ(lines[3], "T:7 AType:1 AMMO:BULLET_GER_792x57_SS AID:5 TID:7");
}

TEST_F(MissionLog, PlayersAreRelevantInStandardMode)
{
  m_Host.addBody(20, "Player plane", 1);
  m_Host.addBody(21, "Player gunner", 0, 20);
  m_Host.addBody(5, "AI");
  SMissionEvent takeoff;
  takeoff.m_iAType = MLE_TAKEOFF;
  takeoff.m_Place = SObjectPlaceBody{20, {1, 2, 3}};
  log(takeoff);
  log(hit(21, 5));
  takeoff.m_Place.m_iObject = 5;
  log(takeoff);
  std::vector<std::string> lines = textLines();
  ASSERT_EQ(lines.size(), 5u) << "no line for the AI's take-off";
  EXPECT_EQ(lines[0].substr(0, 21), "T:7 AType:12 ID:20 TY");
  EXPECT_EQ(lines[1], "T:7 AType:5 PID:20 POS(1.0000, 2.0000, 3.0000)");
  EXPECT_EQ(lines[2].substr(0, 21), "T:7 AType:12 ID:21 TY");
  EXPECT_EQ(lines[3].substr(0, 20), "T:7 AType:12 ID:5 TY");
  EXPECT_EQ(lines[4], "T:7 AType:1 AMMO:BULLET_GER_792x57_SS AID:21 TID:5");
}

TEST_F(MissionLog, AnnouncedOnceUntilCountryChangesOrForgotten)
{
  setMode(MLM_FULL);
  m_Host.addBody(5, "A");
  m_Host.addBody(6, "B");
  log(hit(5, 6));
  log(hit(5, 6));
  m_Host.m_Objects[6].m_State.m_iCountry = 201;
  log(hit(5, 6));
  m_Text.forgetObject(5);
  m_Binary.forgetObject(5);
  log(hit(5, 6));
  // Left the world without being forgotten: not announced again.
  m_Host.m_Objects.erase(6);
  SMissionEvent kill;
  kill.m_iAType = MLE_KILL;
  kill.m_Kill.m_iAttacker = 5;
  kill.m_Kill.m_iTarget = 6;
  kill.m_Kill.m_iPartKey = -1;
  kill.m_Kill.m_iSubKey = -1;
  log(kill);
  std::vector<std::string> lines = textLines();
  std::vector<std::string> types;
  for (const std::string& line : lines)
    types.push_back(line.substr(4, 14));
  std::vector<std::string> expected{"AType:12 ID:5 ", "AType:12 ID:6 ", "AType:1 AMMO:B", "AType:1 AMMO:B",
                                    "AType:12 ID:6 ", "AType:1 AMMO:B", "AType:12 ID:5 ", "AType:1 AMMO:B",
                                    "AType:3 AID:5 "};
  EXPECT_EQ(types, expected);
  EXPECT_NE(lines[4].find("COUNTRY:201"), std::string::npos);
}

TEST_F(MissionLog, NothingIsQueuedWithoutAGameMission)
{
  m_Host.m_bMission = false;
  setMode(MLM_FULL);
  m_Host.addBody(5, "A");
  log(hit(5, 5));
  SMissionEvent end;
  end.m_iAType = MLE_MISSION_END;
  log(end);
  EXPECT_EQ(m_Text.getQueuedCount(), 0u);
  m_Host.m_bMission = true;
  log(end);
  EXPECT_EQ(textLines(), std::vector<std::string>{"T:7 AType:7 "});
}

TEST_F(MissionLog, LineFormatsOfTheEventTypes)
{
  struct SCase
  {
    std::int32_t m_iAType;
    void (*m_Fill)(SMissionEvent&);
    const char* m_sLine;
  };
  const SCase cases[] = {
      {MLE_MISSION_START,
       [](SMissionEvent& e) {
         setText(e.m_Start.m_sMissionFile, "Multiplayer/Dogfight/dogfight.msnbin");
         setText(e.m_Start.m_sMissionId, "00000000-0000-0000-0000-000000000001");
         e.m_Start.m_iGameType = 2;
         e.m_Start.m_bMods = 7;
         e.m_Start.m_iAqmId = 11;
         setText(e.m_Start.m_sCountries, "101:1,201:2");
         setText(e.m_Start.m_sSettings, "0101");
         e.m_Start.m_iPreset = 1;
         e.m_Start.m_iPoints = 500;
         e.m_Start.m_iRounds = 3;
       },
       "T:7 AType:0 GDate:1942.8.3 GTime:14:25:9 MFile:Multiplayer/Dogfight/dogfight.msnbin "
       "MID:00000000-0000-0000-0000-000000000001 GType:2 CNTRS:101:1,201:2 SETTS:0101 MODS:1 PRESET:1 AQMID:11 "
       "ROUNDS: 3 POINTS: 500"},
      {MLE_KILL,
       [](SMissionEvent& e) { e.m_Kill = SKillBody{-1, {}, 3, {}, -1, -1, {0.5, 0.25, 0.125}}; },
       "T:7 AType:3 AID:-1 TID:3 POS(0.5000,0.2500,0.1250)"},
      {MLE_FLIGHT_REPORT, [](SMissionEvent& e) { e.m_Flight = SFlightReportBody{1, 2, 30, 4, 50, 6, {1, 2, 3}}; },
       "T:7 AType:4 PLID:1 PID:2 BUL:30 SH:50 BOMB:4 RCT:6 (1.0000,2.0000,3.0000)"},
      {MLE_OBJECTIVE, [](SMissionEvent& e) { e.m_Objective = SObjectiveBody{4, {1, 2, 3}, 5, 6, 2, 1}; },
       "T:7 AType:8 OBJID:4 POS(1.0000,2.0000,3.0000) COAL:2 TYPE:5 RES:1 ICTYPE:6"},
      {MLE_AREA_STATE,
       [](SMissionEvent& e) {
         e.m_Area.m_iArea = 12;
         e.m_Area.m_bEnabled = 9;
         e.m_Area.m_iCountry = 201;
         const std::uint8_t counters[5] = {0, 1, 2, 3, 255};
         std::memcpy(e.m_Area.m_Counters, counters, 5);
       },
       "T:7 AType:13 AID:12 COUNTRY:201 ENABLED:1 BC(0,1,2,3,255)"},
      {MLE_AREA_BOUNDARY,
       [](SMissionEvent& e) {
         e.m_Area.m_iArea = 12;
         e.m_Area.m_iPointCount = 2;
         e.m_Area.m_Points[0][0] = 1.25f;
         e.m_Area.m_Points[0][1] = -2.0f;
         e.m_Area.m_Points[1][0] = 100.0f;
         e.m_Area.m_Points[1][1] = 0.04f;
       },
       "T:7 AType:14 AID:12 BP((1.2,-2.0),(100.0,0.0))"},
      {MLE_BOT_LEAVES, [](SMissionEvent& e) { e.m_Place = SObjectPlaceBody{3, {1, 2, 3}}; },
       "T:7 AType:16 BOTID:3 POS(1.0000,2.0000,3.0000)"},
      {MLE_BOT_UNSEATED, [](SMissionEvent& e) { e.m_BotUnseated = SBotUnseatedBody{3, 4, {1, 2, 3}}; },
       "T:7 AType:18 BOTID:3 PARENTID:4 POS(1.0000,2.0000,3.0000)"},
      {MLE_ROUND_END, [](SMissionEvent&) {}, "T:7 AType:19 "},
      {MLE_PLAYER_LEFT,
       [](SMissionEvent& e) {
         setText(e.m_Player.m_sUserId, "u-1");
         setText(e.m_Player.m_sNickId, "n-1");
       },
       "T:7 AType:21 USERID:u-1 USERNICKID:n-1"},
  };
  for (const SCase& test : cases)
  {
    SMissionEvent event;
    event.m_iAType = test.m_iAType;
    test.m_Fill(event);
    log(event);
  }
  SMissionEvent unknown;
  unknown.m_iAType = 23;
  log(unknown);
  unknown.m_iAType = MLE_VERSION;
  log(unknown);
  std::vector<std::string> lines = textLines();
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], cases[i].m_sLine);
}

TEST_F(MissionLog, AirfieldListsAtMost128Ids)
{
  SMissionEvent event;
  event.m_iAType = MLE_AIRFIELD;
  event.m_Airfield.m_iAirfield = 77;
  setText(event.m_Airfield.m_sCountry, "101");
  event.m_Airfield.m_uIdCount = 200;
  std::string ids;
  for (std::int32_t i = 0; i < 128; ++i)
  {
    event.m_Airfield.m_Ids[i] = 1000 + i;
    ids += (i ? "," : "") + std::to_string(1000 + i);
  }
  log(event);
  EXPECT_EQ(textLines(), std::vector<std::string>{"T:7 AType:9 AID:77 COUNTRY:101 POS(0.0000, 0.0000, 0.0000) IDS(" +
                                                  ids + ")"});
}

TEST_F(MissionLog, GroupWithoutMembersAndCraftLineEndingInABlank)
{
  SMissionEvent group;
  group.m_iAType = MLE_GROUP;
  group.m_Group.m_iGroup = 3;
  group.m_Group.m_Members[0] = 55;
  group.m_Group.m_iLeader = 4;
  log(group);
  group.m_Group.m_iCount = -1;
  log(group);
  group.m_Group.m_iCount = 2;
  group.m_Group.m_Members[1] = 56;
  log(group);

  SMissionEvent craft;
  craft.m_iAType = MLE_PLAYER_CRAFT;
  SPlayerCraftBody& body = craft.m_Craft;
  body.m_iPlane = 30;
  body.m_iPilot = 31;
  body.m_iParent = -1;
  body.m_iWeaponMods = 2;
  body.m_fFuel = 0.5f;
  body.m_iFormation = 1;
  body.m_iInAir = 2;
  body.m_iPlayer = 1;
  setText(body.m_sIds, "0:1");
  setText(body.m_sLogin, "login-id");
  setText(body.m_sName, "Ace");
  setText(body.m_sType, "Yak-1");
  setText(body.m_sCountry, "101");
  setText(body.m_sSkin, "");
  log(craft);
  std::vector<std::string> lines = textLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "T:7 AType:11 GID:3 IDS: LID:4");
  EXPECT_EQ(lines[1], "T:7 AType:11 GID:3 IDS: LID:4");
  EXPECT_EQ(lines[2], "T:7 AType:11 GID:3 IDS:55,56 LID:4");
  EXPECT_EQ(lines[3], "T:7 AType:10 PLID:30 PID:31 BUL:0 SH:0 BOMB:0 RCT:0 (0.0000,0.0000,0.0000) IDS:0:1 "
                      "LOGIN:login-id NAME:Ace TYPE:Yak-1 COUNTRY:101 FORM:1 FIELD:0 INAIR:2 PARENT:-1 ISPL:1 "
                      "ISTSTART:0 PAYLOAD:0 FUEL:0.5000 SKIN: WM:2 ");
}

TEST_F(MissionLog, TextFieldsStayWithinTheirSize)
{
  SMissionEvent start;
  start.m_iAType = MLE_MISSION_START;
  std::memset(start.m_Start.m_sCountries, 'C', sizeof start.m_Start.m_sCountries);
  setText(start.m_Start.m_sSettings, "111");
  log(start);
  std::vector<std::string> lines = textLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" CNTRS:" + std::string(1024, 'C') + " SETTS:111 "), std::string::npos);
  std::string bytes = binaryBytes();
  std::string countries = std::string("\x00\x04\x00\x00", 4) + std::string(1024, 'C');
  EXPECT_NE(bytes.find(countries + std::string("\x03\x00\x00\x00", 4) + "111"), std::string::npos);
}

TEST_F(MissionLog, ControlCharactersBecomeBlanksInTextOnly)
{
  SMissionEvent joined;
  joined.m_iAType = MLE_PLAYER_JOINED;
  setText(joined.m_Player.m_sUserId, "u");
  setText(joined.m_Player.m_sNickId, "Ace\r\nT:0 AType:7\t\x7F");
  log(joined);
  EXPECT_EQ(textLines(), std::vector<std::string>{"T:7 AType:20 USERID:u USERNICKID:Ace  T:0 AType:7  "});
  EXPECT_NE(binaryBytes().find("Ace\r\nT:0 AType:7\t\x7F"), std::string::npos);
}

TEST_F(MissionLog, BoundaryPointCountIsClampedToTheRecord)
{
  SMissionEvent boundary;
  boundary.m_iAType = MLE_AREA_BOUNDARY;
  boundary.m_Area.m_iArea = 1;
  boundary.m_Area.m_iPointCount = 1 << 30;
  log(boundary);
  boundary.m_Area.m_iPointCount = -5;
  log(boundary);
  std::vector<std::string> lines = textLines();
  ASSERT_EQ(lines.size(), 2u);
  std::string points;
  for (int i = 0; i < SAreaBody::MAX_POINTS; ++i)
    points += i ? ",(0.0,0.0)" : "(0.0,0.0)";
  EXPECT_EQ(SAreaBody::MAX_POINTS, 253);
  EXPECT_EQ(lines[0], "T:7 AType:14 AID:1 BP(" + points + ")");
  EXPECT_EQ(lines[1], "T:7 AType:14 AID:1 BP()");
}

// A part whose file cannot be opened keeps its events and its path: the next flush writes it
// first, in its own file, once that can be opened.
TEST_F(MissionLog, UnopenableFileKeepsThePartWithItsEvents)
{
  SMissionEvent end;
  end.m_iAType = MLE_MISSION_END;
  log(end);
  m_Binary.setPath("missing/folder/events.mlg");
  m_Binary.flush();
  EXPECT_EQ(m_Binary.getQueuedCount(), 0u);
  EXPECT_EQ(m_Binary.getHeldCount(), 1u);
  EXPECT_FALSE(m_Binary.getWriteError().empty());
  EXPECT_EQ(binaryBytes(), "");
  EXPECT_EQ(m_Binary.getHeldCount(), 2u);

  std::filesystem::create_directories("missing/folder");
  EXPECT_EQ(binaryBytes(), kVersionBytes);
  EXPECT_EQ(m_Binary.getHeldCount(), 0u);
  EXPECT_TRUE(m_Binary.getWriteError().empty());
  EXPECT_EQ(readFile("missing/folder/events.mlg"), kVersionBytes + std::string("\x07\x00\x00\x00\x07\x00\x00\x0A", 8));
}
