// The mission's world setup, craft creation and craft groups on small missions in a data folder
// of their own, with a small body class standing in for the classes of crafts and groups.
#include "SetupMission.h"
#include "tests/support/BoxLog.h"

#include "interfaces/common/UVarValues.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/CraftSetup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

using namespace SimulationSystem;

namespace
{
using WorldSetupTest = SetupMissionTest;

// Player crafts, AI crafts, a spawner's member, names and the no-icon mark.
const std::string CRAFTS =
  object(1, 3, "Slot A", "  AILevel = 0\n") + object(2, 3, "Slot B", "  AILevel = 2\n  CoopStart = true\n") +
  object(3, 3, "", "  AILevel = 2\n  WMMask = 83886081\n  Spotter = 3\n  Orientation = 0 90 0\n") +
  object(4, 3, "Spawned", "  AILevel = 2\n") + object(5, 2, "Slot car", "  AILevel = 0\n") +
  object(6, 2, "Flak", "  AILevel = 3\n") + object(7, 12, "NOICON boat") + object(8, 12, "xNOICON boat") +
  object(9, 1, "NOICON house") + object(10, 11, "NOICON balloon") + object(11, 3, "Parked", "  AILevel = 1\n") +
  entity(101, 1) + entity(102, 2) + entity(103, 3) + entity(104, 4) + entity(105, 5) + entity(106, 6) +
  entity(107, 7) + entity(108, 8) + entity(109, 9) + entity(110, 10) + entity(111, 11, "  Enabled = false\n") +
  "[MCU 200]\n  Type = Spawner\n  Objects = 104\n[end]\n";
} // namespace

TEST(CraftRules, ControlArgumentsAndAILevels)
{
  // Control 0 means AI at level 0 as well as at level 3, while -1 leaves it to the level: 2 gives
  // AI and 0 does not. Control 0x100 separates the two rules, being AI for a plane but not for a
  // vehicle.
  struct
  {
    std::int32_t m_iControl, m_iAILevel;
    bool m_bPlaneAI, m_bVehicleAI;
  } const cases[] = {
    {255, 2, true, false}, {255, 0, false, false}, {0, 0, true, true},     {0, 3, true, true},
    {1, 2, false, false},  {0x180, 2, true, false}, {0x100, 2, true, false}, {-1, 2, true, true},
    {-1, 0, false, false},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(CGameMission::isPlaneAIControlled(c.m_iControl, c.m_iAILevel), c.m_bPlaneAI) << c.m_iControl;
    EXPECT_EQ(CGameMission::isVehicleAIControlled(c.m_iControl, c.m_iAILevel), c.m_bVehicleAI) << c.m_iControl;
  }
  // Levels are brought into the range 1 to 3: 7 becomes 3, 0 becomes 1, and 2 stays as it is.
  EXPECT_EQ(CGameMission::landObjectAILevel(7), 3);
  EXPECT_EQ(CGameMission::landObjectAILevel(0), 1);
  EXPECT_EQ(CGameMission::landObjectAILevel(2), 2);
}

TEST(CraftRules, CrewMasksFromTheContentValues)
{
  // With 4 guns the default mask is bits 0 to 4, 0x1F. Value 6 is 1 here, so bit 4 + 1 = 5 is set
  // as well, which gives 0x3F.
  std::int32_t content[9] = {0, 0, 1, 1, 0, 0, 1, 0, 0};
  SCrewMasks masks = CGameMission::makeCrewMasks(content, 4, false);
  EXPECT_EQ(masks.m_uGuns, 0x3F);
  EXPECT_EQ(masks.m_uUnlimitedGuns, 0);
  EXPECT_EQ(masks.m_iAnimationVariant, 0);
  // The unlimited flag repeats the gun mask in the second mask; without it that mask stays 0.
  EXPECT_EQ(CGameMission::makeCrewMasks(content, 4, true).m_uUnlimitedGuns, 0x3F);
  // Value 6 clears bit n + 1 and sets bit n + value 6; bits past 15 are dropped.
  content[6] = 3;
  // Bit 4 + 3 = 7 joins the defaults: 0x1F + 0x80 = 0x9F. In the next case bit 4 + 20 = 24 lies
  // outside the 16-bit mask, so 0x1F is left.
  EXPECT_EQ(CGameMission::makeCrewMasks(content, 4, false).m_uGuns, 0x9F);
  content[6] = 20;
  EXPECT_EQ(CGameMission::makeCrewMasks(content, 4, false).m_uGuns, 0x1F);
  content[0] = 1;
  EXPECT_EQ(CGameMission::makeCrewMasks(content, 4, false).m_iAnimationVariant, 1);
  // Value 0 is still 1 here, so the variant 3 is made up of 1 from value 0 and 2 from value 1.
  content[1] = 2;
  EXPECT_EQ(CGameMission::makeCrewMasks(content, 4, false).m_iAnimationVariant, 3);
  // A configuration's gun count outside the mask: none or all default guns, no extra bit past it.
  const struct
  {
    int m_iGuns;
    std::int32_t m_iExtra;
    std::uint16_t m_uGuns;
  } counts[] = {{0, 0, 0x01}, {-1, 0, 0x00}, {16, 0, 0xFFFF}, {20, 0, 0xFFFF}, {4, INT32_MAX, 0x1F}, {2, -1, 0x07}};
  for (const auto& c : counts)
  {
    // A count of 0 still gives bit 0, while -1 gives no bit at all. The sum 4 + INT32_MAX does not
    // fit in 32 bits, and that row expects just the default guns, 0x1F.
    content[6] = c.m_iExtra;
    EXPECT_EQ(CGameMission::makeCrewMasks(content, c.m_iGuns, false).m_uGuns, c.m_uGuns)
      << c.m_iGuns << " guns, extra " << c.m_iExtra;
  }
}

TEST(CraftGroupRules, TheSmallestNumberOfZeroOrMoreLeads)
{
  auto leader = [](std::initializer_list<int> numbers) {
    SGroupTable record;
    for (int number : numbers)
    {
      // Member k has the id 1000 + k.
      record.m_Members[record.m_iCount] = {1000 + record.m_iCount, std::int8_t(number)};
      // The count is both the index and the source of the id, so it goes up only after the member
      // is stored.
      ++record.m_iCount;
    }
    return CGameMission::findGroupLeader(record);
  };
  EXPECT_EQ(leader({101, 102}), 1000);
  // As a signed byte 128 is -128, so it cannot lead; of 5 and 3 the smaller wins, which is the
  // third member, 1002. In the next case 255 and 128 are both negative, and the result is 0 for no
  // leader.
  EXPECT_EQ(leader({5, 128, 3}), 1002);
  EXPECT_EQ(leader({255, 128}), 0);
  EXPECT_EQ(leader({}), 0);
}

TEST_F(WorldSetupTest, ANetworkGameMakesSlotsOfPlayerCraftsAndCreatesTheRest)
{
  CTestMission* mission = load(CRAFTS, SNM_SERVER);
  ASSERT_NE(mission, nullptr);
  EXPECT_EQ(mission->getState(), GMS_LOBBY);
  // Objects 1 and 5 become slots through AI level 0, and object 2 through its coop start in spite
  // of level 2. Slots follow the order of the mission text.
  ASSERT_EQ(mission->getSlotCount(), 3);
  const int slots[3][2] = {{1, 101}, {2, 102}, {5, 105}};
  for (int i = 0; i < 3; ++i)
  {
    // In a network game the slots start without an occupant, marked by -1.
    EXPECT_EQ(mission->getSlots()[i].m_iOccupant, -1);
    EXPECT_EQ(mission->getSlots()[i].m_iObjectId, slots[i][0]);
    EXPECT_EQ(mission->getSlots()[i].m_iEntityId, slots[i][1]);
  }
  // Three of these wait as slots, 104 is held back because the spawner lists it, and 109 is the
  // house, for which no entity object is found.
  for (int held : {101, 102, 104, 105, 109})
    EXPECT_EQ(mission->findEntityObject(held), nullptr) << held;

  // The AI aircraft: custom byte from the mission's mask, spotter, name, place.
  CPhysicsBody* plane = bodyOf(mission, 103);
  ASSERT_NE(plane, nullptr);
  // The mask 83886081 is 0x05000001, and its top byte is the 5 expected here.
  EXPECT_EQ(plane->getAttr().m_CustomData, 5);
  EXPECT_EQ(plane->getAttr().m_CountryID, 101);
  float spotter = 0;
  ASSERT_TRUE(plane->getCommand(CGameMission::CMD_SPOTTER, &spotter));
  EXPECT_EQ(spotter, 3.0f);
  // Object 3 has an empty name, so the part after the semicolon falls back to noname.
  EXPECT_EQ(plane->getFullName(), std::string(plane->getName()) + ";noname");
  const Vec3d position = plane->getWorldPosition();
  EXPECT_DOUBLE_EQ(position.x, 100.0);
  EXPECT_DOUBLE_EQ(position.y, 50.0);
  EXPECT_DOUBLE_EQ(position.z, 200.0);
  // A quarter turn of yaw takes the body's x axis onto −z or z.
  EXPECT_NEAR(std::fabs(plane->getWorldMatrix().m[0][2]), 1.0, 1e-6);
  EXPECT_EQ(mission->findObjectEntity(plane), 103);
  EXPECT_EQ(mission->findObjectEntity(nullptr), 0);
  // Both the entity id 103 and the object id 3 lead to the same body. Object 4 has not been
  // spawned yet, so its id resolves to -1.
  EXPECT_EQ(m_World.resolveGlobalId(103), plane->getId());
  EXPECT_EQ(m_World.resolveGlobalId(3), plane->getId());
  EXPECT_EQ(m_World.resolveGlobalId(4), -1);

  ASSERT_NE(bodyOf(mission, 106), nullptr);
  EXPECT_EQ(bodyOf(mission, 107)->getInfoFlags() & BIF_NO_ICON, BIF_NO_ICON);
  // The mark counts only at the start of the name: "xNOICON boat" contains it but keeps its icon.
  EXPECT_EQ(bodyOf(mission, 108)->getInfoFlags() & BIF_NO_ICON, 0);
  EXPECT_EQ(bodyOf(mission, 110)->getInfoFlags() & BIF_NO_ICON, BIF_NO_ICON);
  ASSERT_NE(bodyOf(mission, 111), nullptr);
  // A disabled entity still gets its body; the body is just not enabled.
  EXPECT_FALSE(bodyOf(mission, 111)->isEnabled());
  EXPECT_TRUE(bodyOf(mission, 106)->isEnabled());

  // A removed object leaves both maps.
  m_World.removeObject(bodyOf(mission, 106));
  EXPECT_EQ(mission->findEntityObject(106), nullptr);
}

TEST_F(WorldSetupTest, AStandaloneGameGivesPlayerZeroTheSlots)
{
  CTestMission* mission = load(CRAFTS, SNM_SINGLE);
  ASSERT_NE(mission, nullptr);
  // Only the two objects with AI level 0 become slots here, and both are given to player 0
  // straight away instead of waiting with -1.
  ASSERT_EQ(mission->getSlotCount(), 2);
  EXPECT_EQ(mission->getSlots()[0].m_iObjectId, 1);
  EXPECT_EQ(mission->getSlots()[1].m_iObjectId, 5);
  EXPECT_EQ(mission->getSlots()[0].m_iOccupant, 0);
  EXPECT_EQ(mission->getSlots()[1].m_iOccupant, 0);
  ASSERT_FALSE(mission->getPlayers().empty());
  EXPECT_EQ(mission->getPlayers()[0].m_iState, 1);
  // Coop start alone makes no slot outside a network game.
  EXPECT_NE(mission->findEntityObject(102), nullptr);
}

TEST_F(WorldSetupTest, TheSlotTableKeeps128AndReportsTheRest)
{
  std::string body;
  // Two crafts more than the table holds, each with AI level 0 so that it asks for a slot.
  for (int i = 1; i <= 130; ++i)
    body += object(i, 3, "P" + std::to_string(i), "  AILevel = 0\n") + entity(1000 + i, i);
  CTestMission* mission = load(body, SNM_SERVER);
  ASSERT_NE(mission, nullptr);
  EXPECT_EQ(mission->getSlotCount(), CGameMission::MAX_SLOTS);
  // The first 128 keep their places, so the last index, 127, holds object 128; objects 129 and 130
  // are the two that get reported.
  EXPECT_EQ(mission->getSlots()[127].m_iObjectId, 128);
  int reported = 0;
  // The comparison adds 1 for a matching text and 0 for another, so unrelated errors do not
  // disturb the count.
  for (const std::string& text : errorTexts())
    reported += text.find("more than 128 player crafts") != std::string::npos;
  EXPECT_EQ(reported, 2);
}

TEST_F(WorldSetupTest, AMissingClassIsNamedOncePerLoad)
{
  // Created before the load, because the boxes to be counted are shown while the mission is
  // loading.
  TestSupport::CBoxLog boxes;
  const std::string unbuilt = "  Script = \"LuaScripts/WorldObjects/Unbuilt.txt\"\n  AILevel = 2\n";
  std::string body;
  for (int i = 1; i <= 3; ++i)
    body += "[Object " + std::to_string(i) + "]\n  Kind = 3\n  Name = \"U\"\n" + unbuilt + "[end]\n" +
            entity(100 + i, i);
  // A craft whose class cannot be built does not fail the load; the mission comes up without it.
  ASSERT_NE(load(body, SNM_SERVER), nullptr);
  const std::vector<std::string> lines = boxes.lines();
  // A line counts only if it starts with the prefix. Three objects use the same script, yet one
  // line is expected.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.rfind("Object class undefined: ", 0) == 0; }),
            1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Object class undefined: CNotBuilt (LuaScripts/WorldObjects/Unbuilt.txt)"),
            lines.end());
}

TEST_F(WorldSetupTest, CraftsFollowingEachOtherFormGroups)
{
  // A <- B <- C in a chain; D alone; E and F in a cycle; G and H follow a spawner's member.
  const std::string body =
    object(1, 3, "A", "  AILevel = 2\n") + object(2, 3, "B", "  AILevel = 2\n") +
    object(3, 3, "C", "  AILevel = 2\n  NumberInFormation = 200\n") + object(4, 3, "D", "  AILevel = 2\n") +
    object(5, 3, "E", "  AILevel = 2\n") + object(6, 3, "F", "  AILevel = 2\n") +
    object(7, 3, "G", "  AILevel = 2\n  NumberInFormation = 3\n") +
    object(8, 3, "H", "  AILevel = 2\n  NumberInFormation = 1\n") + object(9, 3, "W", "  AILevel = 2\n") +
    entity(101, 1) + entity(102, 2, "  Targets = 101\n") + entity(103, 3, "  Targets = 102\n") + entity(104, 4) +
    entity(105, 5, "  Targets = 106\n") + entity(106, 6, "  Targets = 105\n") +
    entity(107, 7, "  Targets = 109\n") + entity(108, 8, "  Targets = 109\n") + entity(109, 9) +
    "[MCU 200]\n  Type = Spawner\n  Objects = 109\n[end]\n";
  CTestMission* mission = load(body, SNM_SERVER);
  ASSERT_NE(mission, nullptr);
  // Messages and events of the load itself are dropped, so what follows comes from building the
  // groups alone.
  mission->m_Sent.clear();
  m_World.m_Events.clear();
  mission->buildCraftGroups();

  // Only the chain and the pair G and H become groups. D follows nobody, E and F only follow each
  // other, and the spawner's member is not there to join its followers.
  ASSERT_EQ(mission->getGroups().size(), 2u);
  ASSERT_EQ(m_World.m_Events.size(), 2u);
  const std::int32_t a = mission->findEntityObject(101)->getId(), b = mission->findEntityObject(102)->getId(),
                     c = mission->findEntityObject(103)->getId(), g = mission->findEntityObject(107)->getId(),
                     h = mission->findEntityObject(108)->getId();
  const std::int32_t first = mission->getGroups()[0]->getId(), second = mission->getGroups()[1]->getId();
  // Event 11: group id at 32, member ids from 36, leader at 156, count at 160.
  auto field = [](const SMissionEvent& event, std::size_t offset) {
    std::int32_t value;
    std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&event) + offset, sizeof(value));
    return value;
  };
  const SMissionEvent& chain = m_World.m_Events[0];
  EXPECT_EQ(chain.m_iAType, 11);
  EXPECT_EQ(field(chain, 32), first);
  EXPECT_EQ(field(chain, 36), a);
  EXPECT_EQ(field(chain, 40), b);
  EXPECT_EQ(field(chain, 44), c);
  // A and B are numbered 101 and 102; C's 200 is negative as a byte.
  EXPECT_EQ(field(chain, 156), a);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&chain)[160], 3);
  const SMissionEvent& followers = m_World.m_Events[1];
  EXPECT_EQ(field(followers, 32), second);
  EXPECT_EQ(field(followers, 36), g);
  EXPECT_EQ(field(followers, 40), h);
  // H has number 1 and G has 3, so H leads although it is the second member.
  EXPECT_EQ(field(followers, 156), h);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&followers)[160], 2);

  // The group objects hold the members with their numbers.
  const SGroupTable& table = dynamic_cast<CSharedGroup*>(mission->getGroups()[0])->getTable();
  ASSERT_EQ(table.m_iCount, 3);
  EXPECT_EQ(table.m_Members[0].m_iGid, a);
  EXPECT_EQ(table.m_Members[0].m_iNumber, 101);
  EXPECT_EQ(table.m_Members[1].m_iNumber, 102);
  // 200 does not fit in a signed byte and is held as 200 - 256 = -56, which is why C cannot lead.
  EXPECT_EQ(table.m_Members[2].m_iNumber, -56);
  EXPECT_EQ(dynamic_cast<CSharedGroup*>(mission->getGroups()[1])->getTable().m_iCount, 2);

  // Each message goes to the low ten bits of the member's id and carries the full id and the
  // group's id. The vectors are compared in order: first group before second, members in table
  // order.
  std::vector<std::vector<std::int32_t>> sent;
  for (const SSentMessage& m : mission->m_Sent)
    if (m.m_iType == GMM_SET_GROUP)
      sent.push_back({m.m_iTarget, m.m_iParam1, m.m_iParam2});
  const std::vector<std::vector<std::int32_t>> expected = {
    {a & 0x3FF, a, first}, {b & 0x3FF, b, first}, {c & 0x3FF, c, first}, {g & 0x3FF, g, second},
    {h & 0x3FF, h, second}};
  EXPECT_EQ(sent, expected);

  // A member the world removes leaves the group its command 10000 names.
  auto* member = dynamic_cast<CPhysicsBody*>(mission->findEntityObject(102));
  ASSERT_NE(member, nullptr);
  // Tells the body which group it is in; removal relies on this to find the table the member has
  // to leave.
  member->setCommandI(10000, std::uint32_t(first), 0);
  m_World.removeObject(member);
  const SGroupTable& left = dynamic_cast<CSharedGroup*>(mission->getGroups()[0])->getTable();
  ASSERT_EQ(left.m_iCount, 2);
  EXPECT_EQ(left.m_Members[0].m_iGid, a);
  // The remaining members keep their order, so C moves up from index 2 to index 1.
  EXPECT_EQ(left.m_Members[1].m_iGid, c);
}

TEST_F(WorldSetupTest, AGroupWhoseObjectCannotBeMadeIsSkipped)
{
  // Has to happen before the load, and only to this script, so that the crafts are still created
  // and just the group object fails.
  std::filesystem::remove(m_Root / "LuaScripts/WorldObjects/SharedGroup.txt");
  CTestMission* mission =
    load(object(1, 3, "A", "  AILevel = 2\n") + object(2, 3, "B", "  AILevel = 2\n") + entity(101, 1) +
           entity(102, 2, "  Targets = 101\n"),
         SNM_SERVER);
  ASSERT_NE(mission, nullptr);
  // Discards errors of the load, so the single error expected below can only come from building
  // the groups.
  errorTexts();
  mission->m_Sent.clear();
  // The load's own events (the mission start, the host joining) are not the groups'.
  m_World.m_Events.clear();
  mission->buildCraftGroups();
  // A failed group leaves nothing half done: no entry, no event, and no message telling a craft to
  // join. The error names entity 101, the craft that the other one follows.
  EXPECT_TRUE(mission->getGroups().empty());
  EXPECT_TRUE(m_World.m_Events.empty());
  EXPECT_TRUE(mission->m_Sent.empty());
  const std::vector<std::string> errors = errorTexts();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "!!! ERROR: The group of entity 101 could not be made from "
                       "LuaScripts/WorldObjects/SharedGroup.txt\n");
}

TEST_F(WorldSetupTest, ACreationRequestMakesTheCraftAndRepliesToTheOwner)
{
  CTestMission* mission = load(CRAFTS, SNM_SERVER);
  ASSERT_NE(mission, nullptr);
  // An AI craft for the free slot of object 1, and nothing for a ship or an unknown id.
  for (std::int32_t id : {1, 7, 999})
  {
    SStructMessage request;
    request.m_iType = GMM_CREATE_OBJECT;
    request.m_iParam1 = id;
    request.m_iParam2 = 1;
    mission->receiveMissionMessage(0, request);
  }
  // The map goes from object id to body id and holds only crafts made on request; the AI crafts
  // created during the load are not in it.
  ASSERT_EQ(mission->getCreatedObjects().size(), 1u);
  auto* craft = dynamic_cast<CPhysicsBody*>(m_World.getObject(mission->getCreatedObjects().at(1)));
  ASSERT_NE(craft, nullptr);
  EXPECT_EQ(craft->getFullName(), std::string(craft->getName()) + ";Slot A");
  EXPECT_DOUBLE_EQ(craft->getWorldPosition().z, 200.0);
  // The content report is for a player's own craft, so an AI craft made by request posts none.
  EXPECT_TRUE(m_World.take(CGameMission::MOUT_CRAFT_CONTENT).empty());
}

TEST_F(WorldSetupTest, APlayersCraftReportsItsSetupCorrected)
{
  CTestMission* mission = load(CRAFTS, SNM_SINGLE);
  ASSERT_NE(mission, nullptr);
  // The setup is kept per script, so it has to be filled in before the request creates a craft
  // from that script.
  SCraftSetup& setup = m_World.getCraftSetup(CRAFT);
  // Gives each value a different number, so a shifted or swapped one would show; value 8, for
  // example, must come back as 18.
  for (int i = 0; i < 9; ++i)
    setup.m_Content[i] = i + 10;
  setup.m_Content[5] = 6; // bits 1 and 2: no such modification
  setup.m_iAmmunition = 3;
  std::strcpy(setup.m_sSkinName, "desert");
  setup.m_iSkinSet = 1;
  TestSupport::CBoxLog boxes;
  SStructMessage request;
  request.m_iType = GMM_CREATE_OBJECT;
  request.m_iParam1 = 1;
  mission->receiveMissionMessage(0, request);
  ASSERT_EQ(mission->getCreatedObjects().count(1), 1u);
  auto* craft = dynamic_cast<CPhysicsBody*>(m_World.getObject(mission->getCreatedObjects().at(1)));
  ASSERT_NE(craft, nullptr);
  std::int32_t mask = 0;
  ASSERT_TRUE(craft->getCommandValue(CGameMission::CMD_WEAPON_MODS, &mask));
  // Craft.txt defines no weapon modes, so the mask 6 is refused and replaced by 1. The same
  // correction appears in the content values and the list, where the ammunition 3 has become 0.
  EXPECT_EQ(mask, 1);

  // Messages 20, 22 and 23, in that order.
  std::vector<SStructMessage> crafts = takeCraftReports();
  ASSERT_EQ(crafts.size(), 3u);
  const SStructMessage& content = crafts[0];
  EXPECT_EQ(content.m_iType, CGameMission::MOUT_CRAFT_CONTENT);
  EXPECT_EQ(content.m_iParam1, 0);
  const std::string name = craft->getName();
  // Nine 32-bit values take 36 bytes, followed by the craft's name and its closing zero.
  ASSERT_EQ(content.m_iSize, std::int32_t(36 + name.size() + 1));
  std::int32_t values[9];
  std::memcpy(values, content.m_pData, sizeof(values));
  EXPECT_EQ(values[5], 1);
  EXPECT_EQ(values[8], 18);
  EXPECT_STREQ(reinterpret_cast<const char*>(content.m_pData + 36), name.c_str());
  const SStructMessage& model = crafts[1];
  EXPECT_EQ(model.m_iType, CGameMission::MOUT_CRAFT_MODEL);
  // The payload starts with a zero byte, so the expected text needs its length given: 1 + 6
  // letters + 1 = 8. Built from the bare literal it would end at once.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(model.m_pData), std::size_t(model.m_iSize)),
            std::string("\0desert\0", 8));
  EXPECT_EQ(crafts[2].m_iType, CGameMission::MOUT_CRAFT_LIST);
  // The payload is key and value text whose "list" entry holds such text again, so it is parsed
  // twice, and before the payloads are freed.
  const SUVarValues list(SUVarValues(reinterpret_cast<const char*>(crafts[2].m_pData)).getText("list"));
  freeAll(crafts);
  std::vector<std::string> keys;
  for (const auto& pair : list.pairs())
    keys.push_back(pair.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"planeSkin", "planeMgm", "planeAmmunition", "tcode", "tcolors",
                                            "country", "season", "contentList"}));
  EXPECT_EQ(list.getText("planeSkin"), "desert");
  // The default -1 tells a missing key from the 0 that is expected.
  EXPECT_EQ(list.getInt("planeAmmunition", -1), 0);
  EXPECT_EQ(list.getInt("country"), 101);
  EXPECT_EQ(list.getText("season"), "su");
  // A third level of text: the content list is a table with one row for each of the nine content
  // values.
  const SUVarValuesTable table(list.getText("contentList"));
  ASSERT_EQ(table.size(), 9u);
  EXPECT_EQ(table.row(5).getInt("value"), 1);
  // Checked before the second request, so the box expected below can only come from making the
  // craft twice.
  EXPECT_TRUE(boxes.lines().empty());

  // A second player craft is reported and made all the same.
  mission->receiveMissionMessage(0, request);
  EXPECT_EQ(boxes.lines(), std::vector<std::string>{"!!! AHTUNG !!!: Double human plane created"});
}

TEST_F(WorldSetupTest, WeaponModificationsFallBackToTheStockAircraft)
{
  ASSERT_NE(load(object(1, 3, "A"), SNM_SINGLE), nullptr);
  CFGHandle config = CCFGPool::inst()->getConfig("LuaScripts/WorldObjects/Modded.txt");
  ASSERT_NE(config.get(), nullptr);
  struct
  {
    std::int32_t m_iMask;
    std::int16_t m_iPayload;
    bool m_bValid;
  } const cases[] = {{3, 2, true}, {1, 7, true}, {3, 7, false}, {5, 0, false}, {2, 0, false}};
  // Modded.txt has only weapon mode 1, with 2 payloads. Mask 3 is accepted with payload 2 and
  // refused with 7, while mask 1 accepts 7. Mask 5 uses a bit without a mode, and mask 2 lacks the
  // lowest bit, so both are refused.
  for (const auto& c : cases)
  {
    // Mask and payload are changed in place, so each case works on copies. A refused pair comes
    // back as the stock values 1 and 0, an accepted one unchanged.
    std::int32_t mask = c.m_iMask;
    std::int16_t payload = c.m_iPayload;
    EXPECT_EQ(CGameMission::checkWeaponMods(config.get(), mask, payload), c.m_bValid) << c.m_iMask;
    EXPECT_EQ(mask, c.m_bValid ? c.m_iMask : 1);
    EXPECT_EQ(payload, c.m_bValid ? c.m_iPayload : 0);
  }
}

TEST_F(WorldSetupTest, StaticsArePlacedOnTheGroundBelowTheLimit)
{
  CTestMission* mission = load(object(1, 3, "A"), SNM_SINGLE);
  ASSERT_NE(mission, nullptr);
  // The flat ground lies at 20 m. A height of 21.0 is over the limit and nothing is placed, while
  // 20.5 is accepted.
  EXPECT_EQ(mission->placeObjectOnGround(7, "crater", 1000, 21.0, 1000, 0.0f, 0.5f, 1.0f), nullptr);
  MissionManagerSpace::MissionObject* crater =
    mission->placeObjectOnGround(7, "crater", 1000, 20.5, 1000, 0.25f, 0.5f, 1.0f);
  ASSERT_NE(crater, nullptr);
  EXPECT_EQ(crater->getType(), 7);
  // The height passed in only decides whether the object is placed; it ends up at 20.25, not at
  // 20.5.
  EXPECT_DOUBLE_EQ(crater->getPosition()[1], 20.25);
  // Flat ground: only the yaw turns it.
  EXPECT_FLOAT_EQ(crater->getOrientation()[1], 0.5f);
  EXPECT_FLOAT_EQ(crater->getOrientation()[2], 0.0f);
  m_World.unregisterStatic(crater);
  for (int i = 0; i < 100; ++i)
  {
    const float yaw = mission->randomCraterYaw();
    EXPECT_GE(yaw, 0.0f);
    // The limit lies just above a full turn, 6.28319, so rounding in a float cannot fail the
    // check.
    EXPECT_LE(yaw, 6.2832f);
  }
}

TEST_F(WorldSetupTest, APlayersVehicleNamesItselfWithoutTheCraftKeys)
{
  CTestMission* mission = load(CRAFTS, SNM_SINGLE);
  ASSERT_NE(mission, nullptr);
  SStructMessage request;
  request.m_iType = GMM_CREATE_OBJECT;
  request.m_iParam1 = 5;
  mission->receiveMissionMessage(0, request);
  ASSERT_EQ(mission->getCreatedObjects().count(5), 1u);
  const std::string name = m_World.getObject(mission->getCreatedObjects().at(5))->getName();
  std::vector<SStructMessage> crafts = takeCraftReports();
  // An aircraft gives three reports, but a vehicle leaves out the model message 22, so the list
  // follows the content directly.
  ASSERT_EQ(crafts.size(), 2u);
  EXPECT_EQ(crafts[0].m_iType, CGameMission::MOUT_CRAFT_CONTENT);
  EXPECT_STREQ(reinterpret_cast<const char*>(crafts[0].m_pData + 36), name.c_str());
  EXPECT_EQ(crafts[1].m_iType, CGameMission::MOUT_CRAFT_LIST);
  const SUVarValues list(SUVarValues(reinterpret_cast<const char*>(crafts[1].m_pData)).getText("list"));
  freeAll(crafts);
  // The skin and weapon keys are for aircraft only, while the content list is sent for a vehicle
  // too.
  EXPECT_FALSE(list.has("planeMgm"));
  EXPECT_FALSE(list.has("planeSkin"));
  EXPECT_TRUE(list.has("contentList"));
}

TEST_F(WorldSetupTest, ATurretModificationHangsOnItsPlatformsSite)
{
  CTestMission* mission = load(CRAFTS, SNM_SERVER);
  ASSERT_NE(mission, nullptr);
  CPhysicsBody* platform = bodyOf(mission, 106);
  ASSERT_NE(platform, nullptr);
  SAttachSite site;
  // The site has to exist on the platform under the number that the turret call passes as its
  // second argument.
  site.m_iId = 2;
  ASSERT_TRUE(platform->insertAttachSite(site));
  auto* turret = dynamic_cast<CPhysicsBody*>(mission->setVehicleTurretMod(platform, 2, CRAFT, false));
  ASSERT_NE(turret, nullptr);
  EXPECT_EQ(turret->getParentBody(), platform);
  // The platform's own attributes: its country.
  EXPECT_EQ(turret->getAttr().m_CountryID, 101);
  // An empty script names no turret to make, so the call returns null even though the site exists.
  EXPECT_EQ(mission->setVehicleTurretMod(platform, 2, "", false), nullptr);
}

// A player who takes a slot takes the coalition of its craft's country; giving it up clears it.
TEST_F(WorldSetupTest, TakingASlotGivesThePlayerTheCoalitionOfItsCountry)
{
  std::string blue = object(2, 2, "Blue car", "  AILevel = 0\n");
  // The helper writes country 101 into each object, so the 13 characters of that key are replaced
  // to put this craft on the other side.
  blue.replace(blue.find("Country = 101"), 13, "Country = 201");
  CTestMission* mission =
    load(object(1, 3, "Red", "  AILevel = 0\n") + blue + entity(101, 1) + entity(102, 2), SNM_SERVER);
  ASSERT_NE(mission, nullptr);
  // Slot 0 is the craft of country 101, coalition 1, and slot 1 the car of country 201, coalition
  // 2.
  ASSERT_EQ(mission->getSlotCount(), 2);
  SPlayerRecord record;
  record.m_iClientId = 3;
  std::snprintf(record.m_sName, sizeof(record.m_sName), "Pilot");
  mission->onPlayerJoin(record);
  const struct
  {
    std::int8_t slot;
    std::int8_t coalition;
    std::int8_t state;
  } cases[] = {{0, 1, 0}, {0, 1, 1}, {1, 2, 0}, {-1, 0, 0}, {1, 2, 0}, {5, 2, 0}};
  // The rows build on each other. Asking for slot 0 again turns the state to 1, moving to slot 1
  // brings it back to 0, and -1 gives the slot up and clears the coalition. Slot 5 does not exist,
  // so the player keeps coalition 2 from the row before.
  for (const auto& c : cases)
  {
    // The slot number travels in the first byte, so -1 is sent as 255; the other seven bytes are
    // zero.
    std::uint8_t payload[8] = {std::uint8_t(c.slot)};
    SStructMessage reserve;
    reserve.m_iType = GMM_RESERVE_SLOT;
    reserve.m_pData = payload;
    reserve.m_iSize = sizeof(payload);
    // The sender's number is the client id the player joined with; it decides whose slot is
    // changed.
    mission->receiveMissionMessage(3, reserve);
    const SPlayerRecord* player = mission->findPlayer(3);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->m_iCoalition, c.coalition) << int(c.slot);
    EXPECT_EQ(player->m_iState, c.state) << int(c.slot);
  }
  SStructMessageList posted;
  // Draining the queue passes the posted messages to the test, which then has to free their
  // payloads.
  m_World.PeekOutMessages(posted);
  CAsyncMessageQueue::freeMessages(posted);
}
