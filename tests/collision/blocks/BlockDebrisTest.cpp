// A static block that loses a part sheds solid debris through the world: the block's debris keyed
// by the part, or the rule of the group that names the part with its key and extra yaw; at the
// part's own shape when it is destructible, else at the block; only within the live budget.
#include "BlockWorld.h"

#include "effects/debris/SolidTrash.h"
#include "objects/ObjectAttr.h"

#include <cmath>
#include <vector>

namespace BlocksTest
{
namespace
{
constexpr const char* HALL = "LuaScripts/WorldObjects/Blocks/hall.txt";
constexpr const char* PIECE = "LuaScripts/WorldObjects/Trash/Piece.txt";
constexpr double HEADING = 0.5;
constexpr double PI = 3.14159265358979;

float argument(const CQuickVector<SAnimationVal>& list, std::int32_t id)
{
  for (const SAnimationVal& value : list)
    if (value.m_iId == id)
      return value.getValue();
  return -1.0f;
}

class BlockDebrisTest : public BlockWorldTest
{
protected:
  void writeConfigs() override
  {
    BlockWorldTest::writeConfigs();
    std::filesystem::create_directories(m_Root / "LuaScripts/WorldObjects/Trash");
    // The walls (parts 0 and 1) shed the block's debris; the roof (part 2, not destructible) its
    // group's, keyed 7 and turned a quarter more.
    writeConfig(HALL, "class_name = CStaticBlock\ncollisionbody = collision/warehouse.col\n"
                      "soliddebris = \"LuaScripts/WorldObjects/Trash/Walls.txt\"\n"
                      "[SolidDebrisSingle]\n  soliddebris = \"LuaScripts/WorldObjects/Trash/Roof.txt\"\n"
                      "  blockref = 2, 7\n  addrot = 90\n[end]\n");
    const std::string body = "collisionbody = collision/shed.col\nmass = 100\nSpin = false\n";
    writeConfig("LuaScripts/WorldObjects/Trash/Walls.txt",
                "class_name = CSolidDebris\n" + body + "PartArg = 1, 10\nPartArg = 1, 11\nPartArg = 1, 12\n"
                                                       "PartArg = 0, 20\n");
    writeConfig("LuaScripts/WorldObjects/Trash/Roof.txt",
                "class_name = CSolidDebris\n" + body + "PartArg = 2, 30\nPartArg = 7, 40\nPartArg = 7, 41\n");
    writeConfig(PIECE, "class_name = CSolidTrash\n" + body + "DestroyDelay = 0\n");
  }

  void SetUp() override
  {
    BlockWorldTest::SetUp();
    m_Factory->registerCreator("CSolidTrash", new CNetCreator<CSolidTrash>);
    m_Factory->registerCreator("CSolidDebris", new CNetCreator<CSolidDebris>);
    // The world's numbering steps past the fixture mission's fixed id, which no made object may
    // take (a freed id waits far longer than a test runs).
    const SObjectAttr attr;
    while (m_Factory->getNextSequence() <= (MISSION_GID >> 10))
      m_World.removeObject(m_World.createObject(PIECE, 0, &attr));
  }

  void TearDown() override
  {
    for (CSolidTrash* piece : pieces())
      m_World.removeObject(piece);
    BlockWorldTest::TearDown();
  }

  // The hall bound to the warehouse's mission object, turned by HEADING at (100, 20, 100).
  CStaticBlock* makeHall()
  {
    CStaticBlock* block = makeBlock(HALL, WAREHOUSE_ID);
    block->setOrientation(0.0f, float(HEADING), 0.0f, 0.0f);
    block->setPosition(100.0, 20.0, 100.0);
    step(block);
    return block;
  }

  std::vector<CSolidTrash*> pieces() const
  {
    std::vector<CSolidTrash*> found;
    for (CGameObject* object : m_Factory->getObjectList())
      if (auto* piece = dynamic_cast<CSolidTrash*>(object); piece && !piece->getStateFlag())
        found.push_back(piece);
    return found;
  }

  // Destroys a part as the damage rules do: accumulated, then applied two steps on.
  void destroy(CStaticBlock* block, std::int32_t part)
  {
    block->damagePart(part, 1.0f, 11, true, nullptr);
    step(block, 3);
    ASSERT_EQ(block->getPartLevel(part), 1.0f);
  }

  // The piece's forward axis against one turned by heading about the vertical.
  static void expectHeading(const CSolidTrash* piece, double heading)
  {
    const CPhysicsBody::Mat4d m = piece->getTransform();
    CPhysicsBody::Mat4d turned = CPhysicsBody::Mat4d::identity();
    turned.makeRotationY(heading);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(m.m[0][c], turned.m[0][c], 1e-5) << c;
  }
};
} // namespace

TEST_F(BlockDebrisTest, ADestructiblePartShedsTheBlocksDebrisAtItsShapeSplitByItsId)
{
  CStaticBlock* block = makeHall();
  // The wall's box centre (12, 2, 2), turned with the block and carried to where it stands.
  const double c = std::cos(HEADING), s = std::sin(HEADING);
  const Vec3d wall{100.0 + 12.0 * c - 2.0 * s, block->getPlacement().m_Matrix[13] + 2.0, 100.0 + 12.0 * s + 2.0 * c};
  destroy(block, 1);
  const std::vector<CSolidTrash*> made = pieces();
  ASSERT_EQ(made.size(), 3u) << "the piece and one per further argument of part 1";
  for (CSolidTrash* piece : made)
  {
    EXPECT_STREQ(piece->getConfigFileName(), "LuaScripts/WorldObjects/Trash/Walls.txt");
    EXPECT_NEAR(piece->getCogPosition().x, wall.x, 1e-6);
    EXPECT_NEAR(piece->getCogPosition().y, wall.y, 1e-6);
    EXPECT_NEAR(piece->getCogPosition().z, wall.z, 1e-6);
    expectHeading(piece, HEADING);
  }
  // The first hides the part's first argument, each new one its own.
  const std::int32_t hidden[3] = {10, 11, 12};
  for (std::size_t i = 0; i < made.size(); ++i)
    for (std::int32_t id : {10, 11, 12, 20})
      EXPECT_EQ(argument(made[i]->getArguments(), id), id == hidden[i] ? 0.0f : 1.0f) << i << " " << id;
}

TEST_F(BlockDebrisTest, APartOfAGroupShedsItsDebrisKeyedByTheGroupAtTheBlockTurnedFurther)
{
  CStaticBlock* block = makeHall();
  destroy(block, 2);
  const std::vector<CSolidTrash*> made = pieces();
  ASSERT_EQ(made.size(), 2u) << "key 7, not the part id 2";
  for (CSolidTrash* piece : made)
  {
    EXPECT_STREQ(piece->getConfigFileName(), "LuaScripts/WorldObjects/Trash/Roof.txt");
    // The roof is no destructible part: the debris starts where the block stands.
    EXPECT_NEAR(piece->getCogPosition().x, 100.0, 1e-6);
    EXPECT_NEAR(piece->getCogPosition().z, 100.0, 1e-6);
    expectHeading(piece, HEADING + PI / 2.0);
  }
  EXPECT_EQ(argument(made[0]->getArguments(), 40), 0.0f);
  EXPECT_EQ(argument(made[0]->getArguments(), 30), 1.0f);
  EXPECT_EQ(argument(made[1]->getArguments(), 41), 0.0f);
}

TEST_F(BlockDebrisTest, TheLiveBudgetDecidesTheFirstPieceAndStopsTheSplit)
{
  CStaticBlock* block = makeHall();
  const SObjectAttr attr;
  while (CSolidTrash::getLiveCount() < CSolidTrash::LIVE_LIMIT)
    ASSERT_NE(m_World.createObject(PIECE, 0, &attr), nullptr);
  const std::size_t full = pieces().size();
  destroy(block, 0);
  EXPECT_EQ(pieces().size(), full) << "no debris at 50 live pieces";
  EXPECT_FALSE(block->getMainShape()->getInstance(0)->isCollidable()) << "the part is gone all the same";

  // Two below the limit: the piece and one of its two splits.
  for (int i = 0; i < 2; ++i)
    m_World.removeObject(pieces().front());
  destroy(block, 1);
  EXPECT_EQ(CSolidTrash::getLiveCount(), CSolidTrash::LIVE_LIMIT);
  std::size_t walls = 0;
  for (CSolidTrash* piece : pieces())
    walls += std::string(piece->getConfigFileName()) == "LuaScripts/WorldObjects/Trash/Walls.txt" ? 1 : 0;
  EXPECT_EQ(walls, 2u);
}

TEST_F(BlockDebrisTest, ABlockWithoutDebrisShedsNothing)
{
  CStaticBlock* plain = makeBlock(PLAIN, PLAIN_ID);
  step(plain);
  plain->damagePart(1, 1.0f, 11, true, nullptr);
  step(plain, 52);
  ASSERT_EQ(plain->getPartLevel(1), 1.0f);
  EXPECT_TRUE(pieces().empty());
}
} // namespace BlocksTest
