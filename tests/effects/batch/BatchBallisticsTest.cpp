// Batch projectiles of the world's batch factory: their records, flight, ends and visual
// arguments, against an integrator of the test's own.
#include "BatchWorld.h"

#include "effects/batch/BatchBallistics.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Randomizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

using namespace BatchTest;

namespace
{
constexpr float STEP = 0.02f;
constexpr const char* SHOT = "LuaScripts/WorldObjects/Ballistics/Shot.txt";
using Record = SBatchProjectileRecord;

class BatchBallistics : public BatchWorld
{
protected:
  // A handler of the configuration text.
  CBatchBallistics* handler(const std::string& text)
  {
    write(SHOT, "class_name = CBatchBallistics\n" + text);
    CBatchFactory* factory = start();
    EXPECT_NE(factory, nullptr);
    return factory ? dynamic_cast<CBatchBallistics*>(factory->findHandlerByScript(SHOT)) : nullptr;
  }
  static Record* fire(CBatchBallistics* handler, const double position[3], const float velocity[3])
  {
    auto* record = static_cast<Record*>(handler->allocateObject());
    CBatchBallistics::setMotion(record, position, velocity, nullptr);
    return record;
  }
  // Steps until the handler ends the record; the steps it lived.
  static int stepsToEnd(CBatchBallistics* handler, Record* record, int limit)
  {
    for (int steps = 1; steps <= limit; ++steps)
      if (!handler->stepObject(STEP, record))
        return steps;
    return -1;
  }
  // Steps the records of `alone` one by one and `loop`'s records in its own loop, side by side:
  // after every step each looped record must hold its twin's bytes and the same records must end
  // in the same order. Which records ended, or an empty list at the first difference.
  static std::vector<bool> stepSideBySide(CBatchBallistics* shots, CBatchBallistics* loop,
                                          const std::vector<Record*>& alone, const std::vector<Record*>& looped,
                                          int steps)
  {
    const std::size_t count = alone.size();
    std::vector<bool> ended(count, false);
    for (int step = 0; step < steps; ++step)
    {
      std::vector<std::size_t> endedAlone;
      for (std::size_t i = 0; i < count; ++i)
        if (!ended[i] && !shots->stepObject(STEP, alone[i]))
        {
          ended[i] = true;
          endedAlone.push_back(i);
        }
      loop->updateObjects(STEP);
      std::vector<std::size_t> endedLooped;
      for (std::int32_t slot : loop->getEndedList())
        for (std::size_t i = 0; i < count; ++i)
          if (looped[i] == reinterpret_cast<Record*>(loop->getPool()->liveRecord(slot)))
            endedLooped.push_back(i);
      EXPECT_EQ(endedLooped, endedAlone) << "step " << step;
      if (endedLooped != endedAlone)
        return {};
      for (std::size_t i = 0; i < count; ++i)
      {
        Record copy = *alone[i];
        copy.m_uSerial = looped[i]->m_uSerial;
        copy.m_pHandler = loop;
        const bool same = std::memcmp(&copy, looped[i], sizeof(Record)) == 0;
        EXPECT_TRUE(same) << "record " << i << " step " << step;
        if (!same)
          return {};
      }
    }
    return ended;
  }
};

// The standard atmosphere's troposphere, written out here.
double isaDensity(double height)
{
  const double temperature = 288.15 - 0.0065 * height;
  return 1.225 * std::pow(temperature / 288.15, 9.80665 / (287.05287 * 0.0065) - 1.0);
}

double cxOf(double mach)
{
  if (mach > 1.0)
    return mach > 1.7 ? 0.313 : 0.375 + (0.313 - 0.375) * (mach - 1.0) / 0.7;
  return mach < 0.73 ? 0.194 : 0.375 + (0.194 - 0.375) * (1.0 - mach) / 0.27;
}

// One step of the test's own point-mass integrator: drag at the density given, gravity, the move.
void integratorStep(double x[3], double v[3], double density, double area, double mass)
{
  const double s = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  const double k = density * s * s * cxOf(s / 340.294) * 0.5 * area / mass;
  for (int i = 0; i < 3; ++i)
    v[i] -= v[i] / s * k * STEP;
  v[1] -= 9.80665 * STEP;
  for (int i = 0; i < 3; ++i)
    x[i] += v[i] * STEP;
}
} // namespace

TEST_F(BatchBallistics, ANewRecordStartsAsTheHandlerSays)
{
  CBatchBallistics* shots = handler("LiveTime = 100\nExplodeTime = 2\nMass = 0.05\n");
  ASSERT_NE(shots, nullptr);
  EXPECT_EQ(shots->getRecordSize(), 288);
  auto* first = static_cast<Record*>(shots->allocateObject());
  auto* second = static_cast<Record*>(shots->allocateObject());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(std::uint16_t(second->m_uSerial - first->m_uSerial), 1);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(first->m_RingIds[i], -1);
  EXPECT_EQ(first->m_iInsideBody, -1);
  EXPECT_EQ(first->m_iOwner, -1);
  EXPECT_EQ(first->m_fLife, 60.0f);
  EXPECT_EQ(first->m_fBurstTime, 2.0f);
  EXPECT_EQ(first->m_fBurstPath, 1e10f);
  EXPECT_EQ(first->m_fNextStep, 0.02f);
  EXPECT_EQ(first->m_fMass, 0.05f);
  EXPECT_EQ(first->m_ProjectileFlags, 0);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(first->m_Attitude, identity, sizeof(identity)), 0);
  EXPECT_EQ(first->m_Forward[0], 1.0f);
  EXPECT_EQ(first->m_Orientation[3], 1.0f);
}

TEST_F(BatchBallistics, HandlerKeysAndTheInjectionDepthRule)
{
  const struct
  {
    const char* m_sText;
    float m_fInjection;
    float m_fLive;
  } cases[] = {{"", 1e10f, 60.0f},
               {"InjectionDepth = 2\nLiveTime = 5\n", 2.0f, 5.0f},
               {"InjectionDepth = 0\n", 1e10f, 60.0f},
               {"InjectionDepth = 2\nCavityDelay = 0.001\n", 1e10f, 60.0f}};
  for (const auto& entry : cases)
  {
    SCOPED_TRACE(entry.m_sText);
    CBatchBallistics* shots = handler(entry.m_sText);
    ASSERT_NE(shots, nullptr);
    EXPECT_EQ(shots->getInjectionDepth(), entry.m_fInjection);
    EXPECT_EQ(shots->getLiveTime(), entry.m_fLive);
    EXPECT_EQ(shots->getMaxSurfaceHits(), 1);
    EXPECT_EQ(shots->getRedirectedLifeTime(), 1.5f);
    EXPECT_TRUE(shots->destroysOnExplosion());
    TearDown();
    SetUp();
  }
}

TEST_F(BatchBallistics, TheDragCoefficientByMachNumber)
{
  CBatchBallistics* shots = handler("");
  ASSERT_NE(shots, nullptr);
  const struct
  {
    float m_fMach;
    float m_fCx;
  } cases[] = {{0.5f, 0.194f}, {0.73f, 0.194f}, {0.865f, 0.2845f}, {1.0f, 0.375f}, {1.0000001f, 0.375f},
               {1.35f, 0.344f}, {1.7f, 0.313f},  {1.8f, 0.313f}};
  for (const auto& entry : cases)
    EXPECT_NEAR(shots->dragCoefficient(entry.m_fMach), entry.m_fCx, 1e-6f) << entry.m_fMach;
}

TEST_F(BatchBallistics, ABandOfNoWidthStandsAtTheMaximum)
{
  CBatchBallistics* shots = handler("Mkr = 1\nMmax = 1\n");
  ASSERT_NE(shots, nullptr);
  EXPECT_EQ(shots->dragCoefficient(1.0f), 0.375f);
  EXPECT_EQ(shots->dragCoefficient(0.99f), 0.194f);
  EXPECT_EQ(shots->dragCoefficient(1.01f), 0.313f);
}

TEST_F(BatchBallistics, TheFlightAgreesWithAnIntegratorOfTheSameLaws)
{
  CBatchBallistics* shots = handler("R = 0.00395\nMass = 0.0113\n");
  ASSERT_NE(shots, nullptr);
  const double start[3] = {0.0, 1000.0, 0.0};
  const float velocity[3] = {745.0f, 20.0f, 0.0f};
  Record* record = fire(shots, start, velocity);
  ASSERT_TRUE(shots->stepObject(STEP, record));
  EXPECT_EQ(record->m_Position[0], 0.0) << "no move in the first step";
  double x[3] = {start[0], start[1], start[2]}, v[3] = {velocity[0], velocity[1], velocity[2]};
  const double area = M_PI * 0.00395 * 0.00395;
  for (int step = 0; step < 100; ++step)
  {
    ASSERT_TRUE(shots->stepObject(STEP, record));
    integratorStep(x, v, isaDensity(x[1]), area, 0.0113);
    for (int i = 0; i < 2; ++i)
      EXPECT_NEAR(record->m_Position[i], x[i], 1e-4 * std::abs(x[i] - start[i]) + 1e-6) << step;
  }
  EXPECT_NEAR(record->m_fFlightTime, 2.0f, 1e-4f);
}

// Under the lowest ground, across the tropopause, across the top of the density table and above.
TEST_F(BatchBallistics, FlightsAtEveryHeightAgreeWithTheExactDensityLaw)
{
  CBatchBallistics* shots = handler("R = 0.00395\nMass = 0.0113\n");
  ASSERT_NE(shots, nullptr);
  for (const double height : {-1000.0, 0.0, 5005.0, 10990.0, 19995.0, 30000.0})
  {
    SCOPED_TRACE(height);
    const double start[3] = {0.0, height, 0.0};
    const float velocity[3] = {600.0f, 300.0f, 0.0f};
    Record* record = fire(shots, start, velocity);
    ASSERT_TRUE(shots->stepObject(STEP, record));
    double x[3] = {start[0], start[1], start[2]}, v[3] = {velocity[0], velocity[1], velocity[2]};
    const double area = M_PI * 0.00395 * 0.00395;
    for (int step = 0; step < 100; ++step)
    {
      ASSERT_TRUE(shots->stepObject(STEP, record));
      integratorStep(x, v, TVK::CAtmosphere::calcSimpleAirDensity(x[1]), area, 0.0113);
    }
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(record->m_Velocity[i], v[i], 1e-4 * std::abs(v[i]) + 1e-4) << i;
    for (int i = 0; i < 2; ++i)
      EXPECT_NEAR(record->m_Position[i], x[i], 1e-4 * std::abs(x[i] - start[i]) + 1e-6) << i;
  }
}

// The handler's own loop over its records leaves each exactly as stepping it alone does, and ends
// the same ones.
TEST_F(BatchBallistics, TheLoopStepsEachRecordAsAStepOfItsOwn)
{
  // Two handlers of one configuration: one steps its records alone, the other in its loop.
  const std::string text = "ExplodeTime = 0.5\nMaxDistance = 300\nTimeToDestroy = 0.1\nLenghtArg = 3\n";
  write("LuaScripts/WorldObjects/Ballistics/Looped.txt", "class_name = CBatchBallistics\n" + text);
  CBatchBallistics* shots = handler(text);
  ASSERT_NE(shots, nullptr);
  auto* loop = dynamic_cast<CBatchBallistics*>(shots->getFactory()->findHandlerByScript("LuaScripts/WorldObjects/Ballistics/Looped.txt"));
  ASSERT_NE(loop, nullptr);
  const struct
  {
    float m_fSpeed;
    std::uint8_t m_uFlags;
    bool m_bTracer;
    float m_fLife;
  } cases[] = {
    {745.0f, 0, false, 60.0f},
    {745.0f, 0, true, 60.0f},
    {200.0f, 0, false, 60.0f},
    {745.0f, Record::PF_STOPPED, false, 0.3f},
    {745.0f, Record::PF_NO_DRAG, false, 60.0f},
    {745.0f, Record::PF_DEFLECTED, false, 60.0f},
    {745.0f, 0, false, 0.1f},
  };
  const int count = int(std::size(cases));
  std::vector<Record*> alone, looped;
  for (const auto& entry : cases)
    for (CBatchBallistics* owner : {shots, loop})
    {
      const double start[3] = {0.0, 1000.0, 0.0};
      const float velocity[3] = {entry.m_fSpeed, 30.0f, 10.0f};
      Record* record = fire(owner, start, velocity);
      record->m_ProjectileFlags = entry.m_uFlags;
      record->setTracer(entry.m_bTracer);
      record->m_fLife = entry.m_fLife;
      (owner == shots ? alone : looped).push_back(record);
    }
  const std::vector<bool> ended = stepSideBySide(shots, loop, alone, looped, 40);
  ASSERT_EQ(ended.size(), std::size_t(count));
  // Past the range, stopped, out of life: all but the slow round.
  EXPECT_EQ(std::count(ended.begin(), ended.end(), true), count - 1);
}

TEST_F(BatchBallistics, BlocksOfRecordsStepAsRecordsOfTheirOwn)
{
  // More records than the loop takes at once, own direction on, in every state side by side (first
  // step, still, drag-free, stopped, speed to restore, a burst path, out of life, tracers): each
  // gets the bytes of its own steps, and they end in the same order.
  const std::string text = "ExplodeTime = 0.7\nMaxDistance = 400\nTimeToDestroy = 0.1\nLenghtArg = 3\n"
                           "NoDirecion = false\nKPhi = 2\nKPhiAcc = -0.5\nKJ = 0.001\n";
  write("LuaScripts/WorldObjects/Ballistics/Blocks.txt", "class_name = CBatchBallistics\n" + text);
  CBatchBallistics* shots = handler(text);
  ASSERT_NE(shots, nullptr);
  auto* loop = dynamic_cast<CBatchBallistics*>(shots->getFactory()->findHandlerByScript("LuaScripts/WorldObjects/Ballistics/Blocks.txt"));
  ASSERT_NE(loop, nullptr);
  const std::uint8_t flags[] = {0, 0, Record::PF_NO_DRAG, 0, Record::PF_STOPPED, Record::PF_RESTORE_SPEED,
                                Record::PF_DEFLECTED, Record::PF_NO_WIND, 0};
  const int count = 37;
  std::vector<Record*> alone, looped;
  for (int i = 0; i < count; ++i)
    for (CBatchBallistics* owner : {shots, loop})
    {
      const double start[3] = {double(i), 1000.0 - 7.0 * i, 0.0};
      const float speed = i % 9 == 3 ? 0.0f : 150.0f + 37.0f * float(i);
      const float velocity[3] = {speed, speed > 0.0f ? 40.0f - 3.0f * float(i) : 0.0f, 5.0f * float(i % 4)};
      Record* record = fire(owner, start, velocity);
      record->m_ProjectileFlags = flags[i % 9];
      record->m_fRestoreSpeed = 500.0f;
      record->m_iStepCount = i % 2;
      record->setTracer(i % 4 == 1);
      record->m_fLife = i % 7 == 2 ? 0.1f : 60.0f;
      if (i % 5 == 4)
        record->m_fBurstPath = 20.0f + float(i);
      (owner == shots ? alone : looped).push_back(record);
    }
  const std::vector<bool> ended = stepSideBySide(shots, loop, alone, looped, 60);
  ASSERT_EQ(ended.size(), std::size_t(count));
  // Some ended by range, burst or life, some fly on.
  const auto over = std::count(ended.begin(), ended.end(), true);
  EXPECT_GT(over, 5);
  EXPECT_LT(over, count);
}

namespace
{
// FNV-1a over the bytes.
std::uint64_t hashBytes(std::uint64_t hash, const void* data, std::size_t size)
{
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i)
    hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

// A record of the mixed pools below: speeds, heights and angles spread, every flag and state taken
// in turn (first step, still, drag-free, speed to restore, no wind, deflected, burst path, tracer,
// broadcast).
void fireMixed(CBatchBallistics* handler, int i, int step)
{
  auto* record = static_cast<Record*>(handler->allocateObject());
  if (!record)
    return;
  const float angle = float(i) * 0.01f;
  const float speed = i % 11 == 3 ? 0.0f : 150.0f + float((i * 37 + step) % 700);
  const double position[3] = {double(i % 97), 100.0 + double((i * 13) % 3000), double(i % 89)};
  const float velocity[3] = {speed * std::cos(angle), 50.0f - float(i % 100), speed * std::sin(angle)};
  CBatchBallistics::setMotion(record, position, velocity, nullptr);
  const std::uint8_t flags[] = {0, 0, Record::PF_NO_DRAG, 0, Record::PF_RESTORE_SPEED, Record::PF_NO_WIND, 0,
                                Record::PF_DEFLECTED, 0};
  record->m_ProjectileFlags = flags[i % 9];
  record->m_fRestoreSpeed = 400.0f + float(i % 50);
  record->m_iStepCount = i % 3 == 0 ? 0 : 1;
  record->m_iLaunchGround = std::int16_t(i % 40);
  record->setTracer(i % 4 == 1);
  if (i % 5 == 4)
    record->m_fBurstPath = 20.0f + float(i % 300);
  if (i % 13 == 6)
    record->m_Flags |= SBatchObject::BOF_BROADCAST;
}
} // namespace

// Three projectile kinds (drag and range; wind, losing mass and their own direction; wobble, size
// and a burst at the end of life) under three wind layers set out of order, stepped by their
// handlers' loops for 3,000 steps and refilled as they end: every byte of every record after every
// step, and the records ended, hash to the value of the flight as built. A faster step must keep it.
TEST_F(BatchBallistics, MixedPoolsKeepTheirBytesOverAMinuteOfSteps)
{
  const char* paths[] = {"LuaScripts/WorldObjects/Ballistics/Ranged.txt",
                         "LuaScripts/WorldObjects/Ballistics/Steered.txt",
                         "LuaScripts/WorldObjects/Ballistics/Wobbling.txt"};
  write(paths[0], "class_name = CBatchBallistics\nR = 0.00396\nMass = 0.0118\nCx_0 = 0.19\nCx_max = 0.38\nCx_1 = 0.3\n"
                  "MaxDistance = 2500\nLenghtArg = 3\nTimeToDestroy = 0.5\nLiveTime = 20\n");
  write(paths[1], "class_name = CBatchBallistics\nR = 0.01\nMass = 0.1\nCalcWind = true\nMassDegradation = 0.05\n"
                  "MassAnimation = 4\nExplodeTime = 7\nNoDirecion = false\nKPhi = 2\nKPhiAcc = -0.5\nKJ = 0.001\n"
                  "LenghtArg = 5\nLiveTime = 30\nTracerShowtime = 3\n");
  write(paths[2], "class_name = CBatchBallistics\nR = 0.006\nMass = 0.03\nChDirMinPeriod = 0.5\nChFreq = 3\n"
                  "ChAmplitude = 0.2\nSizeArg = 6\nSizeArgVal = 0.4\nMaxDistance = 4000\nLiveTime = 12\n"
                  "ExplodeOnDeath = true\n");
  CBatchBallistics* shots = handler("");
  ASSERT_NE(shots, nullptr);
  TVK::CAtmosphere* air = TVK::CAtmosphere::instance();
  ASSERT_NE(air, nullptr);
  air->setWindLayer(5000.0f, 1.0f, 12.0f);
  air->setGroundWind(0.3f, 4.0f);
  air->setWindLayer(1000.0f, 2.5f, 7.0f);
  TVK::CRandomizer::instance()->seed(1);
  constexpr int POOL = 200;
  CBatchBallistics* kinds[3];
  for (int k = 0; k < 3; ++k)
  {
    kinds[k] = dynamic_cast<CBatchBallistics*>(shots->getFactory()->findHandlerByScript(paths[k]));
    ASSERT_NE(kinds[k], nullptr);
    for (int i = 0; i < POOL; ++i)
      fireMixed(kinds[k], i + 1000 * k, 0);
  }
  std::uint64_t hash = 1469598103934665603ull;
  for (int step = 1; step <= 3000; ++step)
  {
    for (CBatchBallistics* kind : kinds)
    {
      kind->updateObjects(STEP);
      const auto& ended = kind->getEndedList();
      hash = hashBytes(hash, ended.begin(), sizeof(std::int32_t) * std::size_t(ended.size()));
    }
    shots->getFactory()->flushRemovals();
    for (int k = 0; k < 3; ++k)
    {
      for (std::int32_t p = 0; p < kinds[k]->getObjectCount(); ++p)
      {
        // Not the local pointers (@48, @56), nor the program-wide serial (@210).
        const auto* bytes = reinterpret_cast<const unsigned char*>(kinds[k]->getRecord(p));
        hash = hashBytes(hash, bytes, 48);
        hash = hashBytes(hash, bytes + 64, 210 - 64);
        hash = hashBytes(hash, bytes + 212, Record::SIZE - 212);
      }
      for (int i = step * 7 + k; step % 10 == 0 && kinds[k]->getObjectCount() < POOL; ++i)
        fireMixed(kinds[k], i, step);
    }
  }
  EXPECT_EQ(hash, 0x9f2114650ef46f5dull);
}

TEST_F(BatchBallistics, WithoutDragTheFlightIsTheDiscreteVacuumCurve)
{
  CBatchBallistics* shots = handler("");
  ASSERT_NE(shots, nullptr);
  const double start[3] = {10.0, 500.0, -3.0};
  const float velocity[3] = {600.0f, 120.0f, 40.0f};
  Record* record = fire(shots, start, velocity);
  record->setFlag(Record::PF_NO_DRAG);
  const double g = 9.80665, dt = STEP;
  for (int n = 1; n <= 100; ++n)
  {
    ASSERT_EQ(shots->flyStep(STEP, *record), CBatchBallistics::FLY_ON);
    // Velocity first, then position: y_n = y0 + vy n dt − g dt² n(n + 1)/2.
    EXPECT_NEAR(record->m_Position[0], start[0] + velocity[0] * n * dt, 1e-3);
    EXPECT_NEAR(record->m_Position[1], start[1] + velocity[1] * n * dt - g * dt * dt * n * (n + 1) / 2.0, 1e-3);
    EXPECT_NEAR(record->m_Position[2], start[2] + velocity[2] * n * dt, 1e-3);
  }
}

TEST_F(BatchBallistics, FlightEnds)
{
  const struct
  {
    const char* m_sText;
    float m_fSpeed;
    int m_iSteps;
    std::int32_t m_iResult;
  } cases[] = {
    // The burst is due 0.01 s early: at 1.99 s of flight, the 100th step.
    {"ExplodeTime = 2\n", 745.0f, 100, CBatchBallistics::FLY_BURST},
    {"MaxDistance = 100\n", 745.0f, 7, CBatchBallistics::FLY_PAST_RANGE},
  };
  for (const auto& entry : cases)
  {
    SCOPED_TRACE(entry.m_sText);
    CBatchBallistics* shots = handler(entry.m_sText);
    ASSERT_NE(shots, nullptr);
    const double start[3] = {0.0, 1000.0, 0.0};
    const float velocity[3] = {entry.m_fSpeed, 0.0f, 0.0f};
    Record* record = fire(shots, start, velocity);
    int steps = 0;
    std::int32_t result = CBatchBallistics::FLY_ON;
    while (result == CBatchBallistics::FLY_ON && steps < 1000)
    {
      result = shots->flyStep(STEP, *record);
      ++steps;
    }
    EXPECT_EQ(result, entry.m_iResult);
    EXPECT_EQ(steps, entry.m_iSteps);
    TearDown();
    SetUp();
  }
}

TEST_F(BatchBallistics, ALosingMassEndsBelowTheLeastMass)
{
  CBatchBallistics* shots = handler("MassDegradation = 0.5\nMass = 0.0113\n");
  ASSERT_NE(shots, nullptr);
  const double start[3] = {0.0, 1000.0, 0.0};
  const float velocity[3] = {745.0f, 0.0f, 0.0f};
  Record* record = fire(shots, start, velocity);
  float before = record->m_fMass;
  std::int32_t result = CBatchBallistics::FLY_ON;
  int steps = 0;
  for (; result == CBatchBallistics::FLY_ON && steps < 2000; ++steps)
  {
    before = record->m_fMass;
    result = shots->flyStep(STEP, *record);
  }
  EXPECT_EQ(result, CBatchBallistics::FLY_BURST);
  EXPECT_LT(before, 0.0002f);
  EXPECT_EQ(record->m_fMass, 0.0f);
  // 0.0113 × 0.99^n < 0.0002 from n = 402; the step after it ends the flight.
  EXPECT_EQ(steps, 403);
}

TEST_F(BatchBallistics, TheWindCarriesOnlyProjectilesThatFeelIt)
{
  const bool made = TVK::CAtmosphere::instance() == nullptr;
  TVK::CAtmosphere* air = TVK::CAtmosphere::createInstance();
  air->setGroundWind(float(M_PI / 2.0), 10.0f);
  air->setWindLayer(5000.0f, float(M_PI / 2.0), 10.0f);
  CBatchBallistics* shots = handler("");
  ASSERT_NE(shots, nullptr);
  const double start[3] = {0.0, 1000.0, 0.0};
  const float velocity[3] = {745.0f, 0.0f, 0.0f};
  Record* calm = fire(shots, start, velocity);
  calm->setFlag(Record::PF_NO_WIND);
  Record* blown = fire(shots, start, velocity);
  for (int i = 0; i < 50; ++i)
  {
    shots->flyStep(STEP, *calm);
    shots->flyStep(STEP, *blown);
  }
  EXPECT_EQ(calm->m_Position[2], 0.0);
  EXPECT_GT(blown->m_Position[2], 0.01);
  if (made)
    TVK::CAtmosphere::closeInstance();
  else
  {
    air->setGroundWind(0.0f, 0.0f);
    air->setWindLayer(5000.0f, 0.0f, 0.0f);
  }
}

TEST_F(BatchBallistics, MovingWithTheWindFeelsNoDrag)
{
  CBatchBallistics* shots = handler("");
  ASSERT_NE(shots, nullptr);
  const double start[3] = {0.0, 1000.0, 0.0};
  const float still[3] = {0.0f, 0.0f, 0.0f};
  Record* record = fire(shots, start, still);
  record->setFlag(Record::PF_NO_WIND);
  EXPECT_EQ(shots->flyStep(STEP, *record), CBatchBallistics::FLY_ON);
  EXPECT_FALSE(std::isnan(record->m_Velocity[0]));
  EXPECT_FLOAT_EQ(record->m_Velocity[1], -9.80665f * STEP);
}

TEST_F(BatchBallistics, ATracerVanishesAtTheEndOfItsFlightAndAnUnmarkedRoundLingers)
{
  CBatchBallistics* shots = handler("MaxDistance = 100\nTimeToDestroy = 1\n");
  ASSERT_NE(shots, nullptr);
  const double start[3] = {0.0, 1000.0, 0.0};
  const float velocity[3] = {745.0f, 0.0f, 0.0f};
  Record* marked = fire(shots, start, velocity);
  marked->setTracer(true);
  Record* plain = fire(shots, start, velocity);
  // One step in place, seven in flight: the eighth ends it.
  EXPECT_EQ(stepsToEnd(shots, marked, 1000), 8);
  // The unmarked one stays 1 s of 0.02 s steps (counted in single precision), then ends.
  int lingering = 0;
  for (float life = 1.0f; life > 0.0f; life -= STEP)
    ++lingering;
  EXPECT_EQ(lingering, 51);
  EXPECT_EQ(stepsToEnd(shots, plain, 1000), 8 + lingering + 1);
  EXPECT_TRUE(plain->hasFlag(Record::PF_STOPPED));
}

TEST_F(BatchBallistics, VisualArgumentsFollowTheTracerTimeAndTheSpeed)
{
  CBatchBallistics* shots = handler("TracerShowtime = 0.1\nLenghtArg = 7\nSizeArg = 5\nSizeArgVal = 0.5\n");
  ASSERT_NE(shots, nullptr);
  const struct
  {
    float m_fSpeed;
    std::uint8_t m_uLength;
  } speeds[] = {{300.0f, 0}, {650.0f, 127}, {1000.5f, 255}};
  for (const auto& entry : speeds)
  {
    const double start[3] = {0.0, 1000.0, 0.0};
    const float velocity[3] = {entry.m_fSpeed, 0.0f, 0.0f};
    Record* record = fire(shots, start, velocity);
    record->setFlag(Record::PF_NO_DRAG);
    ASSERT_TRUE(shots->stepObject(STEP, record));
    EXPECT_EQ(record->m_ArgIds[0], 1);
    EXPECT_EQ(record->m_ArgIds[1], 5);
    EXPECT_EQ(record->m_ArgIds[2], 7);
    EXPECT_EQ(record->m_ArgValues[0], 255);
    EXPECT_EQ(record->m_ArgValues[1], 127);
    EXPECT_EQ(record->m_ArgValues[2], entry.m_uLength) << entry.m_fSpeed;
    for (int i = 0; i < 5; ++i)
      ASSERT_TRUE(shots->stepObject(STEP, record));
    // 0.12 s: past the tracer time.
    EXPECT_EQ(record->m_ArgValues[0], 0);
    EXPECT_EQ(record->m_ArgValues[1], 127);
    EXPECT_EQ(record->m_ArgIds[2], 2);
    EXPECT_EQ(record->m_ArgValues[2], 0);
  }
}

TEST_F(BatchBallistics, AFullLengthSpeedAtOrBelowTheLeastGivesFullLengthAboveIt)
{
  CBatchBallistics* shots = handler("LenghtArg = 7\nLenghtArgMinValSpeed = 500\nLenghtArgMaxValSpeed = 400\n");
  ASSERT_NE(shots, nullptr);
  for (const float speed : {450.0f, 501.0f})
  {
    const double start[3] = {0.0, 1000.0, 0.0};
    const float velocity[3] = {speed, 0.0f, 0.0f};
    Record* record = fire(shots, start, velocity);
    ASSERT_TRUE(shots->stepObject(STEP, record));
    EXPECT_EQ(record->m_ArgValues[2], speed > 500.0f ? 255 : 0) << speed;
  }
}

TEST_F(BatchBallistics, TheAttitudeTurnsOntoTheDirection)
{
  CBatchBallistics* shots = handler("");
  ASSERT_NE(shots, nullptr);
  const double start[3] = {0.0, 1000.0, 0.0};
  const float velocity[3] = {0.0f, 0.0f, 300.0f};
  Record* record = fire(shots, start, velocity);
  EXPECT_EQ(record->m_Direction[2], 1.0f);
  ASSERT_TRUE(shots->stepObject(STEP, record));
  EXPECT_NEAR(record->m_Forward[2], 1.0f, 1e-6f);
  EXPECT_NEAR(record->m_Attitude[2], 1.0f, 1e-6f);
  // A quarter turn about y: (0, −sin 45°, 0, cos 45°).
  EXPECT_NEAR(record->m_Orientation[1], -std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(record->m_Orientation[3], std::sqrt(0.5f), 1e-6f);
}

TEST_F(BatchBallistics, CopiesOfPeersProjectilesAreNeverTested)
{
  CBatchBallistics* shots = handler("");
  ASSERT_NE(shots, nullptr);
  const double start[3] = {0.0, 1000.0, 0.0};
  const float velocity[3] = {745.0f, 0.0f, 0.0f};
  Record* own = fire(shots, start, velocity);
  Record* copy = fire(shots, start, velocity);
  copy->m_Flags |= SBatchObject::BOF_PEER_COPY;
  EXPECT_TRUE(shots->isLive(0));
  EXPECT_FALSE(shots->isLive(1));
  own->setFlag(Record::PF_STOPPED);
  EXPECT_FALSE(shots->isLive(0));
  EXPECT_FALSE(shots->isLive(2));
}

TEST_F(BatchBallistics, TheShippedBulletAgreesWithTheScipyReference)
{
  std::ifstream shipped(KALVEX_BATCH_PROJECTILE);
  ASSERT_TRUE(shipped);
  std::stringstream text;
  text << shipped.rdbuf();
  CBatchBallistics* shots = handler(text.str().substr(text.str().find('\n', text.str().find("class_name")) + 1));
  ASSERT_NE(shots, nullptr);
  EXPECT_EQ(shots->getBulletParameters().m_fDefaultStartSpeed, 760.0f);
  std::ifstream table(KALVEX_BATCH_REFERENCE);
  ASSERT_TRUE(table) << KALVEX_BATCH_REFERENCE;
  // The flight step puts the new velocity to the position (semi-implicit Euler): at the world's
  // 0.02 s the drop runs g·dt·t/2 ahead of the exact curve (16 % at 100 m), so the curve itself is
  // compared at 1 ms steps.
  constexpr float FINE = 0.001f;
  std::string line;
  int rows = 0;
  while (std::getline(table, line))
  {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream row(line);
    double distance = 0.0, time = 0.0, drop = 0.0;
    row >> distance >> time >> drop;
    const double start[3] = {0.0, 0.0, 0.0};
    const float velocity[3] = {shots->getBulletParameters().m_fDefaultStartSpeed, 0.0f, 0.0f};
    Record* record = fire(shots, start, velocity);
    record->setFlag(Record::PF_NO_WIND);
    double x = 0.0, y = 0.0, t = 0.0;
    while (record->m_Position[0] < distance)
    {
      x = record->m_Position[0];
      y = record->m_Position[1];
      t = record->m_fFlightTime;
      ASSERT_EQ(shots->flyStep(FINE, *record), CBatchBallistics::FLY_ON);
    }
    // Between the two steps around the distance.
    const double f = (distance - x) / (record->m_Position[0] - x);
    const double atTime = t + f * FINE;
    const double atHeight = y + f * (record->m_Position[1] - y);
    EXPECT_NEAR(atTime, time, 0.02 * time) << distance << " m";
    EXPECT_NEAR(-atHeight, drop, 0.02 * drop) << distance << " m";
    ++rows;
  }
  EXPECT_EQ(rows, 4);
}

TEST_F(BatchBallistics, EveryShippedProjectileNamesHitExplosionsThatExist)
{
  const fs::path data = fs::path(KALVEX_BATCH_PROJECTILE).parent_path().parent_path().parent_path().parent_path();
  int files = 0;
  for (const auto& entry : fs::directory_iterator(data / "LuaScripts/WorldObjects/Ballistics"))
  {
    // Folders beside the rounds hold other things (the paratroopers' figures).
    if (!entry.is_regular_file())
      continue;
    CFGREADER config;
    ASSERT_TRUE(config.Load(entry.path().c_str())) << entry.path();
    // The flare store beside the flares names their colours, not a class of its own.
    if (entry.path().filename() == "Flare.txt")
      continue;
    EXPECT_STREQ(config.GetVarString("class_name", ""), "CBatchBallistics") << entry.path();
    EXPECT_GT(config.GetVarFloat("Mass", 0.0f), 0.0f);
    EXPECT_GT(config.GetVarFloat("R", 0.0f), 0.0f);
    for (const char* key : {"HitGround", "HitWater", "HitForest", "HitBuilding", "HitArmor", "HitMetal", "HitMisc"})
    {
      std::string path = config.GetVarString(key, "");
      std::replace(path.begin(), path.end(), '\\', '/');
      EXPECT_TRUE(fs::exists(data / path)) << entry.path() << " " << key;
    }
    ++files;
  }
  // Three rifle and machine-gun rounds, the pistol round, the 20 mm shell, four flares, a shaped
  // charge's jet and a cluster's bomblet.
  EXPECT_EQ(files, 11);
}
