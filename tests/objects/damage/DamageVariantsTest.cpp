// Armour boxes, the armour-penetration stand-in and the damage variants: common objects,
// sections and vehicle elements, hit by a projectile of a simple known damage.
#include "DamageWorld.h"

#include "collision/ConvexInstance.h"
#include "interfaces/flightmodel/Bullet.h"
#include "objects/ArmorBox.h"
#include "objects/DamageObject.h"
#include "objects/DamageVehicleObj.h"

#include <cmath>

namespace DamageTest
{
namespace
{
// Parses settings straight from a string, so these tests need no file. The caller owns the reader.
std::unique_ptr<CFGREADER> readText(const std::string& text)
{
  auto reader = std::make_unique<CFGREADER>();
  reader->LoadFromText(text);
  return reader;
}

TEST(ArmorBox, SidesOfDirectionsAndFieldsOfView)
{
  struct SCase
  {
    const char* m_sConfig;
    float m_Direction[3];
    std::int32_t m_iSide;
  };
  // Here x points to the front, y up and z to the right. By default a side reaches 45 degrees from
  // its axis. FovV = 60 cuts the vertical half angle to 30, so a direction rising 35 degrees is
  // the top; FovH = 170 widens the horizontal one to 85, so 79 degrees off is still the front. The
  // zero vector passes none of the strict comparisons and ends as the right side.
  const SCase cases[] = {
    {"", {1.0f, 0.5f, 0.0f}, BOX_FRONT},
    {"", {0.0f, 1.0f, 0.5f}, BOX_TOP},
    {"", {0.0f, -1.0f, 0.5f}, BOX_BOTTOM},
    {"", {-1.0f, 0.0f, 0.5f}, BOX_BACK},
    {"", {0.2f, 0.0f, 1.0f}, BOX_RIGHT},
    {"", {0.2f, 0.0f, -1.0f}, BOX_LEFT},
    {"", {0.0f, 0.0f, 0.0f}, BOX_RIGHT},
    {"", {1.0f, 0.0f, 1.0f}, BOX_RIGHT}, // front needs x > |z|
    {"", {1.0f, 1.0f, 0.0f}, BOX_FRONT}, // top needs y strictly greater
    {"FovV = 60\n", {1.0f, 0.7f, 0.0f}, BOX_TOP},
    {"FovH = 170\n", {0.2f, 0.0f, 1.0f}, BOX_FRONT},
  };
  for (const SCase& c : cases)
  {
    std::unique_ptr<CFGREADER> config = readText(c.m_sConfig);
    CSideBox box(config.get());
    EXPECT_EQ(box.classifySide(c.m_Direction), c.m_iSide)
      << c.m_sConfig << c.m_Direction[0] << "," << c.m_Direction[1] << "," << c.m_Direction[2];
  }
}

TEST(ArmorBox, ArmourOfEachSideAndTheIncidence)
{
  std::unique_ptr<CFGREADER> config = readText("[armorbox]\nArmorTop = 1\nArmorBottom = 2\nArmorFront = 3\n"
                                               "ArmorRight = 4\nArmorBack = 5\nArmorLeft = 6\n[end]\n");
  // The box returned belongs to the caller, hence the unique_ptr. A block name that is not in the
  // settings gives null instead of an empty box.
  std::unique_ptr<CArmorBox> box(CArmorBox::fromBlock(config.get(), "armorbox"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(CArmorBox::fromBlock(config.get(), "none"), nullptr);
  const float up[3] = {0, 1, 0}, diagonal[3] = {1, 0, 1}, back[3] = {-1, 0, 0};
  EXPECT_EQ(box->getArmor(up), 1.0f);
  // The diagonal has x equal to z, and the front needs x strictly greater, so the right side's 4
  // applies.
  EXPECT_EQ(box->getArmor(diagonal), 4.0f);
  EXPECT_EQ(box->getArmor(back), 5.0f);
  // With a null first argument the box is not consulted: upwards it would give 1, yet the result
  // is 0.
  EXPECT_EQ(armorFromBox(nullptr, box.get(), up), 0.0f);

  const float normal[3] = {0, 1, 0};
  const double angle = 89.0 * std::numbers::pi / 180.0;
  const float grazing[3] = {float(std::sin(angle)) * 300.0f, -float(std::cos(angle)) * 300.0f, 0.0f};
  const float flat[3] = {300.0f, 0.0f, 0.0f};
  const float straight[3] = {0.0f, -300.0f, 0.0f};
  // Armour grows with one over the cosine of the angle to the normal: at 89 degrees that is 57.3.
  // At 90 degrees the cosine is 0, so the factor is capped at 100 and armour 10 becomes 1000. The
  // speed of 300 cancels out.
  EXPECT_NEAR(incidenceArmor(10.0f, normal, grazing) / 10.0f, 57.3f, 0.1f);
  EXPECT_FLOAT_EQ(incidenceArmor(10.0f, normal, flat), 1000.0f);
  EXPECT_FLOAT_EQ(incidenceArmor(10.0f, normal, straight), 10.0f);
}

TEST(ArmorPenetration, MonotoneAndNeverNegative)
{
  std::unique_ptr<CFGREADER> config = readText("ArmorParameters = 0.5, 40, 800, 10\nArmorParameters = 0.1, 5\n");
  TVK::ArmorParameters p[TVK::CBullet::ARMOR_PARAMETERS];
  ASSERT_TRUE(TVK::CBullet::readArmorParameters(config.get(), true, 0, p, true));
  EXPECT_EQ(p[0].m_fDamage, 0.5f);
  EXPECT_EQ(p[1].m_fPenetration, 5.0f);
  // Only two rows are given; the slots after them must be cleared, as the sums below run over the
  // array.
  EXPECT_EQ(p[2].m_fDamage, 0.0f);
  std::unique_ptr<CFGREADER> empty = readText("mass = 1\n");
  EXPECT_FALSE(TVK::CBullet::readArmorParameters(empty.get(), true, 0, p, true));
  // The parameters are read again so that the checks below do not depend on what the failed read
  // left in the array.
  ASSERT_TRUE(TVK::CBullet::readArmorParameters(config.get(), true, 0, p, true));

  // On bare material the rows add up: 0.5 at its reference speed of 800 plus 0.1 gives 0.6.
  EXPECT_FLOAT_EQ(TVK::CBullet::getDamageBySpeed(p, 800.0f, 0.0f), 0.6f);
  // The start value lets the first comparison pass. Each result is then compared with the one
  // before, so the list has to stay in ascending order.
  float last = 1e9f;
  for (float armor : {0.0f, 1.0f, 5.0f, 20.0f, 40.0f, 100.0f})
  {
    const float d = TVK::CBullet::getDamageBySpeed(p, 800.0f, armor);
    EXPECT_GE(d, 0.0f);
    EXPECT_LE(d, last) << armor;
    last = d;
  }
  last = -1.0f;
  // Damage may not fall as the speed rises, so the comparison is reversed and starts below any
  // valid result.
  for (float speed : {0.0f, 100.0f, 400.0f, 800.0f, 1600.0f})
  {
    const float d = TVK::CBullet::getDamageBySpeed(p, speed, 20.0f);
    EXPECT_GE(d, last) << speed;
    last = d;
  }
  last = 1e9f;
  for (float distance : {0.0f, 2.0f, 5.0f, 10.0f, 50.0f})
  {
    const float d = TVK::CBullet::getDamageByDistance(p, distance, 2.0f);
    EXPECT_GE(d, 0.0f);
    EXPECT_LE(d, last) << distance;
    last = d;
  }
}

// A body carrying a damage variant.
template <class TDamage>
class CVariantBody : public CPhysicsBody, public TDamage
{
public:
  CVariantBody(std::int32_t gid, IObjectWorld* world) : CPhysicsBody(gid, 0, world, GOT_VEHICLE) {}
  // The object is both the body and its damage component, so the body hands out itself.
  CDamage* getDamage() override { return this; }
  bool deinit() override
  {
    // The damage component is shut down first, while the body it works on is still initialised.
    // The qualified names pick one base each; an unqualified call would come back to this
    // override.
    TDamage::deinit();
    return CPhysicsBody::deinit();
  }
};

// Opens the sections to the tests, so a health can be set without a hit, and notes each call of
// the destruction hook in order, so that repeated calls show up.
class CSectionsBody : public CVariantBody<CDamageObject>
{
public:
  using CVariantBody::CVariantBody;
  void onSectionDestroyed(std::int32_t section) override { m_Destroyed.push_back(section); }
  section& at(std::size_t i) { return m_Sections[i]; }
  std::vector<std::int32_t> m_Destroyed;
};

class DamageVariantsTest : public DamageWorldTest
{
protected:
  static constexpr const char* SHELL = "LuaScripts/WorldObjects/Shell.txt";

  void SetUp() override
  {
    // The base sets up the world and the configuration store, so it has to run before the shell's
    // settings are written.
    DamageWorldTest::SetUp();
    // Half a health on bare material; armour 10 lets half of that through head-on.
    writeConfig(SHELL, "mass = 0.1\nArmorParameters = 0.5, 20, 800\n");
  }
  void TearDown() override
  {
    // Each body is shut down and then taken out of the world under the world's mutex. Only after
    // that does clear free the bodies, so the world never holds a pointer to a deleted one, and
    // the base goes last because the bodies refer to its world.
    for (auto& body : m_Variants)
    {
      body->deinit();
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
      m_World.unregisterObject(body.get());
    }
    m_Variants.clear();
    DamageWorldTest::TearDown();
  }

  // Builds a variant, registers it, writes its settings to a path of its own and initialises first
  // the body, then the damage side. The fixture keeps ownership, so the pointer returned is valid
  // until TearDown.
  template <class TBody>
  TBody* makeVariant(const std::string& config)
  {
    // The number of bodies so far makes the id unique: the first gets 1024 × 60 + 1 = 61441 and
    // the next 1024 more.
    auto owned = std::make_unique<TBody>(1024 * (60 + std::int32_t(m_Variants.size())) + 1, &m_World);
    TBody* body = owned.get();
    m_Variants.push_back(std::move(owned));
    add(body);
    const std::string path = "LuaScripts/WorldObjects/Variant" + std::to_string(m_Variants.size()) + ".txt";
    writeConfig(path.c_str(), config);
    CFGREADER* reader = m_Factory->getConfig(path.c_str());
    SObjectAttr attr;
    // A function that returns a value cannot use ASSERT, so a failed initialisation is recorded
    // and the body is still returned.
    EXPECT_TRUE(body->CPhysicsBody::init(reader, &attr));
    EXPECT_TRUE(body->initFromConfig(reader, body));
    return body;
  }

  // A head-on hit on the part from above at 800 m/s.
  void hit(CDamage* damage, const Collision::CConvex* part)
  {
    const double point[3] = {0, 0, 0};
    // The velocity runs straight against the normal, so the incidence adds no armour, and 800 is
    // the shell's reference speed. A hit therefore costs 0.5 × (1 − armour / 20), and nothing from
    // armour 20 up.
    const float normal[3] = {0, 1, 0}, velocity[3] = {0, -800, 0};
    damage->processHit(-1, SHELL, part, point, normal, velocity, 0);
  }

  std::vector<std::unique_ptr<CPhysicsBody>> m_Variants;
};
} // namespace

TEST_F(DamageVariantsTest, CommonObjectHitsWithArmourPartsAndRates)
{
  auto engine = makePart("engine");
  auto wheel = makePart("wheel");
  struct SCase
  {
    const char* m_sConfig;
    const Collision::CConvex* m_pPart;
    float m_fHealth;
  };
  // Armour 10 halves the shell's 0.5, leaving 0.75. LifeRate then divides the loss: 0.25 / 0.5
  // takes 0.5. With damageablePart set, a hit on a part outside the list costs nothing.
  const SCase cases[] = {
    {"", engine.get(), 0.5f},
    {"Armor = 10\n", engine.get(), 0.75f},
    {"Armor = 10\nBeamHitZeroArmor = 1\n", engine.get(), 0.5f},
    {"Armor = 10\nLifeRate = 0.5\n", engine.get(), 0.5f},
    {"LifeRate = 0\n", engine.get(), 1.0f}, // a divisor of 0 takes nothing
    {"LifeRate = -1\n", engine.get(), 1.0f},
    {"[armorbox]\nArmorTop = 10\n[end]\n", engine.get(), 0.75f},
    {"damageablePart = wheel, track\n", engine.get(), 1.0f},
    {"damageablePart = wheel, track\n", wheel.get(), 0.5f},
  };
  for (const SCase& c : cases)
  {
    // Each case gets a new body, since damage from the case before would otherwise add up.
    auto* body = makeVariant<CVariantBody<CDamageCommObj>>(c.m_sConfig);
    hit(body, c.m_pPart);
    EXPECT_FLOAT_EQ(body->evaluateHealth(), c.m_fHealth) << c.m_sConfig;
  }

  auto* body = makeVariant<CVariantBody<CDamageCommObj>>("[ReflectArmorBox]\nArmorFront = 7\n[end]\n");
  ASSERT_NE(body->getReflectArmorBox(), nullptr);
  EXPECT_EQ(body->getReflectArmorBox()->getSideArmor(BOX_FRONT), 7.0f);
  body->applyDamage(0.25f);
  EXPECT_FLOAT_EQ(body->evaluateHealth(), 0.75f);
  // Negative damage repairs, but only up to full health: 0.75 + 1 stays at 1.
  body->applyDamage(-1.0f);
  EXPECT_FLOAT_EQ(body->evaluateHealth(), 1.0f);
  EXPECT_TRUE(body->killWithChildren());
  EXPECT_EQ(body->evaluateHealth(), 0.0f);
  EXPECT_EQ(getBodyHealth(body), 0.0f);
}

TEST_F(DamageVariantsTest, ExplosionsUseTheArmourEvenWithBeamHitZeroArmor)
{
  auto engine = makePart("engine");
  Collision::CConvexInstance instance(nullptr, engine.get());
  writeConfig("LuaScripts/WorldObjects/Blast.txt", "ArmorParameters = 0.4, 20, 0, 0\n");
  TVK::ArmorParameters blast[TVK::CBullet::ARMOR_PARAMETERS];
  CFGREADER* config = m_Factory->getConfig("LuaScripts/WorldObjects/Blast.txt");
  ASSERT_TRUE(TVK::CBullet::readArmorParameters(config, false, 0, blast, true));
  SExplosionInfo explosion;
  // The explosion only points to the array, so blast has to live as long as the calls that use it.
  explosion.m_pBlastArmor = blast;
  const double at[3] = {0, 5, 0}, bodyPoint[3] = {0, 0, 0};
  const float normal[3] = {0, 1, 0};

  // The same body takes both kinds of damage, which shows that the flag drops the armour for
  // projectiles only: the explosion costs 0.2 instead of 0.4, the shell its full 0.5.
  auto* zero = makeVariant<CVariantBody<CDamageCommObj>>("Armor = 10\nBeamHitZeroArmor = 1\n");
  zero->applyExplosion(&explosion, at, 5, &instance, bodyPoint, normal);
  EXPECT_FLOAT_EQ(zero->evaluateHealth(), 0.8f); // 0.4 through armour 10 of 20
  EXPECT_EQ(zero->getLastHitter(), 5);
  hit(zero, engine.get());
  EXPECT_FLOAT_EQ(zero->evaluateHealth(), 0.3f); // the projectile ignores it
}

TEST_F(DamageVariantsTest, SectionsTotalsAndDestruction)
{
  auto bow = makePart("bow");
  auto stern = makePart("stern");
  const std::string two = "[Section]\nConvexName = bow\nLifeRate = 1\n[end]\n"
                          "[Section]\nConvexName = stern\nLifeRate = 3\nArmor = 10\n[end]\n";
  auto* body = makeVariant<CSectionsBody>(two);
  EXPECT_EQ(body->getLifeRate(), 4.0f);
  EXPECT_EQ(body->getArmor(), 10.0f);
  hit(body, bow.get());
  hit(body, stern.get());
  EXPECT_FLOAT_EQ(body->at(0).m_fHealth, 0.5f);
  // The shell gets 0.25 through the stern's armour 10, and the section's rate of 3 divides that,
  // so it loses about 0.083.
  EXPECT_FLOAT_EQ(body->at(1).m_fHealth, 1.0f - 0.25f / 3.0f);
  // The total is made from the sections in this call, so it comes before evaluateHealth. The rates
  // 1 and 3 give weights of 1/4 and 3/4: 0.125 + 0.6875 = 0.8125.
  body->updateSections();
  EXPECT_FLOAT_EQ(body->evaluateHealth(), 0.25f * 0.5f + 0.75f * (1.0f - 0.25f / 3.0f));

  // Crossing 0.001 calls the hook once.
  hit(body, bow.get());
  // The second hit takes the bow from 0.5 to 0. Two updates follow, and the second must find the
  // section already reported.
  body->updateSections();
  body->updateSections();
  EXPECT_EQ(body->m_Destroyed, (std::vector<std::int32_t>{0}));

  auto* one = makeVariant<CSectionsBody>(two + "OneSectionMode = 1\n");
  // In this mode a single destroyed section brings the whole body to 0, although the stern is
  // intact; by weight it would still have 0.75.
  one->at(0).m_fHealth = 0.0f;
  one->updateSections();
  EXPECT_EQ(one->evaluateHealth(), 0.0f);
  // No section is damaged here, so the 0 comes from the percentage alone.
  auto* none = makeVariant<CSectionsBody>(two + "SectionsHealthPercent = 0\n");
  none->updateSections();
  EXPECT_EQ(none->evaluateHealth(), 0.0f);
  auto* outside = makeVariant<CSectionsBody>(
    "OneSectionMode = 1\n[Section]\nConvexName = a\n[end]\n[Section]\nConvexName = b\nInfluenceOnTotalHealth = 0\n[end]\n");
  // Section b has no influence on the total, so its 0.1 must not pull down the result even in the
  // one-section mode.
  outside->at(1).m_fHealth = 0.1f;
  outside->updateSections();
  EXPECT_EQ(outside->evaluateHealth(), 1.0f);
  // Rates that sum to 0 weigh the sections the same instead of making the total NaN.
  auto* zero = makeVariant<CSectionsBody>("[Section]\nLifeRate = 0\n[end]\n[Section]\nLifeRate = 0\n[end]\n");
  zero->at(0).m_fHealth = 0.5f;
  zero->updateSections();
  // With equal weights the sections at 0.5 and 1 give (0.5 + 1) / 2 = 0.75.
  EXPECT_FLOAT_EQ(zero->evaluateHealth(), 0.75f);
}

TEST_F(DamageVariantsTest, VehicleElementsProductAndLimits)
{
  auto* body = makeVariant<CVariantBody<CDamageVehicleObj>>(
    "[dmgelement Engine]\ndamageablePart = engine\nArmor = 40\n[end]\n"
    "[dmgelement Gun]\ndamageablePart = gun\nSphereHitProtection = 10\nArmor = 40\nBeamHitZeroArmor = 1\n[end]\n"
    "[dmgelement Hull]\nCollisioDamageSens = 2\n[end]\n");
  ASSERT_EQ(body->getElements().size(), 3u);
  // Element names are matched without regard to case, and a null name finds nothing instead of
  // failing.
  CVehicleDmgElement* engine = body->findElement("ENGINE");
  CVehicleDmgElement* gun = body->findElement("gun");
  CVehicleDmgElement* hull = body->findElement("Hull");
  ASSERT_TRUE(engine && gun && hull);
  EXPECT_EQ(body->findElement(nullptr), nullptr);
  EXPECT_FALSE(hull->hasPart(""));

  engine->setValue(0.5f);
  gun->setValue(0.8f);
  // Setting a value does not refresh the total by itself; it has to be marked dirty first. The
  // total is the product of the elements, 0.5 × 0.8 × 1 = 0.4, so a single element at 0 brings it
  // to 0.
  body->markHealthDirty();
  EXPECT_FLOAT_EQ(body->evaluateHealth(), 0.4f);
  hull->setValue(0.0f);
  body->markHealthDirty();
  EXPECT_EQ(body->evaluateHealth(), 0.0f);

  // applyDamage moves values within −1..1; two wrecked elements are no positive health.
  engine->setValue(0.3f);
  gun->setValue(0.9f);
  hull->setValue(0.2f);
  // The whole amount comes off every element instead of being shared out, and the values may go
  // below 0: the engine falls from 0.3 to −0.7. The total still does not go below 0.
  body->applyDamage(1.0f);
  EXPECT_FLOAT_EQ(engine->getValue(), -0.7f);
  EXPECT_FLOAT_EQ(hull->getValue(), -0.8f);
  EXPECT_EQ(body->evaluateHealth(), 0.0f);
  gun->setValue(0.9f);
  body->applyDamage(-0.25f);
  // 0.9 + 0.25 would be 1.15, so the upper limit of 1 applies.
  EXPECT_FLOAT_EQ(gun->getValue(), 1.0f);

  // Collision: 0.2 × sensitivity 2 on 0.3 leaves 0.
  hull->setValue(0.3f);
  body->applyCollisionDamage(0.2f);
  // Unlike applyDamage, a collision stops at 0: 0.4 off 0.3 does not leave −0.1.
  EXPECT_EQ(hull->getValue(), 0.0f);

  // Projectiles: the gun ignores its armour, the engine's 40 of 20 stops the shell.
  gun->setValue(1.0f);
  engine->setValue(1.0f);
  auto gunPart = makePart("gun");
  auto enginePart = makePart("engine");
  hit(body, gunPart.get());
  hit(body, enginePart.get());
  EXPECT_FLOAT_EQ(gun->getValue(), 0.5f);
  EXPECT_FLOAT_EQ(engine->getValue(), 1.0f);
}

TEST_F(DamageVariantsTest, VehicleExplosionArmourFromSphereHitProtection)
{
  writeConfig("LuaScripts/WorldObjects/Blast.txt", "ArmorParameters = 0.4, 80\n");
  TVK::ArmorParameters blast[TVK::CBullet::ARMOR_PARAMETERS];
  ASSERT_TRUE(TVK::CBullet::readArmorParameters(m_Factory->getConfig("LuaScripts/WorldObjects/Blast.txt"), false, 0,
                                                blast, true));
  SExplosionInfo explosion;
  explosion.m_pBlastArmor = blast;
  const double at[3] = {0, 5, 0}, bodyPoint[3] = {0, 0, 0};
  const float normal[3] = {0, 1, 0};
  auto* body = makeVariant<CVariantBody<CDamageVehicleObj>>(
    "[dmgelement Plain]\ndamageablePart = plain\nArmor = 40\n[end]\n"
    "[dmgelement Shielded]\ndamageablePart = shielded\nArmor = 40\nSphereHitProtection = 10\n[end]\n");
  auto plain = makePart("plain");
  auto shielded = makePart("shielded");
  Collision::CConvexInstance plainInstance(nullptr, plain.get());
  Collision::CConvexInstance shieldedInstance(nullptr, shielded.get());
  body->applyExplosion(&explosion, at, -1, &plainInstance, bodyPoint, normal);
  body->applyExplosion(&explosion, at, -1, &shieldedInstance, bodyPoint, normal);
  // The part hit decides which element takes the damage. Plain uses its Armor: 0.4 × (1 − 40 / 80)
  // = 0.2 leaves 0.8.
  EXPECT_FLOAT_EQ(body->findElement("plain")->getValue(), 1.0f - 0.4f * (1.0f - 40.0f / 80.0f));
  // For explosions SphereHitProtection replaces Armor, here with a lower value: 0.4 × (1 − 10 /
  // 80) = 0.35 leaves 0.65, less than the plain element keeps.
  EXPECT_FLOAT_EQ(body->findElement("shielded")->getValue(), 1.0f - 0.4f * (1.0f - 10.0f / 80.0f));
}
} // namespace DamageTest
