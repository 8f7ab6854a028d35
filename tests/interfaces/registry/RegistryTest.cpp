/*
 * Exercises the settings store and the module loader. The settings tests parse text and files into
 * stores of their own and look records up by path. The loader test walks a module's whole life on
 * the process-wide loader: load the library, find the module, fetch its exports, create an object,
 * use it, destroy it and close the loader. Along the way it checks the global interface pointers
 * that the rest of a process would use.
 */
#include "interfaces/input/InputInterface.h"
#include "interfaces/registry/CommonSettings.h"
#include "interfaces/registry/ModuleLoader.h"
#include "interfaces/sound/SoundManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(CommonSettings, LoadsSectionsAndPaths)
{
  CCommonSettings settings;
  // The text mixes both line endings, three comment styles, a key ahead of any section and a
  // nested section name. The empty section returns to the root, so the key after it carries its
  // whole path itself.
  settings.LoadFromText("// startup\r\n"
                        "top = 1\r\n"
                        "[network]\r\n"
                        "TCP_Port = 28001\r\n"
                        "client_ip = \"10.0.0.1\"\r\n"
                        "\r\n"
                        "[track_record]\n"
                        "TacviewRecord = 1\n"
                        "[a\\b]\n"
                        "c = x, \"y, z\" ,w\n"
                        "[]\n"
                        "system\\rcon_port = 9000\n"
                        "# hash comment\n"
                        "; semicolon comment\n");
  CBaseRecord* port = settings.findRecord("network\\tcp_port");
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(port->isLoaded());
  EXPECT_EQ(port->getValueText(), "28001");
  // Lookup ignores case and takes a slash for a backslash; the value text keeps its quotes.
  EXPECT_EQ(settings.findRecord("NETWORK/CLIENT_IP")->getValueText(), "\"10.0.0.1\"");
  EXPECT_EQ(settings.findRecord("track_record\\tacviewrecord")->getValueText(), "1");
  EXPECT_EQ(settings.findRecord("system\\rcon_port")->getValueText(), "9000");
  EXPECT_EQ(settings.findRecord("top")->getValueText(), "1");
  EXPECT_EQ(settings.findRecord("missing\\key"), nullptr);
  CBaseRecord* c = settings.findRecord("a\\b\\c");
  ASSERT_NE(c, nullptr);
  // The split is at commas outside quotes, with blanks around each value trimmed, so the comma in
  // "y, z" does not make a fourth value.
  std::vector<std::string> values = CConfigBlock::GetVector(c->getValueText());
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0], "x");
  EXPECT_EQ(values[1], "\"y, z\"");
  EXPECT_EQ(values[2], "w");
  // Blank text gives no values at all, not one empty value.
  EXPECT_TRUE(CConfigBlock::GetVector("  ").empty());
  EXPECT_NE(settings.getRoot()->findBlock("a"), nullptr);
  EXPECT_NE(settings.getRoot()->findBlock("a")->findBlock("b"), nullptr);
}

TEST(CommonSettings, LaterLoadKeepsTypedRecords)
{
  CCommonSettings settings;
  settings.LoadFromText("[system]\nrcon_port = 1\n");
  CConfigBlock* system = settings.getRoot()->findBlock("system");
  // setRecord swaps the loaded record for one made in code; the returned pointer lets the test
  // check identity after the next load.
  CBaseRecord* typed = system->setRecord("rcon_port", std::make_unique<CBaseRecord>("rcon_port", "1", 0));
  settings.LoadFromText("[system]\nrcon_port = 2\nrcon_ip = \"a\"\n");
  // A later load must neither replace nor change such a record, because typed records may be bound
  // to its address. The new key rcon_ip is still added.
  EXPECT_EQ(system->findRecord("rcon_port"), typed);
  EXPECT_EQ(typed->getValueText(), "1");
  EXPECT_EQ(settings.findRecord("system\\rcon_ip")->getValueText(), "\"a\"");
}

TEST(CommonSettings, LoadsFilesAndMissingFiles)
{
  std::filesystem::path path = std::filesystem::temp_directory_path() / "kalvex_registry_test_startup.cfg";
  // The temporary stream closes at the end of this statement, so the file is complete before Load
  // reads it.
  std::ofstream(path) << "[network]\nudp_port = 28002\n";
  CCommonSettings settings;
  EXPECT_TRUE(settings.Load(path.c_str()));
  EXPECT_EQ(settings.findRecord("network\\udp_port")->getValueText(), "28002");
  std::filesystem::remove(path);
  EXPECT_FALSE(settings.Load("/nonexistent/startup.cfg"));
  ASSERT_NE(g_pCommonSettings, nullptr);
  settings.getLock()->lock();
  // A second lock by the same thread would hang or be undefined on a plain mutex.
  settings.getLock()->lock(); // recursive
  settings.getLock()->unlock();
  settings.getLock()->unlock();
}

TEST(ModuleLoader, KnowsTheTwoBuiltInModules)
{
  REGISTRY::CModuleLoader* loader = REGISTRY::LOADER;
  ASSERT_NE(loader, nullptr);
  loader->init("/work");
  EXPECT_EQ(loader->getWorkingFolder(), "/work");
  // An unknown name is refused and leaves no module behind.
  EXPECT_FALSE(loader->loadLibrary("missing.dll"));
  EXPECT_EQ(loader->getModule("missing.dll"), nullptr);

  ASSERT_TRUE(loader->loadLibrary("inputinterface.dll"));
  // Module names match without regard to case, here and for the sound engine below.
  const auto* input = loader->getModule("InputInterface.dll");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(loader->getExport(input, "createFake"), nullptr);
  // getExport gives an untyped address, so the cast must name the export's real signature; nothing
  // checks it at run time.
  auto create = reinterpret_cast<inputinterface::CreateFunction>(loader->getExport(input, "create"));
  auto destroy = reinterpret_cast<inputinterface::DestroyFunction>(loader->getExport(input, "destroy"));
  ASSERT_NE(create, nullptr);
  ASSERT_NE(destroy, nullptr);
  inputinterface::InputInterface* interface = create();
  inputinterface::g_InputInterface = interface;
  EXPECT_EQ(inputinterface::InputInterface::Instance, interface);
  // Any address serves as the window here; the test creates no real one.
  int window = 0;
  interface->setWindow(&window);
  interface->init(15, ".\\input\\default");
  interface->start();
  interface->activate();
  interface->close();
  // destroy must also clear both global pointers, or they would refer to a dead object.
  destroy(interface);
  EXPECT_EQ(inputinterface::g_InputInterface, nullptr);
  EXPECT_EQ(inputinterface::InputInterface::Instance, nullptr);

  ASSERT_TRUE(loader->loadLibrary("SoundEngine.dll"));
  const auto* sound = loader->getModule("soundengine.dll");
  auto createFake = reinterpret_cast<SoundEngine::CreateFunction>(loader->getExport(sound, "createFake"));
  auto destroySound = reinterpret_cast<SoundEngine::DestroyFunction>(loader->getExport(sound, "destroy"));
  ASSERT_NE(createFake, nullptr);
  SoundEngine::ISoundManager* manager = createFake();
  SoundEngine::g_SoundManager = manager;
  // The fake manager accepts setup but has no sounds, so its users must cope with a null sound
  // object.
  EXPECT_TRUE(manager->setup("", 0, true));
  EXPECT_EQ(manager->getSoundObject("LuaScripts\\Sound\\Interface.cfg"), nullptr);
  EXPECT_EQ(manager->getSoundType(3), 0);
  manager->close();
  // The object goes before the loader closes, because destroy is a function of the module. After
  // the close the module can no longer be found.
  destroySound(manager);
  EXPECT_EQ(SoundEngine::g_SoundManager, nullptr);

  loader->close();
  EXPECT_EQ(loader->getModule("SoundEngine.dll"), nullptr);
}
