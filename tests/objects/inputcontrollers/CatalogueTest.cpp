// Tried as a new user would: with the program's class table, every controller configuration of
// the data tree is in the factory's catalogue and makes its controller, and the response curves
// that the controllers name load.
#include "RegisteredClasses.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/input/InputBuffer.h"
#include "interfaces/input/ResponseCurve.h"
#include "interfaces/net/NetIndex.h"
#include "objects/Controller.h"
#include "objects/GameObjectFactory.h"
#include "platform/MessageBox.h"
#include "simulation/SimulationThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
// Builds a real factory over the data folder of the source tree and lets the world create objects
// through it. Nothing is written: the tests read the shipped files as they are.
class ControllerCatalogueTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Old = fs::current_path();
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    // The factory and the curve test use relative paths, so the working folder must be set before
    // the factory is made. Without the environment variable the tests have to start in the source
    // root.
    fs::current_path(fs::path(source ? source : ".") / "data");
    CCFGPool::inst()->free();
    // Boxes are recorded instead of shown, and old records are dropped so that the test counts
    // just its own.
    setMessageBoxQuiet(true);
    clearMessageBoxRecords();
    m_iOldIndex = CGNetIndex::sm_p->get();
    CGNetIndex::sm_p->set(0);
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    m_Factory = std::make_unique<CGameObjectFactory>(&m_World, "LuaScripts/WorldObjects/");
    m_World.setFactory(m_Factory.get());
  }
  void TearDown() override
  {
    // The objects go while the factory that made them still exists; the world then lets go of its
    // pointer before the factory is destroyed.
    m_World.removeAllObjects();
    m_World.setFactory(nullptr);
    m_Factory.reset();
    CGameObjectFactory::setClassTable(nullptr);
    CGNetIndex::sm_p->set(m_iOldIndex);
    CCFGPool::inst()->free();
    fs::current_path(m_Old);
  }

  fs::path m_Old;
  short m_iOldIndex = -1;
  CSimulationThread m_World{nullptr, false, true};
  std::unique_ptr<CGameObjectFactory> m_Factory;
};

std::string lowered(std::string text)
{
  // Goes through unsigned char because tolower is undefined for negative values, which a plain
  // char may hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}
} // namespace

TEST_F(ControllerCatalogueTest, EveryControllerConfigurationMakesItsControllerWithoutAnInputError)
{
  std::set<std::string> made;
  for (const auto& [typeId, path] : m_Factory->getTypePaths())
  {
    if (lowered(path).find("worldobjects/controllers/") == std::string::npos)
      continue;
    SCOPED_TRACE(path);
    auto* controller = dynamic_cast<CController*>(m_World.createObject(path.c_str(), 0, nullptr));
    // Covers both a failed creation and an object of another class, since the cast gives null for
    // either. It ends the test because the next lines use the pointer.
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getSlotCount(), CController::CONTROL_SLOTS);
    EXPECT_GT(controller->getControlledTypeCount(), 0);
    EXPECT_EQ(m_World.getInputBuffer()->getLastError(), "");
    made.insert(lowered(fs::path(path).filename().string()));
  }
  // An error box raised while creating a controller would otherwise pass unnoticed, so each one
  // becomes a failure with its text.
  for (const SMessageBoxRecord& box : messageBoxRecords())
    ADD_FAILURE() << box.m_sText;
  // Guards against a loop that matched nothing: without these names an empty catalogue would pass.
  for (const char* file : {"planeinputcontroller.txt", "platforminputcontroller.txt", "platformai.txt",
                           "vehicleinputcontroller.txt", "vehicleturretinputcontroller.txt"})
    EXPECT_TRUE(made.count(file)) << file;
}

TEST_F(ControllerCatalogueTest, EveryResponseCurveOfTheDataTreeLoads)
{
  int count = 0;
  // Each entry directly in the folder must load as a curve with at least two points, so a stray
  // file there fails the test as well.
  for (const auto& entry : fs::directory_iterator("LuaScripts/PCCurves"))
  {
    inputinterface::ResponseCurve curve;
    std::string error;
    EXPECT_TRUE(curve.load(entry.path().string(), error)) << error;
    EXPECT_GE(curve.size(), 2u) << entry.path();
    ++count;
  }
  // A lower bound, so new curves can be added freely while lost ones are noticed.
  EXPECT_GE(count, 18);
}
