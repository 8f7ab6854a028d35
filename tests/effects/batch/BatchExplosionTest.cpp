// Batch explosions made through the factory: where and how a spawner places them, their timing
// and animation, the variant draw, their drift, and the explosion pass taking each blast once.
#include "BatchWorld.h"

#include "effects/batch/BatchExplosion.h"
#include "interfaces/mission/MissionManager.h"
#include "platform/CrtRandom.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace BatchTest;

namespace
{
// The same relative path names the script when it is written, when an object is spawned and when
// the handler is looked up, so all three must use the identical string.
constexpr const char* PLAIN = "LuaScripts/WorldObjects/Explosions/Plain.txt";
constexpr const char* DIRECTED = "LuaScripts/WorldObjects/Explosions/Directed.txt";
constexpr const char* TIMED = "LuaScripts/WorldObjects/Explosions/Timed.txt";
// Fifty steps make one second. Expected frame counts and drift distances below are worked out from
// this value, so changing it changes them too.
constexpr float BATCH_EXPLOSION_STEP = 0.02f;
// Each component of a unit vector leaning at 45 degrees, cos 45° = sin 45°.
constexpr float HALF_SQRT2 = 0.70710678f;

// The image of (1, 0, 0) under the record's quaternion (x, y, z, w).
Vec3f forwardOf(const SBatchObject& record)
{
  // The result is the first column of the rotation matrix and holds only for a unit quaternion.
  // With y = w = 0.7071, a quarter turn about the vertical, it gives (1 - 2 × 0.5, 0, -2 × 0.5) =
  // (0, 0, -1).
  const float x = record.m_Orientation[0], y = record.m_Orientation[1], z = record.m_Orientation[2],
              w = record.m_Orientation[3];
  return {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y)};
}

// Gives each test a started factory and three scripts: one with defaults only, one placed by its
// motion, and one with explicit blast, timing and animation values. Tests needing other settings
// write their own script before spawning from it.
class BatchExplosion : public BatchWorld
{
protected:
  void SetUp() override
  {
    BatchWorld::SetUp();
    write(PLAIN, "class_name = CBatchExplosion\n");
    write(DIRECTED, "class_name = CBatchExplosion\nHaveDirection = 1\n");
    write(TIMED, "class_name = CBatchExplosion\nRadius = 5\nTNT_equ = 2\nLiveTime = 6\n"
                 "Ranges = 3, 0.0, 0.5, 0.25\nAnimation = 131077\n");
    m_Factory = start();
    // A fatal failure in SetUp makes gtest skip the test body, so tests can use m_Factory without
    // checking it again.
    ASSERT_NE(m_Factory, nullptr);
  }

  // The static_cast is unchecked, so the path must name a script whose class is CBatchExplosion.
  // EXPECT is used because the ASSERT macros cannot return from a non-void function; callers must
  // test the result themselves before using it.
  SBatchExplosionRecord* spawn(const char* path)
  {
    auto* record = static_cast<SBatchExplosionRecord*>(m_World.spawnBatchObject(path, SBatchExplosionRecord::SIZE));
    EXPECT_NE(record, nullptr) << path;
    return record;
  }
  // Null means either that no handler was found for the script or that the one found is of another
  // class, since dynamic_cast gives null in both cases.
  CBatchExplosion* handler(const char* path)
  {
    return dynamic_cast<CBatchExplosion*>(m_Factory->findHandlerByScript(path));
  }

  CBatchFactory* m_Factory = nullptr;
};
} // namespace

TEST_F(BatchExplosion, TheRecordLayoutAndANewRecord)
{
  // Spawning passes the struct's SIZE while the handler reports its own record size; both have to
  // stay at 208 for the cast in spawn to read the fields correctly.
  EXPECT_EQ(sizeof(SBatchExplosionRecord), 208u);
  CBatchExplosion* timed = handler(TIMED);
  ASSERT_NE(timed, nullptr);
  EXPECT_EQ(timed->getRecordSize(), 208);
  EXPECT_EQ(timed->getPoolCapacity(), 2048);
  EXPECT_STREQ(timed->getClassName(), "CBatchExplosion");
  EXPECT_EQ(timed->getKind(), 21);
  // The script holds 131077 = 2 × 65536 + 5, so masking off the upper half leaves 5.
  EXPECT_EQ(timed->getAnimation(), 5) << "the low 16 bits";
  SBatchExplosionRecord* record = spawn(TIMED);
  ASSERT_NE(record, nullptr);
  // An age of -100 lies below any delay of zero or more, so the blast of a record that has not
  // been stepped counts as pending.
  EXPECT_EQ(record->m_fAge, -100.0f);
  EXPECT_EQ(record->m_iOwner, -1);
  EXPECT_EQ(record->m_iFollowed, -1);
  EXPECT_EQ(record->m_uBlastDone, 0);
  // Masking both flags and comparing with one checks two things at once: broadcast is set and
  // sound is still clear.
  EXPECT_EQ(record->m_Flags & (SBatchObject::BOF_BROADCAST | SBatchObject::BOF_SOUND), SBatchObject::BOF_BROADCAST);
  // The variant is drawn at random, so only its bound is checked: the first value of Ranges is 3,
  // giving 0, 1 or 2.
  EXPECT_LT(record->m_uVariant, 3u);
  // The random yaw: the forward axis stays level.
  EXPECT_NEAR(forwardOf(*record).y, 0.0f, 1e-6f);
  // Element 1 is the vertical part of row 0, so the matrix is held to the same level forward axis
  // as the quaternion above.
  EXPECT_NEAR(record->m_Matrix[1], 0.0f, 1e-6f);
  EXPECT_EQ(record->m_Matrix[15], 1.0f);
}

// Without HaveDirection the surface normal decides: it is kept within 45 degrees of up, raised to
// 45 when it leans further, and replaced by straight up when it is missing or points down. With
// HaveDirection the normal is ignored and the explosion faces against the motion, or up when there
// is none.
TEST_F(BatchExplosion, PlacementByTheSurfaceNormalOrTheMovingDirection)
{
  // Only about 6 degrees above the horizon (0.1 up for 1 across), so the placement has to lift it
  // to 45 while keeping its heading along x.
  const float tilted[3] = {1.0f, 0.1f, 0.0f};
  const float down[3] = {0.0f, -1.0f, 0.0f};
  const float along[3] = {0.0f, 0.0f, 1.0f};
  // Its length is √5 = 2.236, so it normalises to (0, 0.894, 0.447). That is about 27 degrees from
  // up, inside the limit, and the lean is left alone.
  const float steep[3] = {0.0f, 2.0f, 1.0f};
  const struct
  {
    const char* name;
    const char* path;
    const float* moving;
    const float* normal;
    Vec3f direction;
  } cases[] = {
    {"a steep normal leans to 45 degrees", PLAIN, along, tilted, {HALF_SQRT2, HALF_SQRT2, 0.0f}},
    {"a normal below the horizon", PLAIN, along, down, {0.0f, 1.0f, 0.0f}},
    {"no normal", PLAIN, along, nullptr, {0.0f, 1.0f, 0.0f}},
    {"a normal within 45 degrees of up", PLAIN, nullptr, steep, {0.0f, 0.8944272f, 0.4472136f}},
    {"HaveDirection: back along the motion", DIRECTED, along, tilted, {0.0f, 0.0f, -1.0f}},
    {"HaveDirection without motion", DIRECTED, nullptr, tilted, {0.0f, 1.0f, 0.0f}},
  };
  const double at[3] = {10.0, 20.0, 30.0};
  // The turn about the direction differs between spawns, so each case is repeated to check that
  // the results do not depend on it.
  for (const auto& c : cases)
    for (int roll = 0; roll < 4; ++roll)
    {
      SCOPED_TRACE(c.name);
      SBatchExplosionRecord* record = spawn(c.path);
      ASSERT_NE(record, nullptr);
      setupExplosionObject(record, c.moving, at, 0.25f, c.normal);
      EXPECT_EQ(record->m_Position[2], 30.0);
      EXPECT_EQ(record->m_fDelay, 0.25f);
      for (int i = 0; i < 3; ++i)
      {
        EXPECT_NEAR(record->m_Direction[i], c.direction[i], 1e-6f) << i;
        // Row 0 is the direction whatever the roll, and so is the quaternion's forward axis.
        EXPECT_NEAR(record->m_Matrix[i], c.direction[i], 1e-6f) << i;
        // The tolerance is wider here because the axis is rebuilt from products of quaternion
        // components, which adds rounding.
        EXPECT_NEAR(forwardOf(*record)[i], c.direction[i], 1e-5f) << i;
      }
      // An orthonormal frame.
      const float* m = record->m_Matrix;
      // Rows start every four floats. The dot product of a row with itself must be 1 and with
      // another row 0, which catches scaling and skew that the check of row 0 alone would miss.
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
          EXPECT_NEAR(m[a * 4] * m[b * 4] + m[a * 4 + 1] * m[b * 4 + 1] + m[a * 4 + 2] * m[b * 4 + 2], a == b ? 1.0f : 0.0f,
                      1e-5f);
    }
}

TEST_F(BatchExplosion, DelayLiveTimeAndAnimation)
{
  CBatchExplosion* timed = handler(TIMED);
  ASSERT_NE(timed, nullptr);
  SBatchExplosionRecord* record = spawn(TIMED);
  ASSERT_NE(record, nullptr);
  const double at[3] = {100.0, 21.0, 100.0};
  setupExplosionObject(record, nullptr, at, 0.5f, nullptr);
  // Fixes the drawn variant so that the animation range is known. The third variant is shifted by
  // 2 × 0.25, which moves the range 0.0 to 0.5 up to 0.5 to 1.0.
  record->m_uVariant = 2;
  int frames = 0;
  std::uint8_t least = 255, most = 0;
  // The cap of 1000 frames, 20 seconds, ends the test if the explosion never expires.
  while (timed->getObjectCount() > 0 && frames < 1000)
  {
    m_World.simulateFrame(BATCH_EXPLOSION_STEP);
    ++frames;
    // Once the pool is empty the record has been removed, so the checks below must not read
    // through the pointer.
    if (timed->getObjectCount() == 0)
      break;
    // Frame 25 lands on the delay, 25 × 0.02 = 0.5, where rounding can fall either way. The
    // animation checks therefore skip 0.001 on both sides, while the blast check compares the
    // record's own accumulated age.
    const float age = float(frames) * BATCH_EXPLOSION_STEP;
    // The blast is due from the step that takes the age to the delay.
    EXPECT_EQ(CBatchExplosion::isBlastPendingOrDone(*record), record->m_fAge < 0.5f) << age;
    EXPECT_EQ(record->m_ArgIds[0], 5);
    EXPECT_EQ(record->m_ArgIds[1], 5);
    if (age < 0.5f - 0.001f)
      EXPECT_EQ(record->m_ArgValues[0], 0) << age;
    else if (age > 0.5f + 0.001f)
    {
      least = std::min(least, record->m_ArgValues[0]);
      most = std::max(most, record->m_ArgValues[0]);
      EXPECT_TRUE(record->m_Flags & SBatchObject::BOF_SOUND) << "the sound starts after the delay";
    }
  }
  // 6.5 s is 325 steps of 0.02; the tolerance allows one step either way for the accumulated
  // rounding.
  EXPECT_NEAR(float(frames) * BATCH_EXPLOSION_STEP, 6.5f, 0.021f) << "removed once its age passes delay + LiveTime";
  EXPECT_EQ(most, 255);
  // The range starts at 0.5, and 0.5 × 255 = 127.5 is stored as a byte. The few units above it
  // allow for the first sampled frame already being slightly into the animation.
  EXPECT_GE(least, 127);
  EXPECT_LE(least, 130);
}

// The physics generator is shared state, so a needless step would shift every later draw. It may
// advance only when there are at least two variants to choose from.
TEST_F(BatchExplosion, TheVariantDrawStepsThePhysicsGeneratorOnlyForAChoice)
{
  write("LuaScripts/WorldObjects/Explosions/One.txt", "class_name = CBatchExplosion\nRanges = 1, 0, 1, 0\n");
  write("LuaScripts/WorldObjects/Explosions/Two.txt", "class_name = CBatchExplosion\nRanges = 2, 0, 1, 0\n");
  // Two values are too few for Ranges, so the whole line is disregarded, its count of 3 included,
  // and no draw takes place.
  write("LuaScripts/WorldObjects/Explosions/Short.txt", "class_name = CBatchExplosion\nRanges = 3, 0.5\n");
  write("LuaScripts/WorldObjects/Explosions/None.txt", "class_name = CBatchExplosion\nRanges = 0, 0, 1, 0\n");
  MissionManagerSpace::MissionManager* mission = m_World.getMissionManager();
  ASSERT_NE(mission, nullptr);
  MissionManagerSpace::CPhysicsRandom& random = mission->getPhysicsRandom();
  const struct
  {
    const char* path;
    bool steps;
  } cases[] = {{"LuaScripts/WorldObjects/Explosions/One.txt", false},
               {"LuaScripts/WorldObjects/Explosions/Two.txt", true},
               {"LuaScripts/WorldObjects/Explosions/Short.txt", false},
               {"LuaScripts/WorldObjects/Explosions/None.txt", false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.path);
    // Reseeded for every case, because the two-variant script leaves the generator advanced.
    random.set(12345u);
    SBatchExplosionRecord* record = spawn(c.path);
    ASSERT_NE(record, nullptr);
    const std::uint32_t next = MissionManagerSpace::CPhysicsRandom::next(12345u);
    // An unchanged state also shows that the random yaw of a new record does not come from this
    // generator.
    EXPECT_EQ(random.get(), c.steps ? next : 12345u);
    // The variant is the stepped state modulo the count, so it can be predicted from the seed.
    EXPECT_EQ(record->m_uVariant, c.steps ? next % 2u : 0u);
  }
  CBatchExplosion* shortRanges = handler("LuaScripts/WorldObjects/Explosions/Short.txt");
  ASSERT_NE(shortRanges, nullptr);
  EXPECT_EQ(shortRanges->getVariantCount(), 1) << "fewer than four values keep the defaults";
  // A count of 0 is raised to 1, so variant 0 always exists.
  EXPECT_EQ(handler("LuaScripts/WorldObjects/Explosions/None.txt")->getVariantCount(), 1);
}

TEST_F(BatchExplosion, DriftAttenuationAndAnAnimationTimeOfNone)
{
  write("LuaScripts/WorldObjects/Explosions/Still.txt",
        "class_name = CBatchExplosion\nSpeedAttenuation = 1.5\nAnimationTime = 0\n");
  write("LuaScripts/WorldObjects/Explosions/Drifting.txt", "class_name = CBatchExplosion\nSpeedAttenuation = 0.5\n");
  const struct
  {
    const char* path;
    // The distance covered in the second step, after the first has slowed the drift. An
    // attenuation of 0.5 halves 10 to 5, giving 5 × 0.02 = 0.1; 1.5 stops the explosion instead of
    // reversing it.
    float secondStep;
    std::uint8_t value;
  } cases[] = {{"LuaScripts/WorldObjects/Explosions/Still.txt", 0.0f, 252},
               {"LuaScripts/WorldObjects/Explosions/Drifting.txt", 0.1f, 12}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.path);
    SBatchExplosionRecord* record = spawn(c.path);
    ASSERT_NE(record, nullptr);
    auto* explosions = dynamic_cast<CBatchExplosion*>(record->m_pHandler);
    ASSERT_NE(explosions, nullptr);
    const double at[3] = {0.0, 0.0, 0.0};
    setupExplosionObject(record, nullptr, at, 0.0f, nullptr);
    record->m_Velocity[0] = 10.0f;
    ASSERT_TRUE(explosions->stepObject(BATCH_EXPLOSION_STEP, record));
    // The first step still moves at full speed, 10 × 0.02 = 0.2, whatever the attenuation: the
    // position advances before the speed is reduced.
    EXPECT_NEAR(record->m_Position[0], 0.2, 1e-6);
    ASSERT_TRUE(explosions->stepObject(BATCH_EXPLOSION_STEP, record));
    EXPECT_NEAR(record->m_Position[0], 0.2 + c.secondStep, 1e-6);
    // Without an animation time the end value shows at once (0.99 × 255); else 0.04 s of 1 s.
    EXPECT_EQ(record->m_ArgValues[0], c.value);
  }
}

TEST_F(BatchExplosion, AnExplosionOnABodyTakesItsMotionAndSnapsOntoItAtTheFirstStep)
{
  SBatchExplosionRecord* record = spawn(PLAIN);
  ASSERT_NE(record, nullptr);
  const double at[3] = {5.0, 6.0, 7.0};
  setupExplosionObject(record, nullptr, at, 0.0f, nullptr);
  // A null body is accepted and leaves the record unlinked.
  inheritBodyVelocity(nullptr, at, record);
  EXPECT_EQ(record->m_iFollowed, -1) << "nothing without a body";
  // A followed body that left the world leaves the explosion where it was placed.
  record->m_iFollowed = 0x7FFF0000;
  auto* explosions = dynamic_cast<CBatchExplosion*>(record->m_pHandler);
  ASSERT_TRUE(explosions->stepObject(BATCH_EXPLOSION_STEP, record));
  // The failed lookup clears the link, so later steps do not search for the body again.
  EXPECT_EQ(record->m_iFollowed, -1);
  EXPECT_EQ(record->m_Position[0], 5.0);
}

TEST_F(BatchExplosion, TheBlastIsPendingThroughTheDelayAndTheRecordKeepsItsOwnStrength)
{
  CBatchExplosion* timed = handler(TIMED);
  ASSERT_NE(timed, nullptr);
  // Built on its own without a world. Value-initialisation leaves the blast mark clear and the
  // record's strength at 0, which the checks below rely on.
  SBatchExplosionRecord record{};
  record.m_fDelay = 0.5f;
  record.m_fAge = 0.4f;
  EXPECT_TRUE(CBatchExplosion::isBlastPendingOrDone(record));
  // The comparison is strict: an age equal to the delay is already due. False is thus the one
  // answer that lets a blast be applied, and it requires the delay to be over and the mark to be
  // clear.
  record.m_fAge = 0.5f;
  EXPECT_FALSE(CBatchExplosion::isBlastPendingOrDone(record));
  CBatchExplosion::markBlastDone(record, true);
  EXPECT_TRUE(CBatchExplosion::isBlastPendingOrDone(record));
  EXPECT_EQ(timed->getTNTEquivalent(record), 2.0f) << "0 takes the handler's";
  // A non-zero strength in the record takes precedence over the handler's, so changing the
  // handler, which is shared by its records, affects only those still holding 0.
  record.m_fTNTEquivalent = 7.5f;
  EXPECT_EQ(timed->getTNTEquivalent(record), 7.5f);
  timed->setTNTEquivalent(3.0f);
  EXPECT_EQ(timed->getTNTEquivalent(record), 7.5f) << "another aircraft's strength leaves it";
  EXPECT_EQ(timed->getTNTEquivalent(), 3.0f);
}

TEST_F(BatchExplosion, OrientationHelpers)
{
  SBatchExplosionRecord* record = spawn(PLAIN);
  ASSERT_NE(record, nullptr);
  record->m_Direction[0] = record->m_Direction[2] = 0.0f;
  record->m_Direction[1] = 1.0f;
  const float north[3] = {0.0f, 0.0f, 1.0f};
  // Unlike the placement by setupExplosionObject, the direction ends up in row 1 and the given
  // vector in row 0. Row 2 is their cross product, (0, 0, 1) × (0, 1, 0) = (-1, 0, 0).
  CBatchExplosion::orientAlongDirectionWithUp(record, north);
  const float expected[3][3] = {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}};
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(record->m_Matrix[row * 4 + i], expected[row][i], 1e-6f) << row << " " << i;
  EXPECT_NEAR(forwardOf(*record).z, 1.0f, 1e-6f);

  // Half the 0.001 limit; so short a vector gives no dependable heading, and the previous
  // orientation is kept.
  float tiny[3] = {0.0005f, 0.0f, 0.0f};
  const float before[4] = {record->m_Orientation[0], record->m_Orientation[1], record->m_Orientation[2],
                           record->m_Orientation[3]};
  orientBatchObject(record, tiny, false);
  EXPECT_EQ(record->m_Orientation[3], before[3]) << "0.001 or shorter changes nothing";
  float direction[3] = {0.0f, 0.0f, -3.0f};
  // With true the caller's array is overwritten, (0, 0, -3) becoming (0, 0, -1), so a caller
  // needing the original length must save it first.
  orientBatchObject(record, direction, true);
  EXPECT_EQ(direction[2], -1.0f) << "normalised in place";
  EXPECT_NEAR(forwardOf(*record).z, -1.0f, 1e-6f);
}

TEST_F(BatchExplosion, TheShippedExplosionsCarryTheirDamage)
{
  // Every shipped explosion loads as the handler; the bomb and rocket explosions carry a reach,
  // a strength, fragments and both armour blocks; a bullet's puff harms nothing and is short.
  const fs::path data = fs::path(KALVEX_BATCH_PROJECTILE).parent_path().parent_path().parent_path().parent_path();
  // The data root is found by climbing four levels from the projectile file, so moving that file
  // to another depth breaks this path.
  const fs::path shipped = data / "LuaScripts/WorldObjects/Explosions";
  // Craters go only with the ground bursts of bombs and rockets. Fuel tank and aircraft
  // detonations have a blast but no fragments, so the three flags are checked independently.
  const struct
  {
    const char* file;
    bool damaging;
    bool fragments;
    bool crater;
  } cases[] = {{"Bomb/Ground.txt", true, true, true},     {"Bomb/Air.txt", true, true, false},
               {"Rocket/Ground.txt", true, true, true},   {"Rocket/Air.txt", true, true, false},
               {"Shell/Ground.txt", true, true, false},   {"Detonation/FuelTank.txt", true, false, false},
               {"Bullet/Ground.txt", false, false, false}, {"Bullet/Metal.txt", false, false, false},
               {"Detonation/PlaneAir.txt", true, false, false}, {"Detonation/PlaneGnd.txt", true, false, false},
               {"Detonation/PlaneWtr.txt", true, false, false}};
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(shipped))
    if (entry.is_regular_file())
    {
      const std::string relative = fs::relative(entry.path(), shipped).generic_string();
      // The shipped files are copied into the test's own script tree, keeping their subfolders, so
      // the factory loads them by path like the scripts written above. The lambda is called at
      // once and returns the whole file as a string.
      write("LuaScripts/WorldObjects/Explosions/Shipped/" + relative, [&] {
        std::ifstream in(entry.path());
        return std::string(std::istreambuf_iterator<char>(in), {});
      }());
      ++files;
    }
  // Adding or removing a shipped explosion means updating this number; it also catches a copy that
  // picked up too few files.
  EXPECT_EQ(files, 22);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.file);
    const std::string path = std::string("LuaScripts/WorldObjects/Explosions/Shipped/") + c.file;
    CBatchExplosion* explosion = handler(path.c_str());
    ASSERT_NE(explosion, nullptr);
    EXPECT_EQ(explosion->getRadius() > 0.001f, c.damaging);
    EXPECT_EQ(explosion->getTNTEquivalent() > 0.0f, c.damaging);
    // A null pointer means the script has no such armour block, so its presence must agree with
    // the radius and strength.
    EXPECT_EQ(explosion->getBlastArmorParameters() != nullptr, c.damaging);
    EXPECT_EQ(explosion->getShrapnelQuantity() > 0.0f, c.fragments);
    EXPECT_EQ(explosion->getShrapnelArmorParameters() != nullptr, c.fragments);
    EXPECT_EQ(explosion->getGroundImages().size(), c.crater ? 1u : 0u);
    if (!c.damaging)
    {
      EXPECT_EQ(explosion->getLiveTime(), 1.0f);
    }
  }
}
