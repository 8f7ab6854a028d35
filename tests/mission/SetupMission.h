/*
 * Runs a small mission from text inside a folder made for one test, and keeps what the mission
 * sends and logs for the test to look at. The text helpers join a fixed header with object and
 * entity blocks; the fixture writes the result beside a few class scripts, makes that folder the
 * working directory and loads the mission into its world. The working directory, config pool, net
 * index and class table are shared by the whole process, so setup replaces them and teardown puts
 * them back or empties them. A test therefore loads after setup and uses the mission before
 * teardown closes it.
 */
#pragma once
// Small missions in a data folder of their own, with a small body class standing in for the
// classes of crafts and groups, and a mission that keeps what it sends.
#include "MissionWorld.h"

#include "interfaces/common/CfgPool.h"
#include "objects/SharedGroup.h"
#include "recording/MissionEvent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace SimulationSystem
{
inline constexpr const char* CRAFT = "LuaScripts/WorldObjects/Craft.txt";

class CTestCraft : public CPhysicsBody
{
public:
  CTestCraft(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, GOT_PLANE)
  {
  }
};

struct SSentMessage
{
  std::int32_t m_iTarget, m_iType, m_iParam1, m_iParam2;
  // Held by value, so a record stays readable whatever becomes of the message's own buffer.
  std::vector<std::uint8_t> m_Data;
};

// Keeps what the mission sends; the sends themselves go on.
class CTestMission : public CGameMission
{
public:
  using CGameMission::CGameMission;
  void sendMissionMessage(std::int32_t target, const SStructMessage& message) override
  {
    const std::uint8_t* data = message.m_pData;
    // With no payload both ends of the range are null, which gives an empty vector and adds no
    // size to a null pointer.
    m_Sent.push_back({target, message.m_iType, message.m_iParam1, message.m_iParam2,
                      std::vector<std::uint8_t>(data, data ? data + message.m_iSize : data)});
    CGameMission::sendMissionMessage(target, message);
  }
  std::vector<SSentMessage> m_Sent;
};

// Events are kept in the order they are logged and are not passed on to the base world; a test
// clears the list before the step it wants to observe.
class CSetupWorld : public CMissionWorld
{
public:
  void logMissionEvent(const SMissionEvent& event) override { m_Events.push_back(event); }
  std::vector<SMissionEvent> m_Events;
};

// These names must match the class_name values of the scripts SetUp writes. CNotBuilt, named by
// Unbuilt.txt, has no creator here, and the test for a missing class depends on that.
inline void registerSetupClasses(CGameObjectFactory& factory)
{
  factory.registerCreator("CGameMission", new CNetCreator<CTestMission>);
  factory.registerCreator("CGameChat", new CNetCreator<CGameChat>);
  factory.registerCreator("CTestCraft", new CNetCreator<CTestCraft>);
  factory.registerCreator("CSharedGroup", new CNetCreator<CSharedGroup>);
}

inline void writeFile(const std::filesystem::path& path, const std::string& text)
{
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before a loader opens it.
  std::ofstream(path) << text;
}

// A flat map at 20 m, then the objects and nodes given.
inline std::string missionText(const std::string& body)
{
  // Country 101 belongs to coalition 1 and 201 to coalition 2; the slot test checks these numbers,
  // and the craft report is expected to give the season back.
  return "[Options]\n  Name = \"Setup\"\n  Type = 0\n  Date = 1942 8 15\n  Time = 12 0 0\n  Season = su\n"
         "  Country = 101 1\n  Country = 201 2\n[end]\n"
         "[Landscape]\n  Size = 4000 4000\n  PixelSize = 50\n  BaseHeight = 20\n  Slope = 0 0\n"
         "  StaticsCellSize = 500\n[end]\n" +
         body;
}

// The extra keys go in just before [end], so each one must end with its own newline. The fixed
// position and country are the values the tests expect to find on the created bodies.
inline std::string object(int id, int kind, const std::string& name, const std::string& keys = "")
{
  return "[Object " + std::to_string(id) + "]\n  Kind = " + std::to_string(kind) + "\n  Name = \"" + name +
         "\"\n  Script = \"" + CRAFT + "\"\n  Position = 100 50 200\n  Country = 101\n" + keys + "[end]\n";
}

inline std::string entity(int id, int objectId, const std::string& keys = "")
{
  return "[MCU " + std::to_string(id) + "]\n  Type = Entity\n  Object = " + std::to_string(objectId) + "\n" + keys +
         "[end]\n";
}

class SetupMissionTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Old = std::filesystem::current_path();
    // The process id and the test name keep tests that run side by side out of each other's
    // folders.
    m_Root = std::filesystem::temp_directory_path() /
             ("kalvex_setup_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_Root);
    const std::filesystem::path objects = m_Root / "LuaScripts/WorldObjects";
    writeFile(objects / "GameMission.txt", "class_name = CGameMission\n");
    writeFile(objects / "GameChat.txt", "class_name = CGameChat\n");
    writeFile(objects / "SharedGroup.txt", "class_name = CSharedGroup\n");
    writeFile(objects / "Craft.txt", "class_name = CTestCraft\n");
    writeFile(objects / "Modded.txt", "class_name = CTestCraft\n[weaponmode 1]\n  payloads = 2\n[end]\n");
    writeFile(objects / "Unbuilt.txt", "class_name = CNotBuilt\n");
    std::filesystem::current_path(m_Root);
    // Each test uses the same relative script names in a different folder, so the pool is emptied
    // once the new folder is current.
    CCFGPool::inst()->free();
    m_iOldIndex = CGNetIndex::sm_p->get();
    CGNetIndex::sm_p->set(0);
    CGameObjectFactory::setClassTable(&registerSetupClasses);
  }
  void TearDown() override
  {
    // Only a mission that loaded is closed, and the client is shut down after it. The queue is
    // drained last, so payloads posted while closing are freed too.
    if (m_bLoaded)
      m_World.close();
    if (m_iNetMode == SNM_SERVER)
      m_World.command(SCMD_CLIENT_UNINIT);
    SStructMessageList all;
    m_World.PeekOutMessages(all);
    CAsyncMessageQueue::freeMessages(all);
    CGameObjectFactory::setClassTable(nullptr);
    CGNetIndex::sm_p->set(m_iOldIndex);
    CCFGPool::inst()->free();
    // The process has to leave the folder before it is removed, or its working directory would no
    // longer exist.
    std::filesystem::current_path(m_Old);
    std::filesystem::remove_all(m_Root);
  }
  CTestMission* load(const std::string& body, std::int32_t netMode)
  {
    writeFile(m_Root / "setup.mission", missionText(body));
    // Stored before the load is tried, so teardown shuts the client down even when the load fails.
    m_iNetMode = netMode;
    if (netMode == SNM_SERVER)
      m_World.command(SCMD_CLIENT_INIT);
    const SMissionRecord record = makeRecord((m_Root / "setup.mission").c_str(), netMode);
    m_bLoaded = m_World.load(&record, sizeof(record)) == 1;
    // Null means that the load failed or that the mission is not the recording class, so tests
    // assert on the result first.
    return m_bLoaded ? dynamic_cast<CTestMission*>(m_World.getMission()) : nullptr;
  }
  CPhysicsBody* bodyOf(CGameMission* mission, int entityId)
  {
    return dynamic_cast<CPhysicsBody*>(mission->findEntityObject(entityId));
  }
  // Out-queue 20, 22 and 23 in their order; the rest is freed.
  std::vector<SStructMessage> takeCraftReports()
  {
    // This empties the whole out-queue, so messages of other types cannot be read afterwards. The
    // caller frees the payloads of the returned ones.
    SStructMessageList posted;
    m_World.PeekOutMessages(posted);
    std::vector<SStructMessage> reports;
    for (SStructMessage& m : posted)
      if (m.m_iType == CGameMission::MOUT_CRAFT_CONTENT || m.m_iType == CGameMission::MOUT_CRAFT_MODEL ||
          m.m_iType == CGameMission::MOUT_CRAFT_LIST)
        reports.push_back(m);
      else
        m.freeData();
    return reports;
  }
  std::vector<std::string> errorTexts()
  {
    std::vector<std::string> texts;
    // Taking removes the messages, so a call whose result is ignored serves to discard earlier
    // errors.
    std::vector<SStructMessage> errors = m_World.take(72);
    for (const SStructMessage& m : errors)
      texts.emplace_back(reinterpret_cast<const char*>(m.m_pData));
    freeAll(errors);
    return texts;
  }

  std::filesystem::path m_Old;
  std::filesystem::path m_Root;
  short m_iOldIndex = -1;
  std::int32_t m_iNetMode = SNM_SINGLE;
  bool m_bLoaded = false;
  CSetupWorld m_World;
};
} // namespace SimulationSystem
