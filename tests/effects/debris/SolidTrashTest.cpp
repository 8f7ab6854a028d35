// Solid debris made through the object factory in a world over flat ground at 10 m: the live-piece
// budget and the split it caps, removal after a body contact or on the terrain, the picture
// variants, and the clone packet the owner sends once and a replica takes only from its owner.
#include "effects/debris/SolidTrash.h"
#include "objects/Creator.h"
#include "objects/ObjectAttr.h"
#include "objects/StaticBody.h"
#include "simulation/GridDB.h"
#include "simulation/SimulationThread.h"
#include "tests/collision/Shapes.h"
#include "tests/objects/replication/ReplicationSupport.h"
#include "tests/support/LoadedWorld.h"
#include "tests/support/ObjectFolderTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <filesystem>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr float SOLID_TRASH_STEP = 0.02f;
constexpr int GROUND = 10;
constexpr const char* BOX = "collisionbody = collision/box.col\nmass = 50\n";

class SolidTrashTest : public TestSupport::CObjectFolderTest
{
protected:
  SolidTrashTest() : CObjectFolderTest("kalvex_solidtrash_") {}
  CSimulationThread& world() override { return m_World; }

  void SetUp() override
  {
    CObjectFolderTest::SetUp();
    std::filesystem::create_directories(m_Root / "collision");
    std::filesystem::copy_file(sourceData("collision/box.col"), m_Root / "collision/box.col");
    write("Trash/Piece.txt", std::string("class_name = CSolidTrash\n") + BOX);
    write("Trash/Short.txt", std::string("class_name = CSolidTrash\nDestroyDelay = 2\nCollide = true\n") + BOX);
    write("Trash/Kept.txt", std::string("class_name = CSolidTrash\nDestroyDelay = 0\n") + BOX);
    write("Trash/One.txt", std::string("class_name = CSolidTrash\nImagesCount = 1\nImageArg = 7\n") + BOX);
    write("Trash/Four.txt", std::string("class_name = CSolidTrash\nImagesCount = 4\n") + BOX);
    write("Trash/Flat.txt", std::string("class_name = CSolidTrash\nDestroyDelay = 0\nSpin = false\n") + BOX);
    // A floor of four 5-m tiles that meet at its middle, their tops 2 m over the ground.
    std::string tiles = "allobjects = 4\n";
    for (int i = 0; i < 4; ++i)
    {
      const float x = i & 1 ? 0.0f : -5.0f, z = i & 2 ? 0.0f : -5.0f;
      tiles += "[object " + std::to_string(i) + "]\nname = tile" + std::to_string(i) + "\n" +
               CollisionTest::boxLines(x, 0, z, x + 5, 2, z + 5) + "[end]\n";
    }
    write("slab.col", tiles);
    write("Slab.txt", "class_name = CStaticBody\ncollisionbody = LuaScripts/WorldObjects/slab.col\n");
    // Two weightless pieces that meet each other and differ in how hard their surfaces push back.
    write("Trash/Stiff.txt", std::string("class_name = CSolidTrash\nDestroyDelay = 0\nSpin = false\nCollide = true\n"
                                         "GravityK = 0\nEnableFreeze = false\nMaxDeep = 0.05\nFriction = 0.9\n") +
                               BOX);
    write("Trash/Soft.txt", std::string("class_name = CSolidTrash\nDestroyDelay = 0\nSpin = false\nCollide = true\n"
                                        "GravityK = 0\nEnableFreeze = false\nMaxDeep = 0.5\nFriction = 0\n") +
                              BOX);
    write("Trash/Clone.txt", std::string("class_name = CSolidTrash\nnetworkclone = true\nSpin = false\n") + BOX);
    write("Trash/Roof.txt", std::string("class_name = CSolidDebris\nPartArg = 1, 10\nPartArg = 1, 11\n"
                                        "PartArg = 1, 12\nPartArg = 2, 20\nPartArg = 2, 11\n") +
                              BOX);
    std::filesystem::copy_file(sourceData("LuaScripts/WorldObjects/Trash/SolidDebrisHouse.txt"),
                               m_Root / "LuaScripts/WorldObjects/Trash/SolidDebrisHouse.txt");
    ASSERT_TRUE(m_World.loadFlatMission(SNM_SINGLE, GROUND));
    m_Factory = m_World.getFactory();
    m_Factory->registerCreator("CSolidTrash", new CNetCreator<CSolidTrash>);
    m_Factory->registerCreator("CSolidDebris", new CNetCreator<CSolidDebris>);
    m_Factory->registerCreator("CStaticBody", new CNetCreator<CStaticBody>);
    m_iLiveAtStart = CSolidTrash::getLiveCount();
  }

  template <class T = CSolidTrash>
  T* make(const char* name, const SObjectAttr* attr = nullptr)
  {
    auto* made = dynamic_cast<T*>(
      m_World.createObject((std::string("LuaScripts/WorldObjects/") + name).c_str(), 0, attr));
    EXPECT_NE(made, nullptr) << name;
    return made;
  }

  static float argument(const CQuickVector<SAnimationVal>& list, std::int32_t id)
  {
    for (const SAnimationVal& value : list)
      if (value.m_iId == id)
        return value.getValue();
    return -1.0f;
  }

  // The frame's own refresh of the grid runs on the world's thread alone, which these tests do
  // not start; pieces that stay within their cell are filed once, as it would.
  void fileInGrid(CPhysicsBody* body) { m_World.getGridDB()->insertBody(body, body->getStateBlock()); }

  // Debris pieces among the world's root bodies.
  std::vector<CSolidDebris*> debris()
  {
    std::vector<CSolidDebris*> found;
    for (CPhysicsBody* body : m_World.getRootBodies())
      if (auto* piece = dynamic_cast<CSolidDebris*>(body))
        found.push_back(piece);
    return found;
  }

  // Frames until the piece has a removal scheduled; -1 when none within most.
  int framesUntilScheduled(CSolidTrash* piece, int most)
  {
    for (int frame = 1; frame <= most; ++frame)
    {
      m_World.simulateFrame(SOLID_TRASH_STEP);
      if (piece->getRemovalUpdate() != 0)
        return frame;
    }
    return -1;
  }

  // Frames until the object is gone; -1 when it is still there after most.
  int framesUntilGone(std::int32_t id, int most)
  {
    for (int frame = 1; frame <= most; ++frame)
    {
      m_World.simulateFrame(SOLID_TRASH_STEP);
      if (!m_World.getObject(id))
        return frame;
    }
    return -1;
  }

  ReplicationTest::CNetRecorder m_Net;
  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
  std::int32_t m_iLiveAtStart = 0;
};
} // namespace

TEST_F(SolidTrashTest, ThePieceIsSolidDebrisThatCountsAgainstTheBudget)
{
  CSolidTrash* piece = make("Trash/Piece.txt");
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->getObjectType(), GOT_TRASH);
  EXPECT_EQ(piece->getControlState(), 13);
  EXPECT_EQ(piece->getContactMask(), 32);
  EXPECT_EQ(piece->getImagesCount(), 3);
  EXPECT_FLOAT_EQ(piece->getDestroyDelay(), 8.0f);
  EXPECT_GE(piece->getAnimDuration(), 0.5f);
  EXPECT_LE(piece->getAnimDuration(), 1.0f);
  EXPECT_TRUE(piece->isNetworkActive());
  EXPECT_EQ(CSolidTrash::getLiveCount(), m_iLiveAtStart + 1);
  EXPECT_EQ(make("Trash/Short.txt")->getControlState(), -65) << "\"Collide\"";
  const std::int32_t id = piece->getId();
  piece->setStateFlag(1);
  m_World.simulateFrame(SOLID_TRASH_STEP);
  EXPECT_EQ(m_World.getObject(id), nullptr);
  EXPECT_EQ(CSolidTrash::getLiveCount(), m_iLiveAtStart + 1) << "removal gives the count back";
}

TEST_F(SolidTrashTest, TheBudgetStopsAtFiftyAndASplitStopsWithIt)
{
  while (CSolidTrash::getLiveCount() < CSolidTrash::LIVE_LIMIT - 2)
    ASSERT_NE(make("Trash/Piece.txt"), nullptr);
  EXPECT_TRUE(CSolidTrash::canSpawn());
  auto* roof = make<CSolidDebris>("Trash/Roof.txt");
  ASSERT_NE(roof, nullptr);
  // 11 belongs to part 1 first; part 2's second line of it is ignored.
  ASSERT_EQ(roof->getPartMap().at(1), (std::vector<std::int32_t>{10, 11, 12}));
  ASSERT_EQ(roof->getPartMap().at(2), (std::vector<std::int32_t>{20}));
  roof->setPosition(0.0, 50.0, 0.0);
  roof->setOrientation(0.0f, 1.0f, 0.0f, 0.0f);
  roof->spawnParts(1);
  // One new piece for 11, then the budget is spent before 12.
  EXPECT_EQ(CSolidTrash::getLiveCount(), CSolidTrash::LIVE_LIMIT);
  EXPECT_FALSE(CSolidTrash::canSpawn());
  ASSERT_EQ(debris().size(), 2u);
  CSolidDebris* split = debris()[0] == roof ? debris()[1] : debris()[0];
  EXPECT_FLOAT_EQ(argument(roof->getArguments(), 10), 0.0f);
  EXPECT_FLOAT_EQ(argument(roof->getArguments(), 11), 1.0f);
  EXPECT_FLOAT_EQ(argument(split->getArguments(), 10), 1.0f);
  EXPECT_FLOAT_EQ(argument(split->getArguments(), 11), 0.0f);
  EXPECT_FLOAT_EQ(argument(split->getArguments(), 12), 1.0f);
  EXPECT_NEAR(split->getCogPosition().y, 50.0, 1e-9);
  EXPECT_NEAR(split->getOrientation().m[0][0], std::cos(1.0f), 1e-5f) << "turned by the heading";
  // Once only; a part without arguments spawns nothing and keeps every argument at 1.
  roof->spawnParts(2);
  EXPECT_FLOAT_EQ(argument(roof->getArguments(), 20), 1.0f);
  EXPECT_EQ(debris().size(), 2u);
}

TEST_F(SolidTrashTest, APartWithoutArgumentsSpawnsNothing)
{
  auto* roof = make<CSolidDebris>("Trash/Roof.txt");
  ASSERT_NE(roof, nullptr);
  roof->spawnParts(9);
  EXPECT_TRUE(roof->arePartsSpawned());
  EXPECT_EQ(debris().size(), 1u);
  for (std::int32_t id : {10, 11, 12, 20})
    EXPECT_FLOAT_EQ(argument(roof->getArguments(), id), 1.0f) << id;
}

TEST_F(SolidTrashTest, RemovalComesTheDelayAfterABodyContactAndEightSecondsAfterTheTerrain)
{
  // A piece with a creator counts any contact: two colliding boxes in the air.
  CSolidTrash* first = make("Trash/Short.txt");
  ASSERT_NE(first, nullptr);
  SObjectAttr attr;
  attr.m_BelongsToID = first->getId();
  CSolidTrash* second = make("Trash/Short.txt", &attr);
  ASSERT_NE(second, nullptr);
  first->setPosition(0.0, 100.0, 0.0);
  second->setPosition(0.0, 100.5, 0.0);
  m_World.simulateFrame(SOLID_TRASH_STEP);
  fileInGrid(first);
  fileInGrid(second);
  ASSERT_GT(framesUntilScheduled(second, 10), 0);
  const std::int32_t scheduledAt = second->getRemovalUpdate() - 100;
  EXPECT_EQ(first->getRemovalUpdate(), 0) << "no creator and a partner that is not frozen";
  EXPECT_GE(second->getUpdateCount(), scheduledAt);
  // Removed at the update after the one scheduled.
  const int left = second->getRemovalUpdate() - second->getUpdateCount();
  EXPECT_EQ(framesUntilGone(second->getId(), 200), left + 1);

  // The terrain: 400 updates, whatever the delay.
  first->setPosition(0.0, GROUND + 0.5, 0.0);
  ASSERT_GT(framesUntilScheduled(first, 100), 0);
  EXPECT_EQ(first->getRemovalUpdate(), first->getUpdateCount() + 400);
}

TEST_F(SolidTrashTest, APieceLandingWhereFourTilesMeetStopsThereAndIsNotThrownBack)
{
  auto* slab = dynamic_cast<CStaticBody*>(m_World.createObject("LuaScripts/WorldObjects/Slab.txt", 0, nullptr));
  ASSERT_NE(slab, nullptr);
  slab->setPosition(0.0, 0.0, 0.0);
  CSolidTrash* piece = make("Trash/Flat.txt");
  ASSERT_NE(piece, nullptr);
  // Face down, 3 m over the point where the tiles meet: all four touch it in the same step.
  const double rest = GROUND + 2.5;
  piece->setPosition(0.0, rest + 3.0, 0.0);
  m_World.simulateFrame(SOLID_TRASH_STEP);
  fileInGrid(slab);
  fileInGrid(piece);
  float impact = 0.0f;
  double highest = -HUGE_VAL;
  for (int frame = 0; frame < 300; ++frame)
  {
    const float before = piece->getLinearVelocity().y;
    m_World.simulateFrame(SOLID_TRASH_STEP);
    if (impact == 0.0f && piece->getLinearVelocity().y > before)
      impact = before;
    if (impact != 0.0f)
      highest = std::max(highest, piece->getCogPosition().y);
  }
  ASSERT_LT(impact, -7.0f) << "it fell the 3 m onto the slab";
  // Each tile's contact alone would stop the whole fall; pushing in full, the four threw the
  // piece back up at 3 m/s out of a 7.6 m/s fall.
  EXPECT_LT(highest, rest + 0.2);
  EXPECT_NEAR(piece->getCogPosition().y, rest, 0.1);
  EXPECT_LT(Math::length(piece->getLinearVelocity()), 0.5f);
}

TEST_F(SolidTrashTest, TwoPiecesThatMeetPushEachOtherWithOneForceAndKeepTheirMomentum)
{
  CSolidTrash* stiff = make("Trash/Stiff.txt");
  CSolidTrash* soft = make("Trash/Soft.txt");
  ASSERT_NE(stiff, nullptr);
  ASSERT_NE(soft, nullptr);
  // High over the ground and weightless: the pair touches nothing but each other.
  const double height = GROUND + 100.0;
  stiff->setPosition(28.8, height, 30.0);
  soft->setPosition(30.0, height, 30.0);
  m_World.simulateFrame(SOLID_TRASH_STEP);
  fileInGrid(stiff);
  fileInGrid(soft);
  // Both kept faster than the crawl that resting pieces lose speed in, whatever the knock.
  stiff->setLinearVelocity(Vec3f{6.0f, 2.0f, 0.5f});
  soft->setLinearVelocity(Vec3f{-2.0f, 2.0f, 0.0f});
  const auto momentum = [&] {
    return stiff->getLinearVelocity() * stiff->getTotalMass() + soft->getLinearVelocity() * soft->getTotalMass();
  };
  const Vec3f before = momentum();
  for (int frame = 0; frame < 100; ++frame)
    m_World.simulateFrame(SOLID_TRASH_STEP);
  ASSERT_GT(soft->getLinearVelocity().x, 0.5f) << "the pieces met";
  // Each piece working out a force of its own (its own stiffness, its own friction), the pair
  // gained a tenth of its momentum upwards and lost two fifths of it sideways.
  const Vec3f after = momentum();
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(after[i], before[i], 1e-3f * stiff->getTotalMass()) << i;
}

TEST_F(SolidTrashTest, ADelayOfZeroKeepsThePieceForGood)
{
  CSolidTrash* piece = make("Trash/Kept.txt");
  ASSERT_NE(piece, nullptr);
  piece->setPosition(0.0, GROUND + 2.0, 0.0);
  EXPECT_EQ(framesUntilGone(piece->getId(), 600), -1);
  EXPECT_EQ(piece->getRemovalUpdate(), 0);
  EXPECT_LT(piece->getCogPosition().y, GROUND + 1.0) << "it did land";
}

TEST_F(SolidTrashTest, ThePictureVariantIsTheMiddleOfOneOfTheImages)
{
  CSolidTrash* one = make("Trash/One.txt");
  ASSERT_NE(one, nullptr);
  EXPECT_FLOAT_EQ(one->getImagePhase(), 0.5f);
  CQuickVector<SAnimationVal> list;
  one->getAnimationState(list);
  EXPECT_FLOAT_EQ(argument(list, 7), 0.5f);
  std::vector<float> seen;
  for (int i = 0; i < 40; ++i)
  {
    const float phase = make("Trash/Four.txt")->getImagePhase();
    EXPECT_TRUE(phase == 0.125f || phase == 0.375f || phase == 0.625f || phase == 0.875f) << phase;
    if (std::find(seen.begin(), seen.end(), phase) == seen.end())
      seen.push_back(phase);
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(SolidTrashTest, TheOwnerSendsOneClonePacketThatOnlyItsOwnerCanDeliver)
{
  CSolidTrash* piece = make("Trash/Clone.txt");
  ASSERT_NE(piece, nullptr);
  piece->setPosition(100.0, 300.0, -20.0);
  piece->setInitialVelocity(Vec3f{400.0f, -1.5f, 0.0f});
  CQuickVector<SAnimationVal> arguments;
  for (auto [id, value] : {std::pair{5, 0.25f}, std::pair{-2, 1.0f}})
  {
    SAnimationVal entry;
    entry.m_iId = id;
    entry.setValue(value);
    arguments.push_back(entry);
  }
  piece->setArguments(arguments);
  for (int frame = 0; frame < 3; ++frame)
    m_World.simulateFrame(SOLID_TRASH_STEP);
  const auto sent = m_Net.fromSlot(piece->getGid(), 0);
  ASSERT_EQ(sent.size(), 1u) << "once, on the first update";
  const std::vector<std::uint8_t>& bytes = sent[0].m_Bytes;
  ASSERT_EQ(bytes.size(), 39u + 2 * 4);
  EXPECT_EQ(sent[0].m_uTarget, 0xFFFF);
  std::int16_t vx;
  std::memcpy(&vx, bytes.data() + 24, 2);
  EXPECT_EQ(vx, 32767) << "400 m/s";
  EXPECT_EQ(bytes[38], 2);
  // The last argument first.
  std::int16_t firstId;
  std::uint16_t firstValue;
  std::memcpy(&firstId, bytes.data() + 39, 2);
  std::memcpy(&firstValue, bytes.data() + 41, 2);
  EXPECT_EQ(firstId, -2);
  EXPECT_EQ(firstValue, 65535);

  CSolidTrash* replica = make("Trash/Piece.txt");
  ASSERT_NE(replica, nullptr);
  replica->setNetworkReplica();
  auto deliver = [replica](std::vector<std::uint8_t> payload, int sender) {
    SNetPacketHeader header = SNetPacketHeader::make(replica->getGid(), replica->getObjType(), 0, NETMODE_MESSAGE);
    header.setSerial(std::uint16_t(sender));
    CNetPacket packet(header, payload.data(), payload.size());
    return replica->onClonePacket(&packet);
  };
  std::vector<std::uint8_t> shortOne(bytes.begin(), bytes.end() - 1);
  std::vector<std::uint8_t> longOne = bytes;
  longOne.push_back(0);
  std::vector<std::uint8_t> tooMany = bytes;
  tooMany[38] = 3;
  std::vector<std::uint8_t> notFinite = bytes;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::memcpy(notFinite.data() + 8, &nan, 8);
  struct SCase
  {
    const char* m_Name;
    const std::vector<std::uint8_t>& m_Bytes;
    int m_iSender;
  } refused[] = {{"short", shortOne, 0},     {"long", longOne, 0},   {"count past the bytes", tooMany, 0},
                 {"not finite", notFinite, 0}, {"another peer", bytes, 3}};
  for (const SCase& c : refused)
  {
    EXPECT_FALSE(deliver(c.m_Bytes, c.m_iSender)) << c.m_Name;
    EXPECT_TRUE(replica->isNetworkReplica()) << c.m_Name;
  }
  ASSERT_TRUE(deliver(bytes, 0));
  EXPECT_FALSE(replica->isNetworkReplica());
  EXPECT_TRUE(replica->isCloneReceived());
  EXPECT_FLOAT_EQ(replica->getLinearVelocity().x, 327.67f);
  EXPECT_FLOAT_EQ(replica->getLinearVelocity().y, -1.5f);
  EXPECT_NEAR(replica->getCogPosition().x, piece->getCogPosition().x, 400.0 * SOLID_TRASH_STEP * 3);
  ASSERT_EQ(replica->getArguments().size(), 2);
  EXPECT_EQ(replica->getArguments()[0].m_iId, -2);
  EXPECT_FLOAT_EQ(replica->getArguments()[0].getValue(), 1.0f);
  EXPECT_EQ(replica->getArguments()[1].m_iId, 5);
  EXPECT_NEAR(replica->getArguments()[1].getValue(), 0.25f, 1.0f / 65535.0f);
  EXPECT_FALSE(deliver(bytes, 0)) << "only a replica takes one";
  // It now falls under its own step.
  const double height = replica->getCogPosition().y;
  m_World.simulateFrame(SOLID_TRASH_STEP);
  m_World.simulateFrame(SOLID_TRASH_STEP);
  EXPECT_LT(replica->getCogPosition().y, height);
}

TEST_F(SolidTrashTest, TheShippedHouseDebrisSplitsIntoTheWallsAndTheRoof)
{
  auto* house = make<CSolidDebris>("Trash/SolidDebrisHouse.txt");
  ASSERT_NE(house, nullptr);
  EXPECT_EQ(house->getPartMap().at(0), (std::vector<std::int32_t>{200, 201, 202}));
  EXPECT_EQ(house->getPartMap().at(1), (std::vector<std::int32_t>{210, 211}));
  EXPECT_FLOAT_EQ(house->getTLimit(), 40.0f);
  EXPECT_FLOAT_EQ(house->getSpinLimit(), 18.849556f);
  house->spawnParts(1);
  EXPECT_EQ(debris().size(), 2u);
  EXPECT_FLOAT_EQ(argument(house->getArguments(), 210), 0.0f);
}
