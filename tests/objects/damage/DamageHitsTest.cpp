// Hits, explosions and effects of the damage component: attribution, hit marks and the decals
// they become, input feedback, fragment hits, hit effects and the armour lookup.
#include "DamageWorld.h"

#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/ConvexInstance.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/batch/BatchExplosion.h"
#include "interfaces/flightmodel/FlightModel.h"
#include "objects/BatchObject.h"

#include <cmath>

using namespace DamageTest;

namespace
{
const double AT_ORIGIN[3] = {0.0, 0.0, 0.0};
const float UP[3] = {0.0f, 1.0f, 0.0f};
// Runs straight against UP, so with this normal a hit is head-on and its mark is not stretched.
const float DOWN_FAST[3] = {0.0f, -300.0f, 0.0f};

class DamageHitsTest : public DamageWorldTest
{
protected:
  void SetUp() override
  {
    // The base has to come first: makeBody() needs the world it sets up.
    DamageWorldTest::SetUp();
    m_Body = makeBody(0);
    // The number after '^' in a part's name is the decal material; hits on this part therefore
    // leave marks of material 3.
    m_Part = makePart("Wing^3");
  }

  // Steps until the pending marks are older than two steps.
  void flush()
  {
    for (int i = 0; i < 3; ++i)
      m_Body->step();
  }

  CDamagedBody* m_Body = nullptr;
  std::unique_ptr<Collision::CConvex> m_Part;
};
} // namespace

TEST(DamageMaterials, NamesVariantsAndDecalMaterial)
{
  EXPECT_EQ(materialTypeFromName("MT_INFLIGHT_MISC"), 10);
  EXPECT_EQ(materialTypeFromName("MT_WATER"), 1);
  // Material names are case-sensitive, and an unknown or null name gives 0.
  EXPECT_EQ(materialTypeFromName("mt_water"), 0);
  EXPECT_EQ(materialTypeFromName(nullptr), 0);
  // The variant is chosen in both directions between a ground type and its in-flight twin; a type
  // with no twin, such as MT_GROUND, comes back unchanged.
  EXPECT_EQ(selectDamageTypeVariant(MT_ARMOR, true), MT_INFLIGHT_ARMOR);
  EXPECT_EQ(selectDamageTypeVariant(MT_INFLIGHT_METAL, false), MT_METAL);
  EXPECT_EQ(selectDamageTypeVariant(MT_GROUND, true), MT_GROUND);
  // The name tables are indexed by the material's number, so they must keep the order of the
  // enumeration.
  EXPECT_STREQ(hitSurfaceNames[MT_INFLIGHT_METAL], "HitMetal");
  EXPECT_STREQ(hitEffectNames[MT_BUILDING], "HitBuildingEffect");
  struct SCase
  {
    const char* m_sName;
    std::int32_t m_iMaterial;
  };
  // The digits after the first '^' count, up to the first other character: "a^7b^9" gives 7. No
  // digits give 0, no '^' gives -1, and anything too large is held at 255, even a number that no
  // integer type could take.
  const SCase cases[] = {{"x^12", 12}, {"x^", 0}, {"x", -1}, {"a^7b^9", 7}, {"x^300", 255},
                         {"x^99999999999999999999999999999999", 255}};
  for (const SCase& c : cases)
    EXPECT_EQ(parseDecalMaterial(c.m_sName), c.m_iMaterial) << c.m_sName;
}

TEST_F(DamageHitsTest, AHitIntoTheSurfaceLeavesOneMarkThatBecomesADecal)
{
  m_Body->processHit(42, BULLET, m_Part.get(), AT_ORIGIN, UP, DOWN_FAST, 7);
  EXPECT_EQ(m_Body->getLastHitter(), 42);
  // The same key 7 means the same projectile reported again, so no second mark is added.
  m_Body->processHit(42, BULLET, m_Part.get(), AT_ORIGIN, UP, DOWN_FAST, 7);
  ASSERT_EQ(m_Body->getHitMarks().size(), 1) << "one mark per projectile";
  const CDamage::hitMark& mark = m_Body->getHitMarks()[0];
  // The id packs two numbers, the first in the bits above the low eight: 1 × 256 + 2 = 258.
  EXPECT_EQ(mark.m_DecalId[0], (1 << 8) | 2);
  EXPECT_FLOAT_EQ(mark.m_fDecalSize[0], 0.08f);
  EXPECT_EQ(mark.m_DecalId[1], mark.m_DecalId[0]) << "four values: the stopped case is the same";
  EXPECT_EQ(mark.m_Material, 3);
  // A mark waits for two steps before it turns into a decal, which leaves time for a later report
  // to mark it as stopped.
  m_Body->step();
  EXPECT_EQ(m_Body->getHitMarks().size(), 1) << "one step old";
  m_Body->step();
  EXPECT_TRUE(m_Body->getHitMarks().empty());
  ASSERT_TRUE(m_Body->hasDecals());
  EXPECT_EQ(m_Body->getDecalSet()->m_Entries[0].m_Id, (1 << 8) | 2);
  EXPECT_EQ(m_Body->getDecalSet()->m_Entries[0].m_Material, 3);
}

TEST_F(DamageHitsTest, HitsThatMakeNoMark)
{
  // Moves along the normal, out of the surface, so it cannot have struck this face.
  const float away[3] = {0.0f, 300.0f, 0.0f};
  m_Body->processHit(5, BULLET, m_Part.get(), AT_ORIGIN, UP, away, 1);
  EXPECT_TRUE(m_Body->getHitMarks().empty());
  EXPECT_EQ(m_Body->getLastHitter(), 5) << "the attacker is kept";
  auto plain = makePart("Wing");
  m_Body->processHit(5, BULLET, plain.get(), AT_ORIGIN, UP, DOWN_FAST, 2);
  EXPECT_TRUE(m_Body->getHitMarks().empty()) << "a part without '^' takes no decal";
  // The projectile's config does not exist, so no decal is known for it.
  m_Body->processHit(5, "LuaScripts/WorldObjects/Missing.txt", m_Part.get(), AT_ORIGIN, UP, DOWN_FAST, 3);
  EXPECT_TRUE(m_Body->getHitMarks().empty());
  m_Body->setDamageMode(0);
  m_Body->processHit(6, BULLET, m_Part.get(), AT_ORIGIN, UP, DOWN_FAST, 4);
  EXPECT_TRUE(m_Body->getHitMarks().empty()) << "invulnerable";
  // The attacker is recorded before the damage mode is looked at, so attribution works on an
  // invulnerable body too.
  EXPECT_EQ(m_Body->getLastHitter(), 6);
}

TEST_F(DamageHitsTest, ANewAttackerRestartsTheAccumulation)
{
  stepAt(m_Body, 1.0f);
  // Set before the loss, so that the drop from 1.0 to 0.7 is counted for attacker 1.
  m_Body->setLastHitter(1);
  stepAt(m_Body, 0.7f);
  EXPECT_NEAR(m_Body->getAccumulatedDamage(), 0.3f, 1e-6f);
  // A hit by the attacker already on record keeps the sum, even with no part given.
  m_Body->processHit(1, BULLET, nullptr, AT_ORIGIN, UP, DOWN_FAST, 1);
  EXPECT_NEAR(m_Body->getAccumulatedDamage(), 0.3f, 1e-6f);
  const SExplosionInfo blast{5.0f, 20.0f};
  // Attacker 2 replaces 1, and the sum starts again at 0 so that damage done by one is not put
  // down to the other.
  m_Body->applyExplosion(&blast, AT_ORIGIN, 2, nullptr, AT_ORIGIN, UP);
  EXPECT_EQ(m_Body->getAccumulatedDamage(), 0.0f);
  EXPECT_EQ(m_Body->getLastHitter(), 2);
}

TEST_F(DamageHitsTest, ALaterReportNearTheMarksPlaneStopsIt)
{
  // The distance counts along the normal, not sideways: the first point is 0.2 away in x but only
  // 0.03 off the plane, the second 0.06 off it. The limit lies between the two.
  const double near[3] = {0.2, 0.03, 0.0}, far[3] = {0.0, -0.06, 0.0};
  m_Body->processHit(1, BULLET, m_Part.get(), AT_ORIGIN, UP, DOWN_FAST, 10);
  m_Body->processHit(1, BULLET, m_Part.get(), AT_ORIGIN, UP, DOWN_FAST, 11);
  m_Body->addHitMark(1, BULLET, m_Part.get(), near, UP, 10);
  m_Body->addHitMark(1, BULLET, m_Part.get(), far, UP, 11);
  // Lies exactly on the plane and has the right key, but names no part, so mark 11 remains
  // unstopped.
  m_Body->addHitMark(1, BULLET, nullptr, AT_ORIGIN, UP, 11);
  ASSERT_EQ(m_Body->getHitMarks().size(), 2);
  EXPECT_EQ(m_Body->getHitMarks()[0].m_bStopped, 1);
  EXPECT_EQ(m_Body->getHitMarks()[1].m_bStopped, 0);
}

TEST_F(DamageHitsTest, AStoppedMarkTakesTheSecondDecal)
{
  auto metal = makePart("Plate^1");
  // Answers MT_METAL for any part, which selects decal values where the passing and the stopped
  // case differ.
  class CMetalBody : public CDamagedBody
  {
  public:
    using CDamagedBody::CDamagedBody;
    std::int32_t getHitMaterial(const Collision::CConvex*, const double*) override { return MT_METAL; }
  };
  CMetalBody body(1024 * 40 + 1, &m_World);
  CFGREADER reader;
  reader.LoadFromText("EnabledDecals = 1\n");
  body.initFromConfig(&reader, &body);
  // The decal container is set up separately from the damage component; without it the marks would
  // have no set to go into.
  body.CDecalsContainer::init(&reader, &body);
  body.processHit(1, BULLET, metal.get(), AT_ORIGIN, UP, DOWN_FAST, 3);
  // The report for key 3 lies on the mark's own plane and stops it before the two steps are over.
  body.addHitMark(1, BULLET, metal.get(), AT_ORIGIN, UP, 3);
  for (int i = 0; i < 2; ++i)
    body.step();
  ASSERT_TRUE(body.hasDecals());
  // The stopped case has its own id and size: 1 × 256 + 3 = 259 and 0.2, the second pair.
  EXPECT_EQ(body.getDecalSet()->m_Entries[0].m_Id, (1 << 8) | 3);
  EXPECT_FLOAT_EQ(body.getDecalSet()->m_Entries[0].m_fSize, 0.2f);
  // The body is a local that the fixture does not know, so the test shuts its damage component
  // down itself.
  body.CDamage::deinit();
}

TEST_F(DamageHitsTest, GrazingHitsStretchAtMost2Point5)
{
  struct SCase
  {
    float m_fCos;
    float m_fElongation;
  };
  // The stretch is 1 / cos of the angle to the normal: 0.5 gives 2, while 0.2 would give 5 and is
  // held at 2.5.
  const SCase cases[] = {{0.2f, 2.5f}, {0.5f, 2.0f}, {1.0f, 1.0f}};
  std::int32_t key = 100;
  for (const SCase& c : cases)
  {
    const float sine = std::sqrt(1.0f - c.m_fCos * c.m_fCos);
    // Speed stays 300 in each case and only the angle changes, with the sine along the surface and
    // the cosine into it.
    const float velocity[3] = {300.0f * sine, -300.0f * c.m_fCos, 0.0f};
    // A new key each time, so each case makes its own mark, the last one in the list.
    m_Body->processHit(1, BULLET, m_Part.get(), AT_ORIGIN, UP, velocity, key++);
    const CDamage::hitMark& mark = m_Body->getHitMarks()[m_Body->getHitMarks().size() - 1];
    const float length = std::sqrt(mark.m_Direction[0] * mark.m_Direction[0] +
                                   mark.m_Direction[1] * mark.m_Direction[1] +
                                   mark.m_Direction[2] * mark.m_Direction[2]);
    EXPECT_NEAR(length, c.m_fElongation, 1e-4f) << c.m_fCos;
  }
}

TEST_F(DamageHitsTest, MarksAreKeptInBodyCoordinates)
{
  // Turned a quarter about y and moved: world x is the body's z.
  Math::Matrix<4, double> m = Math::Matrix<4, double>::identity();
  // The rows are the body's axes in world coordinates and row 3 is its position, so row 0 turns
  // the body's x to world -z.
  m.setRow3(0, Vec3d{0.0, 0.0, -1.0});
  m.setRow3(2, Vec3d{1.0, 0.0, 0.0});
  m.setRow3(3, Vec3d{100.0, 0.0, 0.0});
  m_Body->setWorldMatrix(m);
  const double point[3] = {101.0, 2.0, 0.0};
  const float normal[3] = {1.0f, 0.0f, 0.0f}, velocity[3] = {-300.0f, 0.0f, 0.0f};
  m_Body->processHit(1, BULLET, m_Part.get(), point, normal, velocity, 1);
  ASSERT_EQ(m_Body->getHitMarks().size(), 1);
  const CDamage::hitMark& mark = m_Body->getHitMarks()[0];
  // The point less the position is (1, 2, 0); its products with the three axis rows give (0, 2,
  // 1). Kept this way, a mark stays in place on a body that moves on before the decal is made.
  EXPECT_NEAR(mark.m_Point[0], 0.0f, 1e-6f);
  EXPECT_NEAR(mark.m_Point[1], 2.0f, 1e-6f);
  EXPECT_NEAR(mark.m_Point[2], 1.0f, 1e-6f);
  EXPECT_NEAR(mark.m_Normal[2], 1.0f, 1e-6f);
  EXPECT_NEAR(mark.m_Direction[2], -1.0f, 1e-6f);
}

TEST_F(DamageHitsTest, TheLocalInputDeviceFeelsHitsExplosionsAndCollisions)
{
  m_Body->processHit(1, BULLET, m_Part.get(), AT_ORIGIN, UP, DOWN_FAST, 1);
  EXPECT_TRUE(m_Body->m_Feedback.empty()) << "nobody drives it here";
  // Turns the feedback on after the first hit, which is why three events are counted and not four.
  m_Body->m_bInput = true;
  const double point[3] = {1.0, 2.0, 3.0};
  m_Body->processHit(1, BULLET, m_Part.get(), point, UP, DOWN_FAST, 2);
  const SExplosionInfo blast{7.5f, 0.0f};
  m_Body->applyExplosion(&blast, point, 1, nullptr, point, UP);
  SBodyContact contact;
  contact.m_Point = Vec3d{1.0, 2.0, 3.0};
  contact.m_Impulse = Vec3f{4.0f, 5.0f, 6.0f};
  m_Body->processCollision(contact);
  ASSERT_EQ(m_Body->m_Feedback.size(), 3u);
  // j = (v · n) / (1/M + 1/m) with M = 1 (no state) and m = 0.01; j × n × 50.
  const float j = -300.0f / (1.0f + 100.0f);
  // Event 7 carries the point and the impulse along the normal: j = -300 / 101 = -2.97, times 50
  // about -148.5.
  EXPECT_EQ(m_Body->m_Feedback[0].m_iEvent, 7);
  EXPECT_EQ(m_Body->m_Feedback[0].m_Data, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f, j * 50.0f, 0.0f}));
  EXPECT_EQ(m_Body->m_Feedback[1].m_iEvent, 8);
  // Event 8 carries the point and the first number of the explosion info, here 7.5.
  EXPECT_EQ(m_Body->m_Feedback[1].m_Data, (std::vector<float>{1.0f, 2.0f, 3.0f, 7.5f}));
  EXPECT_EQ(m_Body->m_Feedback[2].m_iEvent, 6);
  // Event 6 passes the contact's impulse on unscaled.
  EXPECT_EQ(m_Body->m_Feedback[2].m_Data, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}));
}

TEST(DamageExplosion, ExposureAndFragmentHits)
{
  const double explosion[3] = {0.0, 0.0, 0.0}, target[3] = {0.0, 10.0, 0.0};
  const float facing[3] = {0.0f, -1.0f, 0.0f}, away[3] = {0.0f, 1.0f, 0.0f};
  SExplosionExposure exposure;
  // The target is 10 above the blast with its surface turned down towards it, so the blast is
  // outside at distance 10.
  testExplosionExposure(explosion, target, facing, exposure);
  EXPECT_EQ(exposure.m_bInside, 0);
  EXPECT_FLOAT_EQ(exposure.m_fDistance, 10.0f);
  testExplosionExposure(explosion, target, away, exposure);
  // A surface turned away means the blast lies behind it, that is inside the shape, and the
  // distance is set to 0.
  EXPECT_EQ(exposure.m_bInside, 1);
  EXPECT_EQ(exposure.m_fDistance, 0.0f);

  CDamage damage;
  const SExplosionInfo twenty{5.0f, 20.0f};
  EXPECT_EQ(damage.countShrapnelHits(&twenty, exposure, nullptr, facing), 20) << "inside: every fragment";
  // Resets the exposure to neither inside nor at a distance. Half of the 20 fragments then hit.
  clearHitResult(exposure);
  EXPECT_EQ(damage.countShrapnelHits(&twenty, exposure, nullptr, facing), 10) << "no distance: c = 0.5";
  const SExplosionInfo none{5.0f, 0.4f};
  // Even the closest case gives no hit when the blast has less than one whole fragment.
  EXPECT_EQ(damage.countShrapnelHits(&none, exposure, nullptr, facing), 0);
}

TEST(DamageExplosion, TwentyFragmentsAtTenMetresOnATwoPiSquareMetreShapeHitOneTimeInTen)
{
  // A box whose face towards the blast has 2π m².
  CFGREADER reader;
  // The side is 2.506628, the root of 2π, so the end face measures 6.2832. Each of the six sides
  // is two triangles.
  reader.LoadFromText("[object 0]\nname = box\n"
                      "vertex = 0 0 0 0\nvertex = 1 2.506628 0 0\nvertex = 2 0 2.506628 0\nvertex = 3 2.506628 "
                      "2.506628 0\nvertex = 4 0 0 1\nvertex = 5 2.506628 0 1\nvertex = 6 0 2.506628 1\n"
                      "vertex = 7 2.506628 2.506628 1\n"
                      "face = 0 0 6 2\nface = 1 0 4 6\nface = 2 1 7 5\nface = 3 1 3 7\n"
                      "face = 4 0 5 4\nface = 5 0 1 5\nface = 6 2 7 3\nface = 7 2 6 7\n"
                      "face = 8 0 3 1\nface = 9 0 2 3\nface = 10 4 7 6\nface = 11 4 5 7\n[end]\n");
  Collision::CConvex node(nullptr, reader.GetBlock(0));
  Collision::CConvexInstance instance(nullptr, &node);
  // The area is taken from world geometry, which has to be brought up to date before the
  // projection.
  node.updateWorldGeometry(Math::Matrix<4, double>::identity(), instance);
  const float towards[3] = {0.0f, 0.0f, -1.0f};
  ASSERT_NEAR(projectedShapeArea(&instance, towards), 6.2832f, 1e-3f);

  // A fixed seed makes the 2000 draws repeat from run to run, so the bounds below cannot fail by
  // chance.
  TVK::CRandomizer::createInstance()->seed(12345);
  CDamage damage;
  const SExplosionInfo twenty{5.0f, 20.0f};
  SExplosionExposure exposure;
  exposure.m_fDistance = 10.0f;
  int hits = 0;
  for (int i = 0; i < 2000; ++i)
  {
    const std::int32_t n = damage.countShrapnelHits(&twenty, exposure, &instance, towards);
    // The expected number is 20 × 2π / (4π × 10²) = 0.1, a fraction that one draw turns into 0 or
    // 1.
    ASSERT_LE(n, 1);
    hits += n;
  }
  // 2000 × 0.1 = 200 hits are expected; the bounds leave 50 on either side.
  EXPECT_GT(hits, 150);
  EXPECT_LT(hits, 250);
  TVK::CRandomizer::closeInstance();
}

TEST_F(DamageHitsTest, HitEffectsPlaceTheirBatchObjectAndADecal)
{
  writeConfig("LuaScripts/WorldObjects/Spark.txt", "class_name = CBatchTrash\n");
  // The factory has to be in the world before the effect looks for it, and it is removed again
  // before its owner frees it.
  auto factory = std::make_unique<CBatchFactory>(1024 * 50 + 1, 0, &m_World);
  CBatchFactory* batches = factory.get();
  add(batches);
  m_Body->m_Velocity = Vec3f{10.0f, 0.0f, 0.0f};
  SDamageHit hit;
  hit.m_Point[1] = 1.0;
  hit.m_Direction[1] = -1.0f;
  hit.m_pPart = m_Part.get();
  // Given with length 2 on purpose, to show that the decal stores a unit vector.
  const float normal[3] = {0.0f, 2.0f, 0.0f};
  // The last three arguments are broadcast, show and no-decal. This effect is marked show-only, so
  // with show off it leaves neither object nor decal.
  m_Body->spawnHitEffect(hit, MT_MISC, BULLET, normal, true, false, false);
  EXPECT_FALSE(m_Body->hasDecals()) << "a show-only effect: no decal without the show flag";
  m_Body->spawnHitEffect(hit, MT_MISC, BULLET, normal, true, true, false);
  ASSERT_TRUE(m_Body->hasDecals());
  const decalSet::SEntry& entry = m_Body->getDecalSet()->m_Entries[0];
  EXPECT_EQ(entry.m_Id, 5);
  EXPECT_FLOAT_EQ(entry.m_fSize, 0.05f);
  EXPECT_EQ(entry.m_Material, 3);
  EXPECT_EQ(entry.m_Optional[1], 1.0f) << "the normal, normalised";
  EXPECT_EQ(entry.m_Stretch[0], 1.0f);
  // The reverse of the hit direction (0, -1, 0).
  EXPECT_EQ(entry.m_Reversed[1], 1.0f);
  ASSERT_EQ(batches->getHandlerCount(), 1);
  EXPECT_EQ(batches->getHandler(0)->getObjectCount(), 1) << "one object, for the shown effect";
  m_Body->spawnHitEffect(hit, MT_MISC, BULLET, normal, true, true, true);
  EXPECT_EQ(m_Body->getDecalCount(), 1) << "no-decal flag";
  m_Body->spawnHitEffect(hit, 11, BULLET, normal, true, true, false);
  // The second object comes from the call with the no-decal flag, which suppresses the decal and
  // not the object; type 11 adds nothing.
  EXPECT_EQ(batches->getHandler(0)->getObjectCount(), 2) << "type 11 is none";
  remove(batches);
}

TEST_F(DamageHitsTest, EffectClassesActOnTheirObject)
{
  // Each material key names an effect config, and the class_name in that config decides which
  // record type the placed object has.
  writeConfig("LuaScripts/WorldObjects/Shell.txt",
              "HitMiscEffect = \"Boom.txt\"\nHitArmorEffect = \"Trash.txt\"\nHitMetalEffect = \"Anim.txt\"\n");
  writeConfig("Boom.txt", "class_name = CBatchExplosion\n");
  writeConfig("Trash.txt", "class_name = CBatchTrash\n");
  writeConfig("Anim.txt", "class_name = CBatchTrashAnimated\n");
  CBatchFactory batches(1024 * 51 + 1, 0, &m_World);
  add(&batches);
  m_Body->m_Velocity = Vec3f{10.0f, 0.0f, 0.0f};
  SDamageHit hit;
  hit.m_Point[1] = 1.0;
  hit.m_Direction[1] = -1.0f;
  const float normal[3] = {0.0f, 1.0f, 0.0f};
  // The last object of the path's handler.
  const auto last = [&](const char* path) -> const SBatchObject* {
    CBatchHandler* handler = batches.findHandlerByScript(path);
    // Picks the newest live record, and gives null when the path has no handler, so the asserts
    // below catch an effect that was not placed.
    return handler ? handler->getRecordAddress(handler->getObjectCount() - 1, CBatchHandler::AREA_LIVE) : nullptr;
  };
  m_Body->spawnHitEffect(hit, MT_MISC, "LuaScripts/WorldObjects/Shell.txt", normal, true, false, false);
  const auto* placed = static_cast<const SBatchExplosionRecord*>(last("Boom.txt"));
  ASSERT_NE(placed, nullptr);
  // The explosion is set 0.01 beyond the hit point: 1.0 - 0.01. The trash object further down
  // stays exactly at 1.0.
  EXPECT_DOUBLE_EQ(placed->m_Position[1], 0.99);
  EXPECT_EQ(placed->m_Direction[1], 1.0f) << "without HaveDirection: along the surface normal";
  EXPECT_EQ(placed->m_Velocity[0], 10.0f) << "no decal key: the body's velocity";
  EXPECT_EQ(placed->m_Flags & SBatchObject::BOF_BROADCAST, SBatchObject::BOF_BROADCAST);
  m_Body->spawnHitEffect(hit, MT_ARMOR, "LuaScripts/WorldObjects/Shell.txt", normal, false, false, false);
  const auto* trash = static_cast<const SBatchTrashRecord*>(last("Trash.txt"));
  ASSERT_NE(trash, nullptr);
  EXPECT_EQ(trash->m_Position[1], 1.0);
  // The body's velocity plus a random scatter, hence the tolerance of 2; the animated trash below
  // takes the velocity exactly.
  EXPECT_NEAR(trash->m_Velocity[0], 10.0f, 2.0f);
  // The broadcast argument was false for this call, so the flag is absent.
  EXPECT_EQ(trash->m_Flags & SBatchObject::BOF_BROADCAST, 0);
  m_Body->spawnHitEffect(hit, MT_METAL, "LuaScripts/WorldObjects/Shell.txt", normal, true, false, false);
  const auto* anim = static_cast<const SBatchTrashAnimatedRecord*>(last("Anim.txt"));
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->m_Velocity[0], 10.0f);
  // Along +x the frame's second row is (0, 0, 1): a quarter turn about x, no roll.
  EXPECT_NEAR(anim->m_Orientation[3], 0.70710678f, 1e-6f);
  // A quarter turn has cos 45° = sin 45° = 0.7071 in both parts. The absolute value leaves the
  // sense of the turn open.
  EXPECT_NEAR(std::fabs(anim->m_Orientation[0]), 0.70710678f, 1e-6f);
  remove(&batches);
}

TEST_F(DamageHitsTest, ArmourByNodeThenNameThenDefault)
{
  CDamagedBody* body = makeBody(1, GOT_PLANE, "energyloss = Wing^3, 1, 5, 6\nenergyloss = \"\", 0, 1, 2\n");
  SDamageHit hit;
  // A hit without a part gets the default row, by address, not a copy.
  EXPECT_EQ(body->getArmorFor(hit), &body->getDefaultEnergyLoss());
  EXPECT_EQ(body->getArmorFor(hit)->m_fArmor, 1.0f);
  hit.m_pPart = m_Part.get();
  ASSERT_NE(body->getArmorFor(hit), nullptr);
  // The third value of an energyloss row is the armour: 5 for Wing^3 against 1 in the default.
  EXPECT_EQ(body->getArmorFor(hit)->m_fArmor, 5.0f);
  auto other = makePart("Tail");
  hit.m_pPart = other.get();
  // A part that no row names also ends at the default rather than at null.
  EXPECT_EQ(body->getArmorFor(hit), &body->getDefaultEnergyLoss());
}

TEST_F(DamageHitsTest, ModelNodesPointAtTheirArmourByIndex)
{
  std::filesystem::create_directories("collision");
  std::filesystem::copy_file(std::filesystem::path(std::getenv("KALVEX_SOURCE_DIR")) / "data/collision/box.col",
                             "collision/box.col");
  CDamagedBody* body =
    makeBody(1, GOT_PLANE, "collisionbody = collision/box.col\nenergyloss = box, 1, 9, 10\nenergyloss = Fin, 1, 3, 4\n");
  ASSERT_NE(body->getMainShape(), nullptr);
  const Collision::CConvex* box = body->getMainShape()->getTemplate()->findNode("box");
  ASSERT_NE(box, nullptr);
  // Another node of the same index is answered through the index, whatever its name.
  auto stranger = makePart("Stranger", box->getIndex());
  SDamageHit hit;
  hit.m_pPart = stranger.get();
  // The index is tried before the name: Stranger has no row of its own and still gets the armour 9
  // of box. A part with a wrong index would thus take another node's armour.
  ASSERT_EQ(body->getArmorFor(hit), body->getEnergyLoss("box"));
  EXPECT_EQ(body->getArmorFor(hit)->m_fArmor, 9.0f);
  // One past the box's index, so the index leads nowhere and the lookup goes on to the name.
  auto fin = makePart("Fin", box->getIndex() + 1);
  hit.m_pPart = fin.get();
  EXPECT_EQ(body->getArmorFor(hit)->m_fArmor, 3.0f) << "a name that is no node of the model: by name";
}
