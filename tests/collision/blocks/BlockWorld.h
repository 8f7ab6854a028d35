#pragma once
// A world whose mission library holds damageable statics (a four-part warehouse with a
// dependency, a plain four-part block, a three-span bridge and a one-part shed) and static blocks
// bound to them; what the mission log and channel 27 receive is kept for the tests.
#include "collision/AnimatedObject.h"
#include "collision/AnimationLibrary.h"
#include "collision/ConvexInstance.h"
#include "collision/blocks/StaticBlock.h"
#include "interfaces/mission/MissionObject.h"
#include "tests/collision/blocks/StaticWorld.h"

#include <sstream>

namespace BlocksTest
{
using namespace DamageTest;

constexpr const char* WAREHOUSE = "LuaScripts/WorldObjects/Blocks/warehouse.txt";
constexpr const char* PLAIN = "LuaScripts/WorldObjects/Blocks/plain.txt";
constexpr const char* DEBRIS = "LuaScripts/WorldObjects/Blocks/debris.txt";
constexpr const char* BRIDGE = "LuaScripts/WorldObjects/Blocks/span.txt";
constexpr const char* SHED = "LuaScripts/WorldObjects/Blocks/shed.txt";
constexpr std::int32_t WAREHOUSE_ID = 1201;
constexpr std::int32_t PLAIN_ID = 1202;
constexpr std::int32_t BRIDGE_ID = 30;
constexpr std::int32_t SHED_ID = 40;

// One box part of a collision file, 4 m on each side, at x0 along X.
inline std::string boxPart(int index, const char* name, int x0)
{
  std::ostringstream out;
  out << "[object " << index << "]\nname = " << name << "\n";
  for (int v = 0; v < 8; ++v)
    out << "vertex = " << v << " " << (x0 + (v & 1) * 4) << " " << ((v >> 1) & 1) * 4 << " " << ((v >> 2) & 1) * 4
        << "\n";
  const int faces[12][3] = {{0, 6, 2}, {0, 4, 6}, {1, 7, 5}, {1, 3, 7}, {0, 5, 4}, {0, 1, 5},
                            {2, 7, 3}, {2, 6, 7}, {0, 3, 1}, {0, 2, 3}, {4, 7, 6}, {4, 5, 7}};
  for (int f = 0; f < 12; ++f)
    out << "face = " << f << " " << faces[f][0] << " " << faces[f][1] << " " << faces[f][2] << "\n";
  return out.str() + "[end]\n";
}

class BlockWorldTest : public StaticWorldTest
{
protected:
  BlockWorldTest() : StaticWorldTest("blocks.mission") {}

  void writeConfigs() override
  {
    std::filesystem::create_directories(m_Root / "LuaScripts/WorldObjects/Blocks");
    std::filesystem::create_directories(m_Root / "collision");
    writeConfig("collision/warehouse.col", "allobjects = 5\n" + boxPart(0, "~wall_0", 0) + boxPart(1, "~wall_1", 10) +
                                             boxPart(2, "x#roof_2", 20) + boxPart(3, "~tower_3", 30) +
                                             boxPart(4, "a_b", 40));
    writeConfig("collision/bridge.col",
                "allobjects = 3\n" + boxPart(0, "~span_0", 0) + boxPart(1, "~span_1", 10) + boxPart(2, "~span_2", 20));
    writeConfig("collision/shed.col", "allobjects = 1\n" + boxPart(0, "~shed_0", 0));
    const std::string shape = "class_name = CStaticBlock\ncollisionbody = collision/warehouse.col\n"
                              "CollisionStrength = 0.5, 200000\n";
    writeConfig(WAREHOUSE, shape + "object_name = Warehouse\n"
                                   "[DestroyDependance 3]\n  DestroyedBuildings = 2\n  DependOn = 0\n  DependOn = 1\n[end]\n");
    writeConfig(PLAIN, shape);
    writeConfig(DEBRIS, shape + "soliddebris = \"LuaScripts/WorldObjects/Debris.txt\"\n");
    writeConfig(BRIDGE, "class_name = CStaticBlock\ncollisionbody = collision/bridge.col\ncrashdelay = 0.119\n"
                        "shield = 4\n");
    writeConfig(SHED, "class_name = CStaticBlock\ncollisionbody = collision/shed.col\n");
    writeConfig("blocks.mission", "[Options]\n  Name = \"Blocks\"\n  Type = 0\n  Date = 1942 8 15\n"
                                  "  Time = 12 0 0\n  Season = su\n  Country = 101 1\n[end]\n"
                                  "[Landscape]\n  Size = 10000 10000\n  PixelSize = 10\n  BaseHeight = 20\n[end]\n" +
                                    object(WAREHOUSE_ID, 1, "Warehouse", WAREHOUSE, 4) +
                                    object(PLAIN_ID, 1, "Plain", PLAIN, 4) + object(BRIDGE_ID, 5, "Bridge", BRIDGE, 3) +
                                    object(SHED_ID, 1, "Shed", SHED, 1));
    // What a destroyed part leaves.
    writeConfig("LuaScripts/WorldObjects/Smoke.txt", "class_name = CStaticBody\n");
    writeConfig("LuaScripts/WorldObjects/Blocks/smoky.txt",
                "class_name = CStaticBlock\ncollisionbody = collision/warehouse.col\nsoliddebris = \"Debris.txt\"\n"
                "staticemitter = 1, \"LuaScripts/WorldObjects/Missing.txt\"\n"
                "staticemitter = 3.5, \"LuaScripts/WorldObjects/Smoke.txt\"\n");
  }

  void TearDown() override
  {
    releaseBlocks();
    Collision::CAnimationLibrary::instance().clear();
    StaticWorldTest::TearDown();
  }

  static std::string object(std::int32_t id, int kind, const char* name, const char* script, int parts)
  {
    return "[Object " + std::to_string(id) + "]\n  Kind = " + std::to_string(kind) + "\n  Name = \"" + name +
           "\"\n  Script = \"" + script + "\"\n  Position = 100 20 100\n  Country = 101\n  Durability = 1000\n" +
           "  Parts = " + std::to_string(parts) + "\n[end]\n";
  }

  // A block of a configuration, initialised and, unless missionObject is 0, linked.
  CStaticBlock* makeBlock(const char* config, std::int32_t missionObject, bool replica = false)
  {
    CStaticBlock* block = makeStatic<CStaticBlock>(config, replica);
    if (missionObject != 0)
      block->linkDamageableStatic(missionObject);
    return block;
  }

  MissionManagerSpace::MDamageableStatic* damageable(std::int32_t id)
  {
    return dynamic_cast<MissionManagerSpace::MDamageableStatic*>(m_Manager.getObjectByID(id));
  }

  // Whether part index of the block's main shape takes part in collisions.
  static bool present(const CStaticBlock* block, int index)
  {
    return block->getMainShape()->getInstance(index)->isCollidable();
  }

  // Hit (2) or kill (3) events that name a part of a mission object; the damage component's own
  // records of the whole body name none.
  std::size_t partEvents(std::int32_t type) const
  {
    std::size_t count = 0;
    for (const SMissionEvent& event : eventsOf(type))
    {
      std::int32_t object = 0;
      std::memcpy(&object, reinterpret_cast<const std::uint8_t*>(&event) + (type == MLE_KILL ? 296 : 40), 4);
      count += object > 0 ? 1 : 0;
    }
    return count;
  }
};
} // namespace BlocksTest
