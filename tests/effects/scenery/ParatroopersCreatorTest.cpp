// The paratroopers store: its keys, how many can still jump, the release that starts the jumps but
// never lets the store go, the jump rhythm, the figures it seats at its exit, the carrier's
// accelerations that hurt the load and the argument that shows the load.
#include "tests/crew/BotWorld.h"

#include "crew/EjectionPlace.h"
#include "crew/character/BotCharacter.h"
#include "effects/scenery/ParatroopersCreator.h"
#include "interfaces/common/CfgReader.h"
#include "objects/Controlled.h"
#include "objects/ParachuteHook.h"
#include "objects/TrueAltitude.h"

#include <bit>
#include <cstdlib>

using namespace BotTest;

namespace
{
// An aircraft whose speed and height above the ground the test sets.
class CTestCarrier : public CControlled, public ITrueAltitude
{
public:
  CTestCarrier(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CControlled(gid, typeId, world, GOT_PLANE)
  {
  }
  // The reported velocity is whatever the test last wrote to m_Velocity, so a step sees a change
  // of speed exactly when the test makes one.
  Vec3f getVelocity() const override { return m_Velocity; }
  float getTrueAltitude() const override { return m_fAltitude; }
  Vec3f m_Velocity{};
  float m_fAltitude = 0.0f;
};

class ParatroopersCreatorTest : public BotWorldTest
{
protected:
  void SetUp() override
  {
    BotWorldTest::SetUp();
    write("Carrier.txt", "class_name = CTestCarrier\n[attach 0]\n[end]\n");
    write("Exit.txt", "class_name = CEjectionPlace\n[attach 0]\n[end]\n");
    write("Trooper.txt", "class_name = CBotCharacter\nRNDWindFactor = 0\n[attach 0]\n[end]\n");
    write("NotAFigure.txt", "class_name = CEjectionPlace\n");
    // Troopers.txt and Misfit.txt share this text and differ only in the object named by
    // Paratrooper. The key is appended after [end], so it belongs to the store itself and not to
    // the attach block that holds the exit.
    const std::string store = "class_name = CParatroopersCreator\nobject_name = Paratroopers\n"
                              "EscapePos = 0, -1, 2\n[attach 0]\nobject = LuaScripts/WorldObjects/Exit.txt\n[end]\n";
    write("Troopers.txt", store + "Paratrooper = LuaScripts/WorldObjects/Trooper.txt\n");
    // This store has no exit and no Paratrooper key; it serves the key checks alone.
    write("Plain.txt", "class_name = CParatroopersCreator\nobject_name = Paratroopers\nQuantityArg = 0\n"
                       "ParatroopersTotal = 4\nJumpDelay = 0.5\n");
    write("Misfit.txt", store + "Paratrooper = LuaScripts/WorldObjects/NotAFigure.txt\n");
    // start() has to come before the registrations because it provides m_Factory, and the creators
    // must be in place before carried() makes objects by their class_name.
    start();
    m_Factory->registerCreator("CTestCarrier", new CNetCreator<CTestCarrier>);
    m_Factory->registerCreator("CEjectionPlace", new CNetCreator<CEjectionPlace>);
    m_Factory->registerCreator("CBotCharacter", new CNetCreator<CBotCharacter>);
    m_Factory->registerCreator("CParatroopersCreator", new CNetCreator<CParatroopersCreator>);
  }

  // A store on a carrier flying at the speed and height given.
  std::pair<CTestCarrier*, CParatroopersCreator*> carried(const char* file, float speed, float altitude)
  {
    auto* carrier = make<CTestCarrier>("Carrier.txt");
    auto* store = make<CParatroopersCreator>(file);
    EXPECT_TRUE(carrier && store) << file;
    // The position and the reported altitude are set from the same number, so the carrier's place
    // in the flat world agrees with what getTrueAltitude() says.
    carrier->setPosition(500, GROUND + altitude, 500);
    carrier->m_Velocity = {speed, 0, 0};
    carrier->m_fAltitude = altitude;
    // Slot 0 is the [attach 0] block of Carrier.txt. Once attached, the store is driven through
    // its carrier: the tests step the carrier and then read the store.
    EXPECT_TRUE(carrier->attachChild(store, 0));
    return {carrier, store};
  }

  // Finds one animation argument by its id. The result is -1 when the body does not list that id,
  // which lets a test tell a missing argument from one that is zero.
  static float argument(const CPhysicsBody& body, std::int32_t id)
  {
    CQuickVector<SAnimationVal> list;
    body.getAnimationState(list);
    for (const SAnimationVal& value : list)
      if (value.m_iId == id)
        return value.getValue();
    return -1.0f;
  }

  // The figures the store's exit holds.
  static std::vector<CBotCharacter*> seated(const CParatroopersCreator& store)
  {
    // Figures sit two levels down: the store's children are searched for exits, and each exit's
    // children for figures. A child of any other class is passed over at either level.
    std::vector<CBotCharacter*> found;
    for (const auto& [child, link] : store.getChildren())
      if (dynamic_cast<CEjectionPlace*>(child))
        for (const auto& [figure, seat] : child->getChildren())
          if (auto* character = dynamic_cast<CBotCharacter*>(figure))
            found.push_back(character);
    return found;
  }
};
} // namespace

TEST_F(ParatroopersCreatorTest, KeysAndTheCountThatHealthLeaves)
{
  auto [carrier, store] = carried("Troopers.txt", 0, 0);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->getObjectType(), GOT_TRASH);
  // Troopers.txt gives neither ParatroopersTotal nor JumpDelay, so 10 aboard and a delay of 100
  // steps are the defaults.
  EXPECT_EQ(store->getTotal(), 10);
  EXPECT_EQ(store->getJumpDelay(), 100);
  EXPECT_EQ(store->getOrdnanceCount(), 10);
  auto [other, plain] = carried("Plain.txt", 0, 0);
  EXPECT_EQ(plain->getTotal(), 4);
  // The key is in seconds and the getter in steps: 0.5 s / 0.02 s = 25.
  EXPECT_EQ(plain->getJumpDelay(), 25);
  step(other);
  EXPECT_EQ(argument(*plain, 100), -1.0f) << "QuantityArg 0 adds no argument";

  // Ten aboard at health 0.5: floor(0.5 × 10.5) = 5 can jump.
  store->applyDamage(0.5f);
  step(carrier);
  EXPECT_EQ(store->getRemaining(), 5);
  std::int32_t raw = 0;
  ASSERT_TRUE(store->getCommandRaw(CParatroopersCreator::REMAINING_COMMAND, raw));
  EXPECT_EQ(raw, 5);
  // The argument is the five remaining plus a half, over the total of ten plus one: 5.5 / 11 =
  // 0.5.
  EXPECT_FLOAT_EQ(argument(*store, 100), 5.5f / 11.0f);
  (void)other;
}

TEST_F(ParatroopersCreatorTest, AReleaseStartsTheJumpsOnlyFastAndHighEnoughAndTheStoreStays)
{
  // Each of the first two carriers fails one condition alone: 40 is too slow at a sufficient 150
  // m, and 90 m is too low at a sufficient speed of 60. The release returns false in all three
  // cases, so isJumping() is what tells a started jump from a refused one.
  auto [slow, slowStore] = carried("Troopers.txt", 40, 150);
  EXPECT_FALSE(slowStore->detachFromCarrier());
  EXPECT_FALSE(slowStore->isJumping());
  auto [low, lowStore] = carried("Troopers.txt", 60, 90);
  EXPECT_FALSE(lowStore->detachFromCarrier());
  EXPECT_FALSE(lowStore->isJumping());
  auto [carrier, store] = carried("Troopers.txt", 60, 150);
  EXPECT_FALSE(store->detachFromCarrier());
  EXPECT_TRUE(store->isJumping());
  EXPECT_EQ(store->getParentBody(), carrier);
  (void)slow;
  (void)low;
}

TEST_F(ParatroopersCreatorTest, OneFigureEvery101StepsSeatedAtTheExit)
{
  auto [carrier, store] = carried("Troopers.txt", 60, 150);
  store->detachFromCarrier();
  // The delay of 100 steps must be exceeded, not just reached, so nobody has left yet. The count
  // then starts afresh, which puts the second jump at step 202.
  step(carrier, 100);
  EXPECT_EQ(store->getJumped(), 0);
  step(carrier);
  EXPECT_EQ(store->getJumped(), 1) << "the 101st step";
  EXPECT_EQ(store->getRemaining(), 9);
  EXPECT_TRUE(store->isUnloading());
  const std::vector<CBotCharacter*> figures = seated(*store);
  ASSERT_EQ(figures.size(), 1u);
  // Both ids name the aircraft, not the store the figure came from.
  EXPECT_EQ(figures[0]->getAttr().m_BelongsToID, carrier->getId());
  EXPECT_EQ(figures[0]->getOriginatorId(), carrier->getId()) << "it does not collide with its aircraft";
  step(carrier, 100);
  EXPECT_EQ(store->getJumped(), 1);
  step(carrier);
  EXPECT_EQ(store->getJumped(), 2);

  // A figure of a class that cannot be seated is removed; the jump still counts.
  auto [other, misfit] = carried("Misfit.txt", 60, 150);
  misfit->detachFromCarrier();
  step(other, 101);
  EXPECT_EQ(misfit->getJumped(), 1);
  EXPECT_TRUE(seated(*misfit).empty());
}

TEST_F(ParatroopersCreatorTest, HardAccelerationsOfTheCarrierHurtTheLoadAfterTheFirst100Steps)
{
  auto [carrier, store] = carried("Troopers.txt", 0, 0);
  // 607.5 m/s² for one step in the first 100: ignored.
  carrier->m_Velocity = {607.5f * 0.02f, 0, 0};
  step(carrier);
  EXPECT_EQ(store->getHealth(), 1.0f);
  // Dropping back to zero is as hard a jolt as the one before, but it falls on the second step and
  // is ignored too. The 120 steps then take the store past its first 100 at a steady speed.
  carrier->m_Velocity = {};
  step(carrier, 120);
  carrier->m_Velocity = {607.5f * 0.02f, 0, 0};
  step(carrier);
  // The same 12.15 m/s gained in one 0.02 s step now counts, and 607.5 m/s² takes half of the full
  // health.
  EXPECT_NEAR(store->getHealth(), 0.5f, 1e-3f);
  // The new speed is added to the old one because the acceleration comes from the difference
  // between steps: 16.6 m/s more in 0.02 s is 830 m/s², enough to use up the remaining half.
  carrier->m_Velocity = {607.5f * 0.02f + 830.0f * 0.02f, 0, 0};
  step(carrier);
  EXPECT_EQ(store->getHealth(), 0.0f);
  EXPECT_EQ(store->getRemaining(), 0);
}

// Follows the shipped files by the paths they name: from the store to the object in its attach
// block, and from the default paratrooper to its class and parachute keys. A renamed file or a
// changed class along the way fails here.
TEST(ShippedParatroopersTest, TheStoreSeatsItsFiguresThroughItsExit)
{
  const std::string data = std::string(std::getenv("KALVEX_SOURCE_DIR")) + "/data/";
  CFGREADER store;
  ASSERT_TRUE(store.Load((data + "LuaScripts/WorldObjects/Ballistics/Paratroopers/Paratroopers.txt").c_str()));
  EXPECT_STREQ(store.GetVarString("class_name"), "CParatroopersCreator");
  EXPECT_STREQ(store.GetVarString("Paratrooper"), CParatroopersCreator::DEFAULT_PARATROOPER);
  const CFGREADER* exit = nullptr;
  // Picks the block numbered 0 among the attach blocks, the same slot the exit takes in the test
  // stores. The loop does not stop at a match, so the last one would win.
  for (int i = 0; i < store.GetAllBlocks(); ++i)
    if (store.GetBlockID(i, "attach") == 0)
      exit = store.GetBlock(i);
  ASSERT_NE(exit, nullptr);
  CFGREADER place;
  ASSERT_TRUE(place.Load((data + exit->GetVarString("object")).c_str()));
  EXPECT_STREQ(place.GetVarString("class_name"), "CEjectionPlace");
  CFGREADER figure;
  ASSERT_TRUE(figure.Load((data + CParatroopersCreator::DEFAULT_PARATROOPER).c_str()));
  EXPECT_STREQ(figure.GetVarString("class_name"), "CBotCharacter");
  CParachuteHook hook;
  hook.readConfig(&figure);
  EXPECT_TRUE(hook.isParachuteConfigured());
}
