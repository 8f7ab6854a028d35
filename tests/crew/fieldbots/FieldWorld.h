#pragma once
// A flat world (the crew tests' world) with field bots: characters driven by the field-bot
// controller, walls of collision shapes that the path probes meet, and steps that run the
// controllers beside the bodies as the world frame does.
#include "crew/character/BotCharacter.h"
#include "crew/fieldbots/BFFollowTask.h"
#include "crew/fieldbots/BFGlobalTask.h"
#include "crew/fieldbots/BFManager.h"
#include "crew/fieldbots/BFSite.h"
#include "effects/batch/BatchFactory.h"
#include "crew/fieldbots/BFNavTask.h"
#include "crew/fieldbots/BotFieldController.h"
#include "objects/StaticBody.h"
#include "tests/collision/Shapes.h"
#include "tests/crew/BotWorld.h"
#include "tests/crew/fieldbots/GraphModel.h"

#include <cmath>
#include <string>

namespace FieldBotTest
{
using namespace SimulationSystem;

// A body of the world's static arrays, which every segment query tests.
class CWallBody : public CStaticBody
{
public:
  CWallBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CStaticBody(gid, typeId, world, GOT_STATICARRAY)
  {
  }
};

// Two automatic channels and one played by name; "wave" lasts 0.4 s.
const char* const ANIMATOR = R"(framescount = 100
fps = 25
argalias = 1 1
argalias = 2 1
argalias = 3 0
[animation idle]
range = 0 10
nextanimation = idle
[end]
[animation stand]
range = 10 20
nextanimation = stand
[end]
[animation wave]
range = 30 40
nextanimation = idle
[end]
)";

class FieldWorldTest : public BotTest::BotWorldTest
{
protected:
  void SetUp() override
  {
    BotWorldTest::SetUp();
    write("Bots/Foot.txt", std::string(ANIMATOR) + "keyframes = Animations/Bots/Foot.kfr\n");
    const std::string controller = "class_name = CBotFieldController\nartificial = true\ncontrolledtype = GOT_NONE\n"
                                   "controlledtype = GOT_TANK\n";
    write("Controllers/Field.txt", controller);
    write("Controllers/Escape.txt", controller + "defaultjob = GTJ_ESCAPE\n");
    const std::string character = "class_name = CBotCharacter\nanimator = LuaScripts/WorldObjects/Bots/Foot.txt\n"
                                  "[attach 0]\n[end]\ncontroller = LuaScripts/WorldObjects/Controllers/";
    write("Field.txt", character + "Field.txt\n");
    write("Escaper.txt", character + "Escape.txt\n");
  }

  // Wall files of the same name in the next test's folder are other walls.
  void TearDown() override
  {
    BotWorldTest::TearDown();
    Collision::CAnimationLibrary::instance().clear();
  }

  void start()
  {
    BotWorldTest::start();
    m_Factory->registerCreator("CBotCharacter", new CNetCreator<CBotCharacter>);
    m_Factory->registerCreator("CBotFieldController", new CSimCreator<CBotFieldController>);
    m_Factory->registerCreator("CWallBody", new CNetCreator<CWallBody>);
    m_Factory->registerCreator("CBFManager", new CNetCreator<CBFManager>);
    m_Factory->registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
  }

  // A field bot at (x, ground, z) facing heading, its controller active.
  CBotCharacter* fieldBot(double x = 100.0, double z = 100.0, float heading = 0.0f,
                          const std::string& file = "Field.txt")
  {
    if (!m_Factory)
      start();
    auto* made = dynamic_cast<CBotCharacter*>(bot(file, x, z));
    if (!made)
      return nullptr;
    made->setHeading(heading);
    made->activateController(CBot::CONTROLLER_AI);
    step(made);
    return made;
  }

  static CBotFieldController* controllerOf(const CBot* bot)
  {
    return dynamic_cast<CBotFieldController*>(bot->getCurrentController());
  }
  static CBFGlobalTask& globalOf(const CBot* bot) { return *controllerOf(bot)->getGlobalTask(); }

  // A wall of boxes (low and high corners, model frame) standing at (x, ground, z).
  CWallBody* wall(const std::vector<SBox>& boxes, double x, double z)
  {
    std::string text = "allobjects = " + std::to_string(boxes.size()) + "\n";
    for (std::size_t i = 0; i < boxes.size(); ++i)
      text += "[object " + std::to_string(i) + "]\nname = " + boxes[i].m_sName + "\n" +
              CollisionTest::boxLines(boxes[i].m_Low[0], boxes[i].m_Low[1], boxes[i].m_Low[2], boxes[i].m_High[0],
                                      boxes[i].m_High[1], boxes[i].m_High[2]) +
              "[end]\n";
    const std::string name = "Wall" + std::to_string(m_iWalls++);
    write(name + ".col", text);
    write(name + ".txt", "class_name = CWallBody\ncollisionbody = LuaScripts/WorldObjects/" + name + ".col\n");
    if (!m_Factory)
      start();
    auto* made = make<CWallBody>(name + ".txt");
    EXPECT_NE(made, nullptr);
    if (made)
    {
      made->setPosition(x, BotTest::GROUND, z);
      step(made);
    }
    return made;
  }

  // World steps of a bot with its controller first, as the frame runs its controllers.
  void run(CBot* bot, int count = 1)
  {
    for (int i = 0; i < count; ++i)
    {
      if (CController* controller = bot->getCurrentController())
        controller->update(WORLD_STEP_LENGTH);
      step(bot);
    }
  }

  // The state byte of a button as the bot reads it.
  static std::uint8_t button(const CBot* bot, std::int32_t id)
  {
    const CController* controller = bot->getCurrentController();
    return inputinterface::getButtonState(bot->getControl(controller ? controller->getActiveType() : 0, id));
  }
  static bool pressed(const CBot* bot, std::int32_t id) { return (button(bot, id) & 0x80) != 0; }

  static std::int32_t stateOf(const CBFTask* task)
  {
    return task && task->getCurrentState() ? task->getCurrentState()->getId() : -1;
  }
  static double flatDistance(const CBot* bot, double x, double z)
  {
    const Vec3d at = bot->getWorldPosition();
    return std::hypot(at.x - x, at.z - z);
  }

  static SBFWaypoint waypoint(double x, double z, const std::string& action = "", float heading = 4.0f)
  {
    SBFWaypoint point;
    point.m_X = x;
    point.m_Y = BotTest::GROUND;
    point.m_Z = z;
    point.m_sAction = action;
    point.m_fHeading = heading;
    return point;
  }

  int m_iWalls = 0;
};
} // namespace FieldBotTest
