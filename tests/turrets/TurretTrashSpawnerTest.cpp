// A turret's debris rules through its script method "SpawnTrash": which rule a key picks, where
// the object appears and how fast it leaves, the turret's skin, the solid-debris budget, an
// unknown convex and a mission's end.
#include "effects/debris/SolidTrash.h"
#include "effects/debris/Trash.h"
#include "tests/objects/controllers/ControllerWorld.h"
#include "turrets/Turret.h"

#include <cmath>
#include <vector>

namespace
{
using namespace SimulationSystem;
using namespace ControllerTest;

// A turret that tries its first rule as it goes, as a body removed at a mission's end would.
class CClosingTurret : public CTurret
{
public:
  using CTurret::CTurret;
  // The spawn is tried before CTurret::deinit, while the turret's rules are still in place, and
  // the result goes into a static list because the turret can't be asked once the world has
  // removed it.
  bool deinit() override
  {
    if (!getRules().empty())
      sm_Made.push_back(spawn(getRules()[0]));
    return CTurret::deinit();
  }
  // Gets one entry per closing turret that has rules, null when the spawn was refused. Being
  // static it outlives a test, so the test using it clears it first.
  static std::vector<CPhysicsBody*> sm_Made;
};
std::vector<CPhysicsBody*> CClosingTurret::sm_Made;

// Tests address these rules by index in file order: 0 and 1 share key 3, 2 is written 0x10 but
// read as key 0 because decimal reading stops at the x, 3 has key 5 and names a convex that
// doesn't exist, and 4 has no object. Inserting a rule in between shifts those indices.
constexpr const char* RULES = "[trashspawner]\n"
                              "[spawn 3]\nsolidtrash = LuaScripts/WorldObjects/Lid.txt\nposition = 1, 2, 3\n"
                              "SpawnDir = 0, 0, 20\n[end]\n"
                              "[spawn 3]\nsolidtrash = LuaScripts/WorldObjects/Flake.txt\n[end]\n"
                              "[spawn 0x10]\nsolidtrash = LuaScripts/WorldObjects/Flake.txt\n[end]\n"
                              "[spawn 5]\nsolidtrash = LuaScripts/WorldObjects/Lid.txt\nrotation = 0, 90, 0\n"
                              "convex = nosuch\nposition = 0, 1, 0\nParentSkin = false\n[end]\n"
                              "[spawn 6]\n[end]\n"
                              "[end]\n";

class TurretTrashSpawnerTest : public ControllerWorldTest
{
protected:
  void SetUp() override
  {
    ControllerWorldTest::SetUp();
    write("Lid.txt", "class_name = CSolidTrash\nmass = 5\nSpin = false\n");
    write("Flake.txt", "class_name = CTrash\n");
    write("Spawner.txt", std::string("class_name = CTurret\n") + RULES);
    write("Closing.txt", std::string("class_name = CClosingTurret\n") + RULES);
  }
  void registerClasses(CGameObjectFactory& factory) override
  {
    factory.registerCreator("CTurret", new CNetCreator<CTurret>);
    factory.registerCreator("CClosingTurret", new CNetCreator<CClosingTurret>);
    factory.registerCreator("CSolidTrash", new CNetCreator<CSolidTrash>);
    factory.registerCreator("CTrash", new CNetCreator<CTrash>);
  }

  // Looks through root bodies only, so an object attached to another isn't counted. The cast also
  // accepts classes derived from T.
  template <class T>
  std::vector<T*> all()
  {
    std::vector<T*> found;
    for (CPhysicsBody* body : m_World.getRootBodies())
      if (auto* made = dynamic_cast<T*>(body))
        found.push_back(made);
    return found;
  }

  // The place is part of the expected values: a rule's position is added to (100, 10, 50), so
  // position 1, 2, 3 gives 101, 12, 53.
  CTurret* spawner()
  {
    CTurret* turret = make<CTurret>("Spawner.txt");
    EXPECT_NE(turret, nullptr);
    turret->setPosition(100.0, 10.0, 50.0);
    return turret;
  }
};
} // namespace

TEST_F(TurretTrashSpawnerTest, AKeyPicksItsFirstRuleAndAnUnknownKeySpawnsNothing)
{
  CTurret* turret = spawner();
  ASSERT_NE(turret, nullptr);
  ASSERT_EQ(turret->getRules().size(), 5u);
  EXPECT_EQ(turret->getRules()[2].m_iKey, 0) << "the key is a decimal number";
  EXPECT_TRUE(turret->scriptSpawnTrash(3));
  EXPECT_EQ(all<CSolidTrash>().size(), 1u);
  EXPECT_TRUE(all<CTrash>().empty()) << "the second rule of key 3";
  EXPECT_FALSE(turret->scriptSpawnTrash(4));
  EXPECT_TRUE(turret->scriptSpawnTrash(6)) << "a rule without an object is still found";
  EXPECT_EQ(all<CSolidTrash>().size(), 1u);
  EXPECT_TRUE(all<CTrash>().empty());
}

TEST_F(TurretTrashSpawnerTest, TheObjectLeavesFromItsFrameAtItsSpeedWithTheTurretsSkin)
{
  CTurret* turret = spawner();
  ASSERT_NE(turret, nullptr);
  turret->setSkin("camo");
  auto* lid = dynamic_cast<CSolidTrash*>(turret->spawn(turret->getRules()[0]));
  ASSERT_NE(lid, nullptr);
  EXPECT_NEAR(lid->getCogPosition().x, 101.0, 1e-6);
  EXPECT_NEAR(lid->getCogPosition().y, 12.0, 1e-6);
  EXPECT_NEAR(lid->getCogPosition().z, 53.0, 1e-6);
  const Vec3f v = lid->getLinearVelocity();
  // The speed is the length of SpawnDir, 20. Scatter changes the direction only, so the length
  // holds while the z share may fall to 1 / sqrt(1.5), about 0.816.
  EXPECT_NEAR(Math::length(v), 20.0f, 1e-3f);
  // Each axis of the unit direction is moved by at most 0.5 before it is normalised again.
  EXPECT_GT(v.z / 20.0f, 1.0f / std::sqrt(1.0f + 2.0f * 0.25f) - 1e-4f);
  EXPECT_EQ(lid->getSkin(), "camo");

  // No direction: the standing turret's point velocity alone; an unknown convex leaves the frame
  // on the turret itself.
  auto* turned = dynamic_cast<CSolidTrash*>(turret->spawn(turret->getRules()[3]));
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turret->getRules()[3].m_iConvex, -1);
  EXPECT_EQ(turned->getLinearVelocity(), Vec3f{});
  // 10 from the turret plus 1 from the rule's position.
  EXPECT_NEAR(turned->getCogPosition().y, 11.0, 1e-6);
  EXPECT_NEAR(turned->getOrientation().m[0][2], 1.0f, 1e-6f) << "turned 90 degrees about the vertical";
  // ParentSkin = false keeps the skin empty although the turret wears camo.
  EXPECT_EQ(turned->getSkin(), "");
}

TEST_F(TurretTrashSpawnerTest, SolidDebrisKeepsToTheBudgetAndOtherObjectsDoNot)
{
  CTurret* turret = spawner();
  ASSERT_NE(turret, nullptr);
  // Fills the budget through the turret itself; a refusal while canSpawn still says yes ends the
  // test here.
  while (CSolidTrash::canSpawn())
    ASSERT_NE(turret->spawn(turret->getRules()[0]), nullptr);
  const std::size_t pieces = all<CSolidTrash>().size();
  EXPECT_EQ(turret->spawn(turret->getRules()[0]), nullptr);
  EXPECT_TRUE(turret->scriptSpawnTrash(3)) << "the rule is found; it makes nothing";
  EXPECT_EQ(all<CSolidTrash>().size(), pieces);
  EXPECT_EQ(CSolidTrash::getLiveCount(), CSolidTrash::LIVE_LIMIT);
  // Rule 1 makes a CTrash, which the budget for solid pieces doesn't cover, so it still appears
  // when that budget is used up.
  EXPECT_NE(turret->spawn(turret->getRules()[1]), nullptr);
}

TEST_F(TurretTrashSpawnerTest, NothingIsSpawnedWhileTheMissionCloses)
{
  CClosingTurret::sm_Made.clear();
  ASSERT_NE(make<CTurret>("Closing.txt"), nullptr);
  m_World.removeAllObjects();
  // Exactly one entry shows that deinit ran and tried a rule; without it the checks below would
  // prove nothing.
  ASSERT_EQ(CClosingTurret::sm_Made.size(), 1u);
  EXPECT_EQ(CClosingTurret::sm_Made[0], nullptr);
  EXPECT_TRUE(all<CSolidTrash>().empty());
}
