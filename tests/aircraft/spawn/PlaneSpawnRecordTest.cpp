// The dogfight mission makes the aircraft of an accepted spawn from the airfield's record: every
// option of the record reaches the aircraft, its commands, its pilot and its turrets.
#include "MissionWorld.h"

#include "RegisteredClasses.h"
#include "aircraft/object/Plane.h"
#include "app/settings/DifficultySettings.h"
#include "crew/HandGun.h"
#include "crew/bot/Bot.h"
#include "crew/character/BotCharacter.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/PipelineSystem.h"
#include "interfaces/mission/MissionBlock.h"
#include "interfaces/mission/MissionCraft.h"
#include "mission/Airfield.h"
#include "mission/CraftSetup.h"
#include "mission/DFMission.h"
#include "objects/Controller.h"
#include "tests/support/OnThreadWorld.h"
#include "turrets/Turret.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace SimulationSystem;

namespace
{
constexpr const char* SPAWN_RECORD_FIGHTER = "LuaScripts/WorldObjects/Planes/fighter_a.txt";
// writeCrewedFighter() writes this file and the three below at each SetUp; the fighter above is
// only read, by the helper and as a script for spawns.
constexpr const char* CREWED_FIGHTER = "LuaScripts/WorldObjects/Planes/fighter_crewed.txt";
constexpr const char* GUN_TURRET = "LuaScripts/WorldObjects/Planes/dorsal_turret.txt";
constexpr const char* ARMED_PILOT = "LuaScripts/WorldObjects/Bots/armed_pilot.txt";
constexpr const char* PISTOL = "LuaScripts/WorldObjects/Bots/pistol.txt";
// The crewed fighter's weapon modes: bit 0 (the stock aircraft) moves argument 142, bits 1 and 2
// arguments 140 and 141.
constexpr std::int32_t STOCK_ARG = 142, MOD1_ARG = 140, MOD2_ARG = 141;
// The armed pilot's hand guns, of which the first two are his default ones.
constexpr int PILOT_GUNS = 5;

// Zeroes the whole record first, so flags, fuel, payload and AI level stay 0 unless a test sets
// them. Copying at most size - 1 characters into the zeroed name keeps its last byte 0, so a long
// path is cut but still terminated.
SAirfieldSpawnRecord spawnRecord(const char* script)
{
  SAirfieldSpawnRecord record{};
  record.m_iSpawnKind = 3;
  std::strncpy(record.m_sScript, script, sizeof(record.m_sScript) - 1);
  record.m_iCountry = 101;
  record.m_fOne = 1.0f;
  record.m_fFifty = 50.0f;
  return record;
}

// A file that cannot be opened gives an empty string, not an error; writeCrewedFighter() notices
// that for the fighter because the pilot's path is then not found.
std::string recordFileText(const char* path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fighter with two weapon modes, an armed pilot in its seat and a gun turret manned by a
// gunner, written into the scratch data folder before the world lists its object configurations.
// The pilot has two default hand guns and three more, of one round each, and four clothing
// variants.
void writeCrewedFighter()
{
  std::string fighter = recordFileText(SPAWN_RECORD_FIGHTER);
  const std::string pilot = "LuaScripts/WorldObjects/Bots/pilot.txt";
  // Stops here when the fighter does not name the pilot: replace() at npos would throw. Only the
  // first mention is changed.
  ASSERT_NE(fighter.find(pilot), std::string::npos);
  fighter.replace(fighter.find(pilot), pilot.size(), ARMED_PILOT);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement. The
  // new sections go after the whole fighter text; the turret's own file, written below, seats the
  // gunner.
  std::ofstream(CREWED_FIGHTER) << fighter << "\n[attach 1]\nposition = -2.0, 1.8, 0.0\nobject = " << GUN_TURRET
                                << "\n[end]\n[weaponmode 0]\nplanemodarg = " << STOCK_ARG << "\n[end]\n"
                                << "[weaponmode 1]\nplanemodarg = " << MOD1_ARG << "\n[end]\n"
                                << "[weaponmode 2]\nplanemodarg = " << MOD2_ARG << "\n[end]\n";
  // The shipped pilot without his own hand guns: the test's five are the only ones.
  std::string shipped = recordFileText(pilot.c_str());
  // The match begins at the newline before the key, so the erase starts one character later and
  // stops before the next newline: "\ngun = a\n" becomes "\n\n". Each pass removes one match, so
  // the search from the start ends. On a last line without a newline the length is huge and
  // erase() cuts it to the end of the text.
  for (std::size_t at = shipped.find("\ngun = "); at != std::string::npos; at = shipped.find("\ngun = "))
    shipped.erase(at + 1, shipped.find('\n', at + 1) - at);
  std::ofstream armed(ARMED_PILOT);
  armed << shipped << "numDefaultGuns = 2\n";
  // The fourth values are 0, 0.25, 0.5 and 0.75 for variants 0 to 3. The mask test tells the
  // variants apart by their index.
  for (int variant = 0; variant < 4; ++variant)
    armed << "cloth = 0, variant" << variant << ", 30, " << variant * 0.25f << "\n";
  for (int gun = 0; gun < PILOT_GUNS; ++gun)
    armed << "gun = " << PISTOL << "\n";
  // One round in a clip of one makes unlimitedGuns() work: with a second round, a limited gun
  // would still be loaded after its shot.
  std::ofstream(PISTOL) << "[clip]\nAmmo = 1\nCapacity = 1\n[end]\n";
  std::ofstream(GUN_TURRET) << "class_name = CTurret\n[TurretsPos]\n[end]\n[TurretsGun]\n[end]\n"
                            << "[attach 0]\nobject = LuaScripts/WorldObjects/Bots/gunner.txt\n[end]\n";
}

// Serves aircraft and turrets alike. Null for an empty seat or a crew member that is not a CBot,
// so callers assert before using it.
CBot* seatedBot(CControlled& body)
{
  return dynamic_cast<CBot*>(body.getCrewMember());
}

// The hand guns that refill once their one round is fired: the unlimited ones.
std::uint16_t unlimitedGuns(CBotCharacter& figure)
{
  // Bit i stands for hand gun i, whether or not the figure's weapon mask includes it. The check
  // spends the guns' rounds, so it is made once per figure.
  std::uint16_t mask = 0;
  for (std::size_t i = 0; i < figure.getHandGunCount(); ++i)
  {
    CHandGun& gun = *figure.getHandGun(i);
    gun.shoot(0, {}, {0.0f, 0.0f, 1.0f}, {}, false, false, false);
    // The refill is looked for only after an update; a gun that is empty then has a limit.
    gun.update();
    if (gun.getLoadedRounds(0) > 0)
      mask |= std::uint16_t(1u << i);
  }
  return mask;
}

// Takes the first turret among the direct children only and returns null when there is none. The
// test aircraft has a single turret, so the order of the children does not matter.
CTurret* firstTurret(CPlane& plane)
{
  for (const auto& [child, link] : plane.getChildren())
    if (auto* turret = dynamic_cast<CTurret*>(child))
      return turret;
  return nullptr;
}

// A plane block as a mission file writes it.
std::unique_ptr<MissionManagerSpace::MPlane> missionPlane(const std::string& keys)
{
  // The keys follow the name and the script, one to a line. Failures are reported with EXPECT
  // because ASSERT needs a function returning void. The caller keeps the block and passes a bare
  // pointer to createPlane(), so it must hold the result until the aircraft is made.
  CFGREADER block;
  EXPECT_TRUE(block.LoadFromText(std::string("Name = \"Mission fighter\"\nScript = \"") + CREWED_FIGHTER + "\"\n" + keys));
  std::string error;
  MissionManagerSpace::CMissionBlock reader(block, error);
  auto plane = std::make_unique<MissionManagerSpace::MPlane>();
  plane->read(reader);
  EXPECT_TRUE(error.empty()) << error;
  return plane;
}

class PlaneSpawnRecordTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The class table and the data files have to be in place before the server starts and loads
    // the mission.
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    // A fatal failure inside the helper only returns from the helper; this wrapper makes SetUp
    // stop as well.
    ASSERT_NO_FATAL_FAILURE(writeCrewedFighter());
    SServerDesc rules;
    rules.m_iRoundTime = -1;
    ASSERT_NE(startDogfightServer(m_World, rules, "Spawn record server"), 0);
    m_pMission = dynamic_cast<CDFMission*>(m_World.getMission());
    ASSERT_NE(m_pMission, nullptr);
  }
  void TearDown() override
  {
    // The server stops while the class table is still set; the table is static and would otherwise
    // stay for the next test. GoogleTest also calls this after a SetUp that failed.
    stopLoopbackServer(m_World);
    CGameObjectFactory::setClassTable(nullptr);
  }

  // Declared before the world, so it is made first and destroyed last: the scratch folder is there
  // for the world's whole life.
  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
  TOnThreadWorld<CMissionWorld> m_World;
  CDFMission* m_pMission = nullptr;
};
} // namespace

TEST_F(PlaneSpawnRecordTest, EachFieldOfTheRecordReachesTheAircraftAndItsCommands)
{
  const struct
  {
    const char* m_sName;
    std::uint8_t m_uEngageable, m_uVulnerable, m_uLimitAmmo;
    // Payload 1 is kept as variant 1, while 200 is not a variant of the fighter and falls back to
    // 0.
    std::int32_t m_iPayload;
    float m_fFuel;
    std::int32_t m_iStartMode;
    // Expected: the variant, the share of the tanks and command 2043's byte 0 (in 255ths).
    std::int32_t m_iVariant;
    double m_dFuelShare;
    // Not the variant itself: variant 1 is expected as 2, read back as 2 / 255, and variant 0 as
    // 0.
    int m_iPayloadByte;
  } cases[] = {
    {"a normal aircraft", 1, 1, 1, 1, 0.5f, 1, 1, 0.5, 2},
    {"invulnerable, unlimited, parked, empty", 0, 0, 0, 0, 0.0f, 2, 0, 0.0, 0},
    {"in the air, overfull, unknown variant", 1, 1, 0, 200, 1.5f, 0, 0, 1.0, 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_sName);
    SAirfieldSpawnRecord record = spawnRecord(SPAWN_RECORD_FIGHTER);
    // Flag B ends up in getSpecialFlag(), flag C in both the vulnerable and the damageable value,
    // flag D, inverted, in the unlimited ammunition option, and value H in the share of fuel.
    record.m_uFlagB = c.m_uEngageable;
    record.m_uFlagC = c.m_uVulnerable;
    record.m_uFlagD = c.m_uLimitAmmo;
    record.m_iValueF = c.m_iPayload;
    record.m_fValueH = c.m_fFuel;
    record.m_iStartMode = c.m_iStartMode;
    // The lambda uses the case and the record by reference, so the test relies on onThread()
    // returning only when it has run. A failed ASSERT leaves just the lambda, and the next case
    // still runs.
    m_World.onThread([&] {
      auto* plane = dynamic_cast<CPlane*>(m_pMission->createSpawnedPlane(record));
      ASSERT_NE(plane, nullptr);
      ASSERT_NE(plane->getAeroplane(), nullptr);
      EXPECT_EQ(plane->getStartMode(), c.m_iStartMode);
      EXPECT_EQ(plane->getSpecialFlag(), c.m_uEngageable != 0);
      EXPECT_EQ(plane->getVulnerable(), double(c.m_uVulnerable));
      EXPECT_EQ(plane->getDamageable(), double(c.m_uVulnerable));
      EXPECT_EQ(plane->getOptions().m_bUnlimAmmo, c.m_uLimitAmmo == 0);
      EXPECT_EQ(plane->getPayloadVariant(), c.m_iVariant);
      // The fighter's pipeline, without the drop tank no payload hangs yet.
      const TVK::CPipelineSystem* fuel = plane->getAeroplane()->getPointerToPipelineFuelSystem();
      ASSERT_NE(fuel, nullptr);
      // The share is held to a full tank: a record asking for 1.5 gives the capacity, not one and
      // a half times it.
      EXPECT_NEAR(fuel->getQuantity(), fuel->getCapacity() * c.m_dFuelShare, 1e-6);
      // The first two start at -1, which is neither expected value, so a call that wrote nothing
      // would fail the check.
      float bytes[3] = {-1.0f, -1.0f, 0.0f};
      plane->getCommandByte(2000, 0, &bytes[0]);
      plane->getCommandByte(2000, 1, &bytes[1]);
      plane->getCommandByte(2043, 0, &bytes[2]);
      EXPECT_EQ(bytes[0], float(c.m_uVulnerable));
      EXPECT_EQ(bytes[1], float(c.m_uVulnerable));
      EXPECT_EQ(bytes[2], float(c.m_iPayloadByte) / 255.0f);
    });
  }
}

TEST_F(PlaneSpawnRecordTest, TheCrewTakesTheAiLevelAndTheTurretsTheAmmunitionAndDamageMode)
{
  const struct
  {
    std::uint8_t m_uVulnerable, m_uLimitAmmo, m_uLocal;
  } cases[] = {{1, 1, 0}, {0, 0, 0}, {1, 1, 1}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "vulnerable " << int(c.m_uVulnerable) << ", limited " << int(c.m_uLimitAmmo)
                                    << ", local " << int(c.m_uLocal));
    SAirfieldSpawnRecord record = spawnRecord(CREWED_FIGHTER);
    // Only the low byte is the AI level: 0x103 must give 3, and the 1 above it must not reach the
    // controllers.
    record.m_iValueA = 0x103;
    record.m_uFlagB = 1;
    record.m_uFlagC = c.m_uVulnerable;
    record.m_uFlagD = c.m_uLimitAmmo;
    record.m_fValueH = 1.0f;
    record.m_uFilled = c.m_uLocal;
    // The local player gets a country other than the record's usual 101, so that the check of the
    // mission's local country shows it came from this record.
    record.m_iCountry = c.m_uLocal ? 201 : 101;
    m_World.onThread([&] {
      auto* plane = dynamic_cast<CPlane*>(m_pMission->createSpawnedPlane(record));
      ASSERT_NE(plane, nullptr);
      // The local player flies his own and takes its country; another peer's pilot stays with the
      // AI. Either is at the record's low byte.
      CBot* pilot = seatedBot(*plane);
      ASSERT_NE(pilot, nullptr);
      EXPECT_EQ(pilot->isHumanControlled(), c.m_uLocal != 0);
      if (c.m_uLocal)
      {
        EXPECT_EQ(m_pMission->getLocalCountry(), 201);
      }
      // Without this an empty list would pass the loop below with nothing checked.
      ASSERT_FALSE(pilot->getControllers().empty());
      for (const CController* controller : pilot->getControllers())
        EXPECT_EQ(controller->getAILevel(), 3);
      CTurret* turret = firstTurret(*plane);
      ASSERT_NE(turret, nullptr);
      ASSERT_NE(turret->getGun(0), nullptr);
      EXPECT_EQ(turret->getGun(0)->isLimitedAmmo(), c.m_uLimitAmmo != 0);
      CBot* gunner = seatedBot(*turret);
      ASSERT_NE(gunner, nullptr);
      EXPECT_EQ(gunner->getDamage()->getDamageMode(), c.m_uVulnerable);
      ASSERT_FALSE(gunner->getControllers().empty());
      // The local player's gunners at level 4 whatever the record says.
      for (const CController* controller : gunner->getControllers())
        EXPECT_EQ(controller->getAILevel(), c.m_uLocal ? 4 : 3);
      // A turret need not have a damage object, so its mode is compared only when there is one;
      // the gunner's is checked in each case.
      if (CDamage* damage = turret->getDamage())
      {
        EXPECT_EQ(damage->getDamageMode(), c.m_uVulnerable);
      }
    });
  }
}

TEST_F(PlaneSpawnRecordTest, AMissionAircraftGivesItsCrewAndTurretsTheRecordForTheAiAndForAPlayer)
{
  const struct
  {
    const char* m_sName;
    // Control 255 leaves the aircraft to the AI and 1 gives it to the player; the level is the
    // pilot's in both.
    std::int32_t m_iControl, m_iAILevel;
    bool m_bVulnerable, m_bLimitAmmo;
    // Expected: the player flies it; his gunners at level 4.
    bool m_bPlayer;
    // Differs from the pilot's level only for the player: his own controllers stay at the
    // mission's 3 while his gunners go to 4.
    int m_iGunnerLevel;
  } cases[] = {
    {"an AI aircraft", 255, 3, true, true, false, 3},
    {"an invulnerable AI aircraft with unlimited ammunition", 255, 2, false, false, false, 2},
    {"a player's aircraft", 1, 3, true, true, true, 4},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_sName);
    const auto plane = missionPlane("Country = 201\nAILevel = " + std::to_string(c.m_iAILevel) +
                                    "\nVulnerable = " + (c.m_bVulnerable ? "true" : "false") +
                                    "\nLimitAmmo = " + (c.m_bLimitAmmo ? "true" : "false") +
                                    "\nSkin = \"mission.dds\"\nStartInAir = 2\nFuel = 0.5\n");
    m_World.onThread([&] {
      if (c.m_bPlayer)
      {
        // The player asked for his own skin.
        SCraftSetup& setup = m_World.getCraftSetup(CREWED_FIGHTER);
        setup.m_iSkinSet = 1;
        std::strncpy(setup.m_sSkinName, "player.dds", sizeof(setup.m_sSkinName) - 1);
      }
      auto* made = dynamic_cast<CPlane*>(m_pMission->createPlane(plane.get(), c.m_iControl, -1));
      ASSERT_NE(made, nullptr);
      ASSERT_NE(made->getAeroplane(), nullptr);
      EXPECT_EQ(made->getStartMode(), 2);
      EXPECT_EQ(made->getVulnerable(), c.m_bVulnerable ? 1.0 : 0.0);
      EXPECT_EQ(made->getOptions().m_bUnlimAmmo, !c.m_bLimitAmmo);
      EXPECT_EQ(made->getSkin(), c.m_bPlayer ? "player.dds" : "mission.dds");
      CBot* pilot = seatedBot(*made);
      ASSERT_NE(pilot, nullptr);
      EXPECT_EQ(pilot->isHumanControlled(), c.m_bPlayer);
      ASSERT_FALSE(pilot->getControllers().empty());
      for (const CController* controller : pilot->getControllers())
        EXPECT_EQ(controller->getAILevel(), c.m_iAILevel);
      if (c.m_bPlayer)
      {
        EXPECT_EQ(m_pMission->getLocalCountry(), 201);
      }
      CTurret* turret = firstTurret(*made);
      ASSERT_NE(turret, nullptr);
      ASSERT_NE(turret->getGun(0), nullptr);
      EXPECT_EQ(turret->getGun(0)->isLimitedAmmo(), c.m_bLimitAmmo);
      if (CDamage* damage = turret->getDamage())
      {
        EXPECT_EQ(damage->getDamageMode(), c.m_bVulnerable ? 1 : 0);
      }
      CBot* gunner = seatedBot(*turret);
      ASSERT_NE(gunner, nullptr);
      EXPECT_EQ(gunner->getDamage()->getDamageMode(), c.m_bVulnerable ? 1 : 0);
      ASSERT_FALSE(gunner->getControllers().empty());
      for (const CController* controller : gunner->getControllers())
        EXPECT_EQ(controller->getAILevel(), c.m_iGunnerLevel);
    });
  }
}

// The setup arms the player's figure by its two default guns, and the mask of the setup or the
// mission moves the weapon modes' arguments. An AI ace's figure wears variant 1.
TEST_F(PlaneSpawnRecordTest, TheCrewMasksArmTheFigureAndTheWeaponModesMoveTheirArguments)
{
  const struct
  {
    const char* m_sName;
    // Spawned from the airfield's record, else created from the mission's plane at the control.
    bool m_bSpawned;
    std::int32_t m_iControl, m_iAILevel;
    // Content values 0, 1, 2, 3 and 6; the mask (content value 5 or the mission's).
    std::int32_t m_Content[5];
    // Only bits 0 to 2 have a weapon mode. Masks 0x3, 0x5 and 0x7 are stored unchanged, but 0x9,
    // with the unknown bit 3, and 0x2, without the stock bit 0, are both stored as 0x1, the stock
    // aircraft alone.
    std::int32_t m_iMask;
    bool m_bUnlimitAmmo;
    // Expected: the mask stored, the figure's gun and unlimited masks, its clothing variant,
    // arguments 142, 140 and 141.
    std::int32_t m_iStored;
    // Bit i is hand gun i: 0x17 is guns 0, 1, 2 and 4, both default guns and the first and third
    // extras. Unlimited ammunition reaches only the guns in the mask, so gun 3 stays limited there
    // and an unarmed figure has none. The AI keeps the full mask 0xFFFF.
    std::uint16_t m_uGuns, m_uUnlimited;
    int m_iVariant;
    float m_fArgs[3];
  } cases[] = {
    {"spawned, default guns and the first extra", true, 0, 3, {0, 0, 1, 1, 0}, 0x3, false, 0x3, 0x07, 0, 0, {1, 1, 0}},
    {"spawned, extra gun 2 in place of 1", true, 0, 3, {1, 0, 1, 1, 2}, 0x5, true, 0x5, 0x17, 0x17, 1, {1, 0, 1}},
    {"spawned, unarmed, an invalid mask", true, 0, 3, {0, 2, 0, 0, 0}, 0x9, true, 0x1, 0, 0, 3, {1, 0, 0}},
    {"a player's mission aircraft", false, 1, 3, {1, 0, 1, 0, 0}, 0x7, false, 0x7, 0x03, 0, 1, {1, 1, 1}},
    {"an AI aircraft", false, 255, 3, {}, 0x5, false, 0x5, 0xFFFF, 0, 0, {1, 0, 1}},
    {"an AI ace", false, 255, 4, {}, 0x2, false, 0x1, 0xFFFF, 0, 1, {1, 0, 0}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_sName);
    SDifficultySettings difficulty;
    // The switch is set by its index; if the settings are reordered the test stops here instead of
    // changing another one.
    ASSERT_STREQ(SDifficultySettings::keyOf(18), "unlimitAmmo");
    difficulty.m_Switches[18] = c.m_bUnlimitAmmo ? 1 : 0;
    m_World.setDifficulty(difficulty);
    const auto plane = missionPlane("Country = 201\nAILevel = " + std::to_string(c.m_iAILevel) +
                                    "\nWMMask = " + std::to_string(c.m_iMask) + "\n");
    m_World.onThread([&] {
      SCraftSetup& setup = m_World.getCraftSetup(CREWED_FIGHTER);
      // The table's five columns go to these content values, so its last column lands in value 6.
      // The setup outlives the case, and writing them all each time keeps the previous case's
      // choices out.
      const int values[5] = {0, 1, 2, 3, 6};
      for (int i = 0; i < 5; ++i)
        setup.m_Content[values[i]] = c.m_Content[i];
      // The same mask is in the mission's WMMask, so either way of creating the aircraft is given
      // it.
      setup.m_Content[5] = c.m_iMask;
      setup.m_iAmmunition = 0;
      SAirfieldSpawnRecord record = spawnRecord(CREWED_FIGHTER);
      record.m_iValueA = 3;
      // Makes this the local player's spawn. Flag D stays 0, yet the first case expects limited
      // hand guns: they follow the difficulty switch, not the record's ammunition flag.
      record.m_uFilled = 1;
      CGameObject* made = c.m_bSpawned ? m_pMission->createSpawnedPlane(record)
                                       : m_pMission->createPlane(plane.get(), c.m_iControl, -1);
      auto* aircraft = dynamic_cast<CPlane*>(made);
      ASSERT_NE(aircraft, nullptr);
      auto* figure = dynamic_cast<CBotCharacter*>(seatedBot(*aircraft));
      ASSERT_NE(figure, nullptr);
      EXPECT_EQ(figure->getWeaponMask(), c.m_uGuns);
      ASSERT_EQ(figure->getHandGunCount(), std::size_t(PILOT_GUNS));
      EXPECT_EQ(unlimitedGuns(*figure), c.m_uUnlimited);
      // Checked first because at() throws when the clothing slot is missing.
      ASSERT_EQ(figure->getClothes().count(0), 1u);
      EXPECT_EQ(figure->getClothes().at(0).m_uSelected, c.m_iVariant);
      const std::int32_t args[3] = {STOCK_ARG, MOD1_ARG, MOD2_ARG};
      const auto& overrides = aircraft->getFragmentState().m_Overrides;
      for (int i = 0; i < 3; ++i)
      {
        // A mode left out of the mask must still have an override, with the value 0: mask 0x5
        // gives 1, 0 and 1 for arguments 142, 140 and 141. The aeroplane's draw argument must
        // agree with it.
        ASSERT_EQ(overrides.count(args[i]), 1u) << args[i];
        EXPECT_EQ(overrides.at(args[i]), c.m_fArgs[i]) << args[i];
        EXPECT_EQ(aircraft->getAeroplane()->getDrawArgument(args[i]), c.m_fArgs[i]) << args[i];
      }
      std::int32_t stored = 0;
      EXPECT_TRUE(aircraft->getCommandRaw(20013, stored));
      EXPECT_EQ(stored, c.m_iStored);
      EXPECT_EQ(aircraft->getOptions().m_iWeaponMods, c.m_iStored);
    });
  }
}

// A turret modification of a craft takes the ammunition limit the unlimited switch leaves it.
TEST_F(PlaneSpawnRecordTest, ATurretModificationTakesItsAmmunitionLimit)
{
  for (const bool unlimited : {false, true})
  {
    SCOPED_TRACE(unlimited ? "unlimited" : "limited");
    m_World.onThread([&] {
      // Flag D of this record is 0, so the aircraft itself has unlimited ammunition in both
      // passes; the limited pass shows that the turret follows the call's own switch.
      auto* craft = dynamic_cast<CPlane*>(m_pMission->createSpawnedPlane(spawnRecord(SPAWN_RECORD_FIGHTER)));
      ASSERT_NE(craft, nullptr);
      SAttachSite site;
      // The site must exist before the modification, which names it by the same id, 5.
      site.m_iId = 5;
      ASSERT_TRUE(craft->insertAttachSite(site));
      auto* turret = dynamic_cast<CTurret*>(m_pMission->setVehicleTurretMod(craft, 5, GUN_TURRET, unlimited));
      ASSERT_NE(turret, nullptr);
      EXPECT_EQ(turret->getParentBody(), craft);
      ASSERT_NE(turret->getGun(0), nullptr);
      EXPECT_EQ(turret->getGun(0)->isLimitedAmmo(), !unlimited);
    });
  }
}
