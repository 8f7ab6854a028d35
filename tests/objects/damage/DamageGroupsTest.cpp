// Damage groups: shield before life, destruction with its explosion and notices, repair with
// minutes left, group names without case, weighted health with critical groups.
#include "DamageWorld.h"

#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "objects/BatchObject.h"
#include "effects/batch/BatchExplosion.h"
#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/ConvexInstance.h"
#include "interfaces/flightmodel/Bullet.h"
#include "objects/DamageGroups.h"

namespace DamageTest
{
namespace
{
// Message ids of the display notices, as the tests below meet them: 697 heavy damage, 698
// destruction, 699 repair with the minutes left, 700 repair finished.
constexpr std::int32_t OUT_CONTROL_VALUE_IDS[] = {697, 698, 699, 700};

// A physics body that is its own damage component: getDamage() returns the object itself, so code
// that holds only the body still reaches the groups.
class CGroupsBody : public CPhysicsBody, public CDamageGroups
{
public:
  CGroupsBody(std::int32_t gid, IObjectWorld* world) : CPhysicsBody(gid, 0, world, GOT_VEHICLE_TURRET) {}
  CDamage* getDamage() override { return this; }
  bool deinit() override
  {
    // The groups are released while the physics body under them is still set up.
    CDamageGroups::deinit();
    return CPhysicsBody::deinit();
  }
  using CDamage::m_bIsCritical;
};

class DamageGroupsTest : public DamageWorldTest
{
protected:
  // Bodies are shut down and unregistered before their memory goes, and before the base class
  // takes the world apart.
  void TearDown() override
  {
    for (auto& body : m_Groups)
    {
      body->deinit();
      // The lock covers the removal from the world, one body at a time, and not the deinit()
      // before it.
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
      m_World.unregisterObject(body.get());
    }
    m_Groups.clear();
    DamageWorldTest::TearDown();
  }

  CGroupsBody* make(const std::string& config)
  {
    // The gid follows from the number of bodies so far: the first gets 1024 × 70 + 1 = 71681, the
    // second 72705.
    m_Groups.push_back(std::make_unique<CGroupsBody>(1024 * (70 + std::int32_t(m_Groups.size())) + 1, &m_World));
    CGroupsBody* body = m_Groups.back().get();
    add(body);
    // The size has already grown by one, so the first file is Groups1.txt. A path per body keeps
    // the factory from answering with another body's config.
    const std::string path = "LuaScripts/WorldObjects/Groups" + std::to_string(m_Groups.size()) + ".txt";
    writeConfig(path.c_str(), config);
    CFGREADER* reader = m_Factory->getConfig(path.c_str());
    SObjectAttr attr;
    EXPECT_TRUE(body->CPhysicsBody::init(reader, &attr));
    EXPECT_TRUE(body->initFromConfig(reader, body));
    body->setLocalFlags(2);
    return body;
  }

  // The display notices posted since the last call: (id, display id, second value).
  std::vector<std::tuple<int, float, float>> notices()
  {
    SStructMessageList posted;
    m_World.PeekOutMessages(posted);
    std::vector<std::tuple<int, float, float>> found;
    for (SStructMessage& m : posted)
      if (std::find(std::begin(OUT_CONTROL_VALUE_IDS), std::end(OUT_CONTROL_VALUE_IDS), m.m_iParam1) !=
          std::end(OUT_CONTROL_VALUE_IDS))
      {
        float value = 0.0f, second = 0.0f;
        // The parameter carries the bits of a float in an integer field; a plain conversion would
        // give a different number.
        std::memcpy(&value, &m.m_iParam2, 4);
        // The second value is optional and stays 0 when a message has no four-byte payload.
        if (m.m_pData && m.m_iSize == 4)
          std::memcpy(&second, m.m_pData, 4);
        found.emplace_back(m.m_iParam1, value, second);
      }
    // Only after the copies above, since the payload goes with the messages.
    CAsyncMessageQueue::freeMessages(posted);
    return found;
  }

  std::vector<std::unique_ptr<CGroupsBody>> m_Groups;
};
} // namespace

TEST_F(DamageGroupsTest, ShieldBeforeLifeAndTheDamageLevel)
{
  CGroupsBody* body = make("[dgroup Turret]\nshield = 0.5\n[end]\n");
  ASSERT_EQ(body->getGroupCount(), 1);
  SDamageGroup* group = body->getGroup(0);
  EXPECT_EQ(group->getLife(), 1.0f);
  EXPECT_EQ(group->getShield(), 0.5f);
  // The shield takes all of it: 0.5 - 0.3 = 0.2, and life stays whole.
  group->applyDamage(-1, 0.3f);
  EXPECT_EQ(group->getLife(), 1.0f);
  EXPECT_FLOAT_EQ(group->getShield(), 0.2f);
  // The shield gives its last 0.2 and the remaining 0.3 comes off life, leaving 0.7.
  group->applyDamage(-1, 0.5f);
  EXPECT_EQ(group->getShield(), 0.0f);
  EXPECT_FLOAT_EQ(group->getLife(), 0.7f);
  // Measured against life and shield together: 1 - (0.7 + 0) / (1 + 0.5) = 0.5333.
  EXPECT_NEAR(group->getDamageLevel(), 0.5333f, 1e-4f);
  EXPECT_EQ(body->getGroup(1), nullptr);
}

TEST_F(DamageGroupsTest, DestructionExplodesForTheAttackerAndNoticesOnce)
{
  writeConfig("Boom.txt", "class_name = CBatchExplosion\nRadius = 5\nTNT_equ = 1\n");
  CBatchFactory batches(1024 * 52 + 1, 0, &m_World);
  // The batch factory has to be in the world before make(), whose config names the explosion. It
  // is a local, so it is removed again before the test ends.
  add(&batches);
  CGroupsBody* body = make("[dgroup Turret]\nMinValidLife = 0.2\nExplosion = \"Boom.txt\"\nGuiParam = 7, 1, 1, 1, 1\n"
                           "[end]\n[dgroup Mount]\nExplosion = \"Boom.txt\"\n[end]\n");
  notices();
  // The handler exists as soon as the group's config is read, before anything has exploded.
  CBatchHandler* boom = batches.findHandlerByScript("Boom.txt");
  ASSERT_NE(boom, nullptr);
  const auto owner = [&](std::int32_t position) {
    const SBatchObject* record = boom->getRecordAddress(position, CBatchHandler::AREA_LIVE);
    // -2 stands for no explosion at that position, to keep it apart from -1, which the tests pass
    // as no attacker.
    return record ? static_cast<const SBatchExplosionRecord*>(record)->m_iOwner : -2;
  };
  SDamageGroup* turret = body->getGroup(0);
  turret->applyDamage(77, 0.85f); // 0.15 is below the minimum valid life
  EXPECT_EQ(turret->getLife(), 0.0f);
  EXPECT_EQ(owner(0), 77);
  EXPECT_EQ(body->getLastHitter(), 77);
  turret->applyDamage(77, 0.5f); // destroyed once
  using N = std::tuple<int, float, float>;
  // The 7 is the first GuiParam value, the display id. One notice for two hits shows that a dead
  // group stays silent.
  EXPECT_EQ(notices(), (std::vector<N>{{698, 7.0f, 0.0f}})) << "destroyed at once: not heavily damaged first";
  body->getGroup(1)->destroy();
  EXPECT_EQ(owner(1), body->getId()) << "no attacker: the root body";
  EXPECT_TRUE(notices().empty()) << "no display flags";
  remove(&batches);
}

TEST_F(DamageGroupsTest, HeavyDamageNoticeOnceAndRepairMinutes)
{
  CGroupsBody* body = make("[dgroup Gun]\nGuiParam = 3, 0, 1, 1, 1\nRepairSpeed = 0.1\n[end]\n");
  notices();
  SDamageGroup* gun = body->getGroup(0);
  // Life goes 0.6, 0.4, 0.3 over the three hits, yet the heavy damage notice comes a single time.
  gun->applyDamage(-1, 0.4f);
  gun->applyDamage(-1, 0.2f);
  gun->applyDamage(-1, 0.1f);
  using N = std::tuple<int, float, float>;
  EXPECT_EQ(notices(), (std::vector<N>{{697, 3.0f, 0.0f}}));
  gun->addLife(0.1f);
  EXPECT_FLOAT_EQ(gun->getLife(), 0.4f);
  gun->repairStep(1, 0.02f);
  gun->repairStep(1, 0.02f); // same minutes: no second notice
  // The second value is the minutes left, and a notice is posted when that number changes rather
  // than at each step.
  EXPECT_EQ(notices(), (std::vector<N>{{699, 3.0f, 1.0f}}));
  EXPECT_EQ(body->isBeingRepaired(), 1);
  gun->addLife(1.0f);
  // Leaves a tiny loss, so the next step completes the repair: life ends at exactly 1 and notice
  // 700 follows.
  gun->applyDamage(-1, 0.001f);
  gun->repairStep(1, 1.0f);
  EXPECT_EQ(gun->getLife(), 1.0f);
  EXPECT_EQ(notices(), (std::vector<N>{{700, 3.0f, 0.0f}}));
  // Without a maintenance level nothing is repaired.
  gun->applyDamage(-1, 0.5f);
  gun->repairStep(0, 1.0f);
  EXPECT_FLOAT_EQ(gun->getLife(), 0.5f);
}

TEST_F(DamageGroupsTest, NamesWithoutCaseKillChildrenAndRepairDependencies)
{
  // Turret names Gun before Gun's section appears, so the link cannot depend on the order of the
  // sections. The unknown name "missing" must do no harm.
  CGroupsBody* body = make("[dgroup Turret]\nKillChildren = GUN, missing\nRepairDependsOn = Gun, 0.5\n[end]\n"
                           "[dgroup TheLongestGroupNameOfAll]\n[end]\n[dgroup Gun]\n[end]\n");
  SDamageGroup* turret = body->findGroupByName("TURRET");
  SDamageGroup* gun = body->findGroupByName("gun");
  ASSERT_TRUE(turret && gun);
  EXPECT_EQ(body->findGroupByName("thelongestgroupnameofall"), body->getGroup(1)) << "kept whole";
  EXPECT_EQ(body->findGroupByName(""), nullptr);
  // Destroying the turret takes the gun with it, through a KillChildren entry spelt in another
  // case.
  turret->destroy();
  EXPECT_EQ(gun->getLife(), 0.0f);
  turret->repairStep(1, 1.0f);
  EXPECT_EQ(turret->getLife(), 0.0f) << "the gun is below 0.5";
  // Lifts the gun from 0 to 0.6, over the 0.5 that RepairDependsOn asks for; the same repair step
  // that failed now works.
  gun->addLife(0.6f);
  turret->repairStep(1, 1.0f);
  EXPECT_GT(turret->getLife(), 0.0f);
}

TEST_F(DamageGroupsTest, WeightedHealthCriticalGroupsAndBodyDamage)
{
  CGroupsBody* body = make("[dgroup A]\nLifeK = 3\n[end]\n[dgroup B]\nLifeK = 1\nIsCritical = 1\n[end]\n"
                           "ArmorForAI = 30\n");
  EXPECT_EQ(body->getArmor(), 30.0f);
  // Damage given straight to a group is followed by markHealthDirty() before the health is read;
  // the body-level applyDamage() further down is read back without it.
  body->getGroup(0)->applyDamage(-1, 0.5f);
  body->markHealthDirty();
  // LifeK is the weight: (3 × 0.5 + 1 × 1) / 4 = 0.625.
  EXPECT_FLOAT_EQ(body->evaluateHealth(), (3.0f * 0.5f + 1.0f) / 4.0f);
  body->getGroup(1)->destroy();
  body->markHealthDirty();
  // Weights alone would give 3 × 0.5 / 4 = 0.375, but a dead critical group brings the whole body
  // to 0.
  EXPECT_EQ(body->evaluateHealth(), 0.0f);
  body->m_bIsCritical = 1;
  body->markHealthDirty();
  EXPECT_EQ(body->evaluateHealth(), 0.0f);

  // Negative body damage heals every group: min(2 × life + shield − x, 1).
  body->applyDamage(-0.1f);
  // With x = -0.1, group A gets 2 × 0.5 + 0.1 = 1.1, capped at 1, and the dead group B gets 0 +
  // 0.1.
  EXPECT_FLOAT_EQ(body->getGroup(0)->getLife(), 1.0f);
  EXPECT_FLOAT_EQ(body->getGroup(1)->getLife(), 0.1f);
  // addLife() stops at 1, so both groups start equal and lose 0.25 each; that is why the weighted
  // health is 0.75 whatever the weights.
  body->getGroup(1)->addLife(1.0f);
  body->applyDamage(0.25f);
  EXPECT_FLOAT_EQ(body->evaluateHealth(), 0.75f);
  EXPECT_TRUE(body->killWithChildren());
  EXPECT_EQ(body->getGroup(0)->getLife(), 0.0f);
  EXPECT_EQ(getBodyHealth(body), 0.0f);
}

TEST_F(DamageGroupsTest, NodeArmourAgainstProjectilesAndTheBodysOwnExplosions)
{
  std::filesystem::create_directories("collision");
  // The model is copied from the source tree named by the environment, because the config refers
  // to it by a path relative to the working folder.
  std::filesystem::copy_file(std::filesystem::path(std::getenv("KALVEX_SOURCE_DIR")) / "data/collision/box.col",
                             "collision/box.col");
  writeConfig("LuaScripts/WorldObjects/Shell.txt", "ArmorParameters = 0.5, 20, 800\n");
  writeConfig("LuaScripts/WorldObjects/Blast.txt", "ArmorParameters = 0.4, 40\n");
  // The second convex row names a node the model does not have; it must be passed over and leave
  // the box row in force.
  CGroupsBody* body = make("collisionbody = collision/box.col\n"
                           "[dgroup Hull]\nconvex = box, 10, 2, MT_METAL\nconvex = nothing, 1, 1\n"
                           "SphereHitProtection = 30\n[end]\n");
  ASSERT_NE(body->getMainShape(), nullptr);
  const Collision::CConvex* box = body->getMainShape()->getTemplate()->findNode("box");
  ASSERT_NE(box, nullptr);
  SDamageGroup* hull = body->getGroup(0);
  EXPECT_EQ(body->findGroupForHit(box), hull);
  EXPECT_EQ(body->findGroupByNode(box->getIndex()), hull);
  EXPECT_EQ(body->getHitMaterial(box, nullptr), MT_METAL);
  auto stranger = makePart("box");
  EXPECT_EQ(body->findGroupForHit(stranger.get()), nullptr) << "a node of another model";
  // The same name is not enough to belong to the group, and without a group the material falls
  // back to MT_ARMOR.
  EXPECT_EQ(body->getHitMaterial(stranger.get(), nullptr), MT_ARMOR);

  // Head-on: 0.5 through armour 10 of 20, over the node's life rate 2.
  const double point[3] = {0, 0, 0};
  const float up[3] = {0, 1, 0}, down[3] = {0, -800, 0};
  body->processHit(5, "LuaScripts/WorldObjects/Shell.txt", box, point, up, down, 0);
  // 0.5 × (1 - 10 / 20) = 0.25 gets through, and a life rate of 2 halves it to 0.125.
  EXPECT_FLOAT_EQ(hull->getLife(), 1.0f - 0.125f);

  TVK::ArmorParameters blast[TVK::CBullet::ARMOR_PARAMETERS];
  ASSERT_TRUE(TVK::CBullet::readArmorParameters(m_Factory->getConfig("LuaScripts/WorldObjects/Blast.txt"), false, 0,
                                                blast, true));
  SExplosionInfo explosion;
  // The info holds only a pointer, so the array must outlive the applyExplosion() calls below.
  explosion.m_pBlastArmor = blast;
  const double at[3] = {0, 5, 0};
  const Collision::CConvexInstance* instance = body->getMainShape()->getInstance(box->getIndex());
  // Another's explosion meets the sphere-hit protection 30, the body's own the node armour 10.
  body->applyExplosion(&explosion, at, 5, instance, point, up);
  // 0.4 × (1 - 30 / 40) = 0.1, halved by the life rate to 0.05.
  EXPECT_FLOAT_EQ(hull->getLife(), 0.875f - 0.05f);
  body->applyExplosion(&explosion, at, body->getId(), instance, point, up);
  // The lower armour lets more through: 0.4 × (1 - 10 / 40) = 0.3, halved to 0.15.
  EXPECT_FLOAT_EQ(hull->getLife(), 0.825f - 0.15f);
}
} // namespace DamageTest
