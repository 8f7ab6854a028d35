#pragma once
// A world on a temporary data tree whose factory runs the server's class table: aircraft are made
// from configuration texts the tests write (and from the bundled ones), with the flight model's
// type registry of the bundled data and, when asked, one of the bundled missions loaded.
#include "RegisteredClasses.h"
#include "aircraft/object/Plane.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <OpenThreads/ScopedLock>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace PlaneTest
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

class CPlaneWorld : public CSimulationThread
{
public:
  CPlaneWorld() : CSimulationThread(nullptr, false, true) {}
  MissionManagerSpace::MissionManager* getMissionManager() const override { return m_pManager; }
  // Keeps the codes of the script events the bodies report to the mission.
  void queueScriptEvent(std::int32_t sender, CPhysicsBody* body, const SScriptEvent& event) override
  {
    m_ScriptCodes.push_back(event.m_iCode);
    CSimulationThread::queueScriptEvent(sender, body, event);
  }
  // Keeps the radio phrases said: the phrase, who says it to whom, and the audience (room, key).
  void sendRadioMessage(const char* name, std::int32_t speaker, std::int32_t recipient,
                        const std::array<double, 4>* vector, std::int32_t room, std::int32_t key,
                        const SUVarValues* variables, bool deferred) override
  {
    m_Radio.push_back({name ? name : "", speaker, recipient, room, key});
    CSimulationThread::sendRadioMessage(name, speaker, recipient, vector, room, key, variables, deferred);
  }
  // The frames of a stepped world run on the test's thread; a test whose objects look the world's
  // bodies up opts in to being answered there (the roots: aircraft, fields, blocks).
  const CBodyList& getBodies() override { return m_bSteppedLookups ? getRootBodies() : CSimulationThread::getBodies(); }
  bool m_bSteppedLookups = false;
  struct SRadioPhrase
  {
    std::string m_sName;
    std::int32_t m_iSpeaker, m_iRecipient, m_iRoom, m_iKey;
  };
  MissionManagerSpace::MissionManager* m_pManager = nullptr;
  std::vector<std::int32_t> m_ScriptCodes;
  std::vector<SRadioPhrase> m_Radio;
};

class PlaneWorldTest : public ::testing::Test
{
protected:
  static constexpr const char* PLANES = "LuaScripts/WorldObjects/Planes/";
  static constexpr int MAX_FILES = 64;
  static std::string fileName(int index) { return "Plane" + std::to_string(index) + ".txt"; }

  void SetUp() override
  {
    m_Old = fs::current_path();
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    m_Source = fs::path(source) / "data";
    m_Root = fs::temp_directory_path() / ("kalvex_plane_" + std::to_string(::getpid()));
    fs::remove_all(m_Root);
    fs::create_directories(m_Root / PLANES);
    fs::create_directories(m_Root / "LuaScripts/AI");
    fs::current_path(m_Root);
    CCFGPool::inst()->free();
    ASSERT_GT(TVK::CAeroplane::loadPlaneTypes((m_Source / TVK::CAeroplane::PLANE_TYPES_FILE).string().c_str()), 0);
    // The factory catalogues the configuration files that exist when it is made: the bundled
    // aircraft and the files the tests fill in later, in order.
    for (int i = 0; i < MAX_FILES; ++i)
      write(PLANES + fileName(i), "class_name = CPlane\n");
    fs::create_directories(m_Root / "collision");
    fs::copy_file(m_Source / "collision/box.col", m_Root / "collision/box.col");
    for (const char* type : {"fighter_a", "bomber_a", "twin_a", "biplane_a", "drone_a"})
      fs::copy_file(m_Source / "collision" / (std::string(type) + ".col"),
                    m_Root / "collision" / (std::string(type) + ".col"));
    for (const auto& bundled : fs::directory_iterator(m_Source / PLANES))
      fs::copy_file(bundled.path(), m_Root / PLANES / bundled.path().filename());
    // The mission load reads the type table where the game keeps it.
    fs::create_directory_symlink(m_Source / "FlightModels", m_Root / "FlightModels");
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    load();
    m_iPlanesAtStart = TVK::g_nNumPlanes;
    TVK::CDebugInfo::clearReports();
  }

  void TearDown() override
  {
    m_World.unloadMission();
    m_Factory = nullptr;
    CGameObjectFactory::setClassTable(nullptr);
    m_World.m_pManager = nullptr;
    m_Manager.reset();
    TVK::CAeroplane::clearPlaneTypes();
    CCFGPool::inst()->free();
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }

  void write(const std::string& path, const std::string& text) { std::ofstream(m_Root / path) << text; }
  // The flat mission loaded again: its factory catalogues the configuration files that exist now.
  // Further lines go into its landscape block.
  void load(const std::string& landscapeLines = "")
  {
    // The ground at 0 m.
    std::string text = TestSupport::flatMissionText(0);
    text.insert(text.rfind("[end]"), landscapeLines);
    loadText(text);
  }
  // A mission of this text in place of the loaded one.
  void loadText(const std::string& text)
  {
    if (m_Factory)
      m_World.unloadMission();
    std::ofstream("kalvex_flat.mission") << text;
    ASSERT_TRUE(m_World.loadMission("kalvex_flat.mission"));
    m_Factory = m_World.getFactory();
    // The load read the placeholder files, which the tests fill in later.
    CCFGPool::inst()->free();
  }
  void openMission(const char* relative)
  {
    m_Manager = std::make_unique<MissionManagerSpace::MissionManager>(true);
    ASSERT_TRUE(m_Manager->openMission((m_Source / relative).string().c_str()));
    m_World.m_pManager = m_Manager.get();
  }

  // An aircraft of the configuration text (written as Planes/<name>), made by the world.
  CPlane* plane(const std::string& text, std::int16_t country = 101)
  {
    EXPECT_LT(m_iFiles, MAX_FILES);
    const std::string file = fileName(m_iFiles++);
    write(PLANES + file, text);
    return make(file, country);
  }
  CPlane* make(const std::string& file, std::int16_t country = 101)
  {
    SObjectAttr attr;
    attr.m_CountryID = country;
    CGameObject* made = m_World.createObject((PLANES + file).c_str(), 0, &attr);
    return dynamic_cast<CPlane*>(made);
  }

  // A network image of the configuration text, as a peer's first packet makes it: the factory's
  // network creator, the world, init.
  CPlane* networkImage(const std::string& text, std::int32_t gid = 0x7001)
  {
    const std::string file = fileName(m_iFiles++);
    write(PLANES + file, text);
    CFGREADER* config = nullptr;
    auto* plane =
      dynamic_cast<CPlane*>(m_Factory->create(CGameObjectFactory::getTypeId((PLANES + file).c_str()), gid, &config));
    if (!plane)
      return nullptr;
    {
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
      EXPECT_TRUE(m_World.addObject(plane, true));
    }
    SObjectAttr attr;
    plane->init(config, &attr);
    return plane->isNetworkReplica() ? plane : nullptr;
  }

  // An aircraft's text with its pipeline renamed out of reach: the classic fuel system alone.
  static std::string withoutPipeline(std::string text)
  {
    const std::string block = "[FUEL_SYSTEM]";
    const std::size_t at = text.find(block);
    return at == std::string::npos ? "" : text.replace(at, block.size(), "[UNUSED_FUEL_SYSTEM]");
  }
  // The bundled fighter's copy here flown on the classic fuel system alone; before the first
  // fighter is made.
  void fighterOnClassicFuel()
  {
    std::ifstream in(m_Root / PLANES / "fighter_a.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    write(std::string(PLANES) + "fighter_a.txt", withoutPipeline(text));
  }

  static std::string fighter(const std::string& lines = "")
  {
    // A hit shape given in the lines comes first and wins.
    return "class_name = CPlane\nplane_class = \"fighter_a\"\n" + lines + "\ncollisionbody = \"collision/fighter_a.col\"\n";
  }

  // A type table of the bundled fighter's data under each of these type numbers, loaded in place of
  // the bundled one, with further lines in every type's data; the count loaded.
  int registerFighterTypes(const std::vector<int>& types, const std::string& moreLines = "")
  {
    std::ifstream in(m_Source / "FlightModels/fighter_a.txt");
    const std::string fighter((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = fighter.find("Type = 1\n");
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos)
      return 0;
    fs::create_directories(m_Root / "Types");
    std::string table;
    for (int type : types)
    {
      std::string text = fighter;
      text.replace(at, 9, "Type = " + std::to_string(type) + "\n");
      const std::string name = "t" + std::to_string(type);
      write("Types/" + name + ".txt", text + moreLines);
      table += "PlaneType = \"" + name + "\", " + std::to_string(type) + ", \"" + name + ".txt\"\n";
    }
    write("Types/PlaneTypes.txt", table);
    return TVK::CAeroplane::loadPlaneTypes((m_Root / "Types/PlaneTypes.txt").string().c_str());
  }

  // Reports of the flight model's reporter since the last look, as (level, text).
  std::vector<std::pair<int, std::string>> takeReports()
  {
    std::vector<std::pair<int, std::string>> out;
    for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
      out.emplace_back(report.m_iLevel, report.m_sText);
    TVK::CDebugInfo::clearReports();
    return out;
  }

  fs::path m_Old;
  fs::path m_Source;
  fs::path m_Root;
  TestSupport::TLoadedWorld<CPlaneWorld> m_World;
  // The loaded mission's.
  CGameObjectFactory* m_Factory = nullptr;
  std::unique_ptr<MissionManagerSpace::MissionManager> m_Manager;
  int m_iPlanesAtStart = 0;
  int m_iFiles = 0;
};

class PlaneTypeTableTest : public PlaneWorldTest
{
protected:
  // A type table of the bundled fighter under further type numbers.
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    ASSERT_EQ(registerFighterTypes({1, 12, 27, 30, 31, 71, 100}), 7);
  }
};
} // namespace PlaneTest
