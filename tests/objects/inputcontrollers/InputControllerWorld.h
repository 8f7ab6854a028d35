#pragma once
// The controller world on a temporary tree that holds the data tree's controller configurations
// and response curves, with crew bots, heads, plain bodies and the input controllers' classes.
#include "tests/objects/controllers/ControllerWorld.h"

#include "cameras/BotHead.h"
#include "objects/Controlled.h"
#include "objects/inputcontrollers/PlaneInputController.h"
#include "objects/inputcontrollers/PlatformInputController.h"
#include "objects/inputcontrollers/VehicleInputController.h"
#include "vehicles/VehicleTurret.h"

#include <cstdlib>
#include <vector>

namespace InputControllerTest
{
using namespace SimulationSystem;
using namespace ControllerTest;

// One row of a registration table: control id (-1 for no slot), name, kind, curve file.
struct SGoldenRow
{
  std::int32_t m_iId;
  const char* m_pName;
  int m_iKind;
  const char* m_pCurve;
};

// A tank that keeps the drive inputs it is given.
class CDrivenTank : public CControlled
{
public:
  CDrivenTank(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CControlled(gid, typeId, world, GOT_TANK) {}
  void setDriveInput(std::int32_t input, float value) override { m_Inputs.push_back({input, value}); }
  std::vector<std::pair<std::int32_t, float>> m_Inputs;
};

// An aircraft whose figure carries two arguments of its own: 50 at 0.7 and 51 at -1.
class CArgumentPlane : public CControlled
{
public:
  CArgumentPlane(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CControlled(gid, typeId, world, GOT_PLANE) {}
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override
  {
    CControlled::getAnimationState(list);
    for (const auto& [id, value] : {std::pair{50, 0.7f}, std::pair{51, -1.0f}})
    {
      SAnimationVal argument;
      argument.m_iId = id;
      argument.setValue(value);
      list.push_back(argument);
    }
  }
};

class InputControllerWorldTest : public ControllerWorldTest
{
protected:
  void SetUp() override
  {
    ControllerWorldTest::SetUp();
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    const fs::path data = fs::path(source ? source : ".") / "data/LuaScripts";
    fs::copy(data / "PCCurves", m_Root / "LuaScripts/PCCurves", fs::copy_options::recursive);
    fs::copy(data / "WorldObjects/Controllers", m_Root / "LuaScripts/WorldObjects/Controllers",
             fs::copy_options::recursive);
  }

  void registerClasses(CGameObjectFactory& factory) override
  {
    factory.registerCreator("CBotHead", new CNetCreator<CBotHead>);
    factory.registerCreator("CControlled", new CNetCreator<CControlled>);
    factory.registerCreator("CDrivenTank", new CNetCreator<CDrivenTank>);
    factory.registerCreator("CArgumentPlane", new CNetCreator<CArgumentPlane>);
    factory.registerCreator("CVehicleTurret", new CNetCreator<CVehicleTurret>);
    factory.registerCreator("CPlaneInputController", new CSimCreator<CPlaneInputController>);
    factory.registerCreator("CPlatformInputController", new CSimCreator<CPlatformInputController>);
    factory.registerCreator("CPlatformAI", new CSimCreator<CPlatformAI>);
    factory.registerCreator("CVehicleInputController", new CSimCreator<CVehicleInputController>);
    factory.registerCreator("CVehicleTurretInputController", new CSimCreator<CVehicleTurretInputController>);
  }

  // The registrations in order equal the table's; each row's control has the row's kind and curve
  // and, with an id, sits in that slot of the controller.
  void expectRegistrations(CController* controller, std::int32_t type, const std::vector<SGoldenRow>& rows)
  {
    const auto& registrations = controller->getRegistrations();
    ASSERT_EQ(registrations.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
      const SGoldenRow& row = rows[i];
      SCOPED_TRACE(row.m_pName);
      EXPECT_EQ(registrations[i].m_sName, row.m_pName);
      expectControl(controller, type, row);
    }
  }

  // The row's control has the row's kind and curve and, with an id, sits in that slot.
  void expectControl(CController* controller, std::int32_t type, const SGoldenRow& row)
  {
    inputinterface::IControl* control = input().findControl(row.m_pName);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getKind(), row.m_iKind);
    EXPECT_EQ(control->getCurveFile(), row.m_pCurve ? row.m_pCurve : "");
    if (row.m_iId >= 0)
    {
      EXPECT_EQ(controller->getControlledObject(type, row.m_iId), control->getValue());
    }
  }

  // Presses (1) or releases (0) a registered button or sets an axis.
  void set(const char* name, double value)
  {
    inputinterface::SControlData data;
    data.m_dValue = value;
    input().findControl(name)->getValue()->set(data);
  }

  // One step: the buffer closes the step's button states, then the controller steps.
  void step(CController* controller)
  {
    input().update(float(WORLD_STEP_LENGTH));
    controller->update(WORLD_STEP_LENGTH);
  }

  // The configuration of a crew bot of those lines, with a site for a head.
  void writeCrew(const std::string& file, const std::string& lines)
  {
    write(file, "class_name = CBot\n" + lines + "\n[attach 0]\n[end]\n");
  }
  // A human-controlled crew bot of a file written before.
  CBot* human(const std::string& file)
  {
    CBot* made = make<CBot>(file);
    if (made)
      made->setLocalFlags(CBot::LOCAL_HUMAN_SEAT);
    return made;
  }
};
} // namespace InputControllerTest
