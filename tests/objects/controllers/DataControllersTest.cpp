// The data tree as a fresh server reads it: every controller configuration is in the factory's
// catalogue and makes its controller through the server's class table, no registration is refused
// for a missing or malformed curve file, and every curve file loads.
#include "RegisteredClasses.h"
#include "cameras/BotAimingHead.h"
#include "objects/Creator.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/input/InputBuffer.h"
#include "interfaces/input/ResponseCurve.h"
#include "objects/Controller.h"
#include "objects/GameObjectFactory.h"
#include "platform/MessageBox.h"
#include "simulation/SimulationThread.h"
#include "tests/support/BoxLog.h"
#include "tests/support/DataFolderWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
class DataControllersTest : public TestSupport::CDataFolderWorld
{
protected:
  void SetUp() override
  {
    CDataFolderWorld::SetUp();
    // Boxes raised while the base class loads the tree are dropped here, so m_Boxes holds just
    // what the test body causes.
    m_Boxes.clear();
  }

  TestSupport::CBoxLog m_Boxes;
};
} // namespace

TEST_F(DataControllersTest, EveryControllerConfigurationMakesItsController)
{
  int made = 0;
  for (const auto& entry : fs::recursive_directory_iterator("LuaScripts/WorldObjects/Controllers"))
  {
    if (entry.path().extension() != ".txt")
      continue;
    const std::string path = entry.path().generic_string();
    SCOPED_TRACE(path);
    EXPECT_FALSE(m_Factory->getScriptPath(CGameObjectFactory::getTypeId(path.c_str())).empty());
    // The file is read separately here, so the expected class name and artificial flag come from
    // the text and not from the object under test.
    CFGREADER config(path.c_str());
    auto* controller = dynamic_cast<CController*>(m_World.createObject(path.c_str(), 0, nullptr));
    // The checks below dereference the controller, so a file that yields nothing, or an object
    // that is not a CController, ends the test here.
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getClassName(), config.GetVarString("class_name"));
    EXPECT_EQ(controller->getSlotCount(), CController::CONTROL_SLOTS);
    EXPECT_GT(controller->getControlledTypeCount(), 0);
    EXPECT_EQ(controller->isArtificial(), config.GetVarBoolean("artificial"));
    ++made;
  }
  // Without this a folder with no .txt files would pass, since none of the checks in the loop
  // would run.
  EXPECT_GE(made, 2);
  EXPECT_EQ(m_World.getInputBuffer()->getLastError(), "");
  for (const std::string& line : m_Boxes.lines())
    ADD_FAILURE() << line;
}

TEST_F(DataControllersTest, EveryCurveFileLoads)
{
  // directory_iterator throws on a missing folder, so the test is skipped before the loop is
  // reached.
  if (!fs::exists("LuaScripts/PCCurves"))
    GTEST_SKIP() << "no curve files in the data tree";
  for (const auto& entry : fs::directory_iterator("LuaScripts/PCCurves"))
  {
    // Curve and error text are new for each file, so one file's points or message cannot show up
    // in the next one's result.
    inputinterface::ResponseCurve curve;
    std::string error;
    EXPECT_TRUE(curve.load(entry.path().generic_string(), error)) << error;
    EXPECT_GE(curve.size(), 2u) << entry.path();
  }
}

TEST_F(DataControllersTest, TheClassTableNamesTheAimingHeadAndNoBareStaticBody)
{
  struct SCase
  {
    const char* m_sName;
    bool m_bRegistered;
  };
  // The lower-case row shows that class names are matched with their case.
  const SCase cases[] = {{"CBotHead", true}, {"CBotAimingHead", true}, {"CStaticBody", false},
                         {"CStaticBlock", true}, {"cbotaiminghead", false}};
  for (const SCase& c : cases)
    EXPECT_EQ(m_Factory->hasCreator(c.m_sName), c.m_bRegistered) << c.m_sName;
  // The aiming head is a head to every run-time test, under its own class.
  CNetCreator<CBotAimingHead> creator;
  // Made by a creator outside the factory, so the same creator destroys it below. The id goes into
  // the name in signed decimal, hence the suffix _-5121.
  CGameObject* head = creator.create("CBotAimingHead", &m_World, -5121, 0);
  EXPECT_NE(dynamic_cast<CBotHead*>(head), nullptr);
  EXPECT_STREQ(head->getName(), "CBotAimingHead_-5121");
  EXPECT_TRUE(creator.destroy(head));
}
