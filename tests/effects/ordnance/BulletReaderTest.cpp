// The projectile record filled from configuration texts, read back at the engine's offsets.
#include "effects/ordnance/BulletAiming.h"
#include "effects/ordnance/BulletReader.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "platform/CrtRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

using namespace SimulationSystem;
using TVK::BulletParameters;

namespace
{
// Builds a record from configuration text, which the tests inspect by member or through at(). Both
// checks are EXPECTs, so a text that fails to load or read marks the test failed while the caller
// still gets a record, never a null pointer.
std::unique_ptr<BulletParameters> read(const std::string& text)
{
  CFGREADER config;
  EXPECT_TRUE(config.LoadFromText(text, "Bullet.txt"));
  auto record = std::make_unique<BulletParameters>();
  EXPECT_TRUE(readBulletParameters(record.get(), &config));
  return record;
}

// The offset counts bytes from the start of the record and the caller picks T, so a wrong T reads
// the wrong bytes without a diagnostic. Copying with memcpy keeps the read defined whatever the
// alignment or member type there.
template <class T>
T at(const BulletParameters& record, std::size_t offset)
{
  T value;
  std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&record) + offset, sizeof(T));
  return value;
}
} // namespace

TEST(BulletReader, AnEmptyBlockGivesTheDefaultsAtTheirOffsets)
{
  const auto record = read("");
  const struct
  {
    std::size_t m_Offset;
    float m_fValue;
  } floats[] = {{0, 5.0f},         {4, 0.2f},       {12, 2.0f},        {16, 8.0f},        {20, 0.2f},
                {24, 650.0f},      {32, 0.425f},    {36, 5000.0f},     {328, 745.0f},     {332, 10000.0f},
                {340, 0.0113f},    {344, 0.0113f},  {380, 0.73f},      {384, 1.7f},
                {388, 0.194f},     {392, 0.375f},   {396, 0.313f},     {412, 1.0f},       {1600, 1.0f},
                {1620, 0.1f},      {1624, 0.34906587f}, {1628, 0.2f}, {1632, 0.5235988f}, {1636, 0.17453294f},
                {1640, 10.0f},     {1644, 10.0f},   {1648, 0.5235988f}};
  // The checks go on after a mismatch, and the streamed offset tells which field moved or changed
  // its default.
  for (const auto& entry : floats)
    EXPECT_FLOAT_EQ(at<float>(*record, entry.m_Offset), entry.m_fValue) << entry.m_Offset;
  // The tracer length keys belong to the batch projectiles' own reader.
  EXPECT_EQ(at<float>(*record, 372), 300.0f);
  // The record holds the cross-section π R², not the radius: the default 0.00395 gives about
  // 4.9e-5.
  EXPECT_FLOAT_EQ(at<float>(*record, 400), float(M_PI) * 0.00395f * 0.00395f);
  EXPECT_EQ(at<std::uint8_t>(*record, 40), 1);
  EXPECT_EQ(at<std::uint8_t>(*record, 42), 0);
  EXPECT_EQ(at<std::uint8_t>(*record, 416), 1);
  EXPECT_EQ(at<std::uint8_t>(*record, 428), 0);
  EXPECT_EQ(at<char>(*record, 440), '\0');
}

TEST(BulletReader, KeysLandInTheirFields)
{
  const auto record = read("Mass = 0.05\nR = 0.01\nEngineEffectStopTime = 0\nVelAngMax = 30\nOrientDev = 90\n"
                           "Deviation = 0.5\nEngineThrust = 120\nFuseArmDelay = 0.3\nHitDefaultDelay = 0.02\n"
                           "HitGround = \"LuaScripts/WorldObjects/Explosions/Ground.txt\"\nTargeting = \"aim\"\n"
                           "ArmorParameters = 10, 0.02, 800, 0\nCalcWind = 1\nKPhi = 3\n");
  // One Mass key fills both offsets, 340 and 344, just as both share the default 0.0113.
  EXPECT_EQ(at<float>(*record, 340), 0.05f);
  EXPECT_EQ(at<float>(*record, 344), 0.05f);
  EXPECT_FLOAT_EQ(at<float>(*record, 400), float(M_PI) * 0.01f * 0.01f);
  // A stop time of 0 is not stored as it stands: the field reads 0.1.
  EXPECT_EQ(at<float>(*record, 16), 0.1f);
  // Angles are written in degrees and stored in radians: 30 becomes 0.5236 and OrientDev = 90
  // becomes 1.5708.
  EXPECT_FLOAT_EQ(at<float>(*record, 1632), 0.5235988f);
  EXPECT_FLOAT_EQ(at<float>(*record, 1648), 1.5707964f);
  // The references default to the values read before them.
  EXPECT_EQ(at<float>(*record, 20), 0.5f);
  EXPECT_EQ(at<float>(*record, 28), 120.0f);
  // Giving FuseArmDelay also sets this flag, which stays 0 for an empty text.
  EXPECT_EQ(at<std::uint8_t>(*record, 428), 1);
  EXPECT_EQ(at<float>(*record, 432), 0.3f);
  EXPECT_EQ(at<float>(*record, 436), 0.02f);
  EXPECT_STREQ(record->m_sEffects[2], "LuaScripts/WorldObjects/Explosions/Ground.txt");
  EXPECT_STREQ(record->m_sEffects[8], "aim");
  EXPECT_EQ(record->m_Armor[0].m_fPenetration, 0.02f);
  EXPECT_EQ(at<std::uint8_t>(*record, 42), 1);
  // With the direction following the velocity the phase keys are not read.
  EXPECT_EQ(record->m_fKPhi, 0.0f);
}

// KJ is stored as its inverse, so 4 reads back as 0.25. Zero and negative values give 1 instead of
// a division by zero or a negative factor, and NoDirecion = 1 leaves the default 1 even with KJ =
// 4 in the text.
TEST(BulletReader, PhaseKeysOnlyForOwnDirectionAndANonPositiveInertiaReadsAsOne)
{
  const struct
  {
    const char* m_sText;
    float m_fKPhi;
    float m_fInverseKJ;
  } cases[] = {{"NoDirecion = 1\nKPhi = 3\nKJ = 4\n", 0.0f, 1.0f},
               {"NoDirecion = 0\nKPhi = 3\nKPhiAcc = -2\nKJ = 4\n", 3.0f, 0.25f},
               {"NoDirecion = 0\nKJ = 0\n", 0.0f, 1.0f},
               {"NoDirecion = 0\nKJ = -2\n", 0.0f, 1.0f}};
  for (const auto& entry : cases)
  {
    const auto record = read(entry.m_sText);
    EXPECT_EQ(at<float>(*record, 1592), entry.m_fKPhi) << entry.m_sText;
    EXPECT_EQ(at<float>(*record, 1600), entry.m_fInverseKJ) << entry.m_sText;
  }
}

TEST(BulletReader, EffectPathsKeep127Characters)
{
  const std::string path(200, 'x');
  const auto record = read("HitMisc = \"" + path + "\"\n");
  // Building the string from the array stops at the first null, so the comparison also shows that
  // the cut path is terminated right after its 127th character.
  EXPECT_EQ(std::string(record->m_sEffects[7]), path.substr(0, 127));
}

TEST(BulletReader, TwoValueSpinAndDurationAreDrawnBetweenThemPerProjectile)
{
  // The fixed seed makes the drawn values the same from run to run, so the final inequality cannot
  // fail by occasional chance.
  crtSrand(7);
  float spins[2];
  for (float& spin : spins)
  {
    const auto record = read("Spin = 100, 200\nEngineDuration = 1, 3\n");
    spin = record->m_fSpin;
    EXPECT_GE(spin, 100.0f);
    EXPECT_LE(spin, 200.0f);
    EXPECT_GE(record->m_fEngineDuration, 1.0f);
    EXPECT_LE(record->m_fEngineDuration, 3.0f);
  }
  // The same text read twice gives two spins, so the draw happens at each read and a record cannot
  // be shared between projectiles that should differ.
  EXPECT_NE(spins[0], spins[1]);
}

TEST(BulletReader, NothingWithoutARecordOrABlock)
{
  CFGREADER config;
  BulletParameters record;
  // A marker value: it must survive the refused call, which shows that the record is left alone
  // when there is no block.
  record.m_fMass = 7.0f;
  EXPECT_FALSE(readBulletParameters(&record, nullptr));
  EXPECT_FALSE(readBulletParameters(nullptr, &config));
  EXPECT_EQ(record.m_fMass, 7.0f);
}

// The delay flag decides which condition counts. Without it the vane alone arms the fuse, and a
// delay of 0 means nothing; with it a set vane does not help while 0.5 is left, and a delay at or
// below 0 arms.
TEST(BulletReader, TheFuseIsArmedByTheVaneOrByARunOutDelay)
{
  const struct
  {
    bool m_bVane;
    bool m_bByDelay;
    float m_fLeft;
    bool m_bArmed;
  } cases[] = {{true, false, 1.0f, true},  {false, false, 0.0f, false}, {true, true, 0.5f, false},
               {false, true, 0.0f, true},  {false, true, -0.1f, true},  {false, true, 0.01f, false}};
  for (const auto& entry : cases)
  {
    BulletParameters record;
    record.m_bVaneArmed = entry.m_bVane;
    record.m_bArmByDelay = entry.m_bByDelay;
    record.m_fArmDelayLeft = entry.m_fLeft;
    EXPECT_EQ(isFuseArmed(&record), entry.m_bArmed) << entry.m_bVane << entry.m_bByDelay << entry.m_fLeft;
  }
  EXPECT_FALSE(isFuseArmed(nullptr));
}

TEST(BulletReader, TheAimingCallsAnswerAsTheEngineDoes)
{
  BulletParameters record;
  double time = 0.0;
  double engineTime = 0.0;
  // The comparison is exact, with no tolerance, so both sides must come to the same double. The
  // time is an output parameter and is compared separately.
  EXPECT_EQ(bulletSpeedAndTime(&record, 745.0, time, 500.0),
            TVK::CBullet::BulletSpeedAndTime(&record, 745.0, engineTime, 500.0));
  EXPECT_EQ(time, engineTime);
  TVK::CVector3D direction, engineDirection;
  const TVK::CVector3D target(400.0, 20.0, 30.0), moving(10.0, 0.0, -5.0);
  EXPECT_EQ(aimToTarget(&record, 745.0, {}, target, moving, direction, time),
            TVK::CBullet::AimToTarget(&record, 745.0, {}, target, moving, engineDirection, engineTime));
  EXPECT_EQ(direction.x, engineDirection.x);
  EXPECT_EQ(time, engineTime);
}
