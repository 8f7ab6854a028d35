// Telemetry as an input library with a sink receives it: the packed description records of the
// engines, guns and gear posts, the channels in their order, and the engines' vibration.
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Debris.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/StaticObject.h"
#include "interfaces/flightmodel/Timer.h"
#include "interfaces/input/InputInterface.h"
#include "tests/aircraft/systems/GunWorld.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace PlaneTest;

namespace
{
// Checks what an aircraft hands to a telemetry sink. The fake input returns the sink it is given,
// or null; setupTelemetry then describes engines, guns and gear posts as packed byte records, and
// outputTelemetry sends float channels. The sink stores both in arrival order, so the tests can
// check order, sizes and single fields against the aircraft's live state. The vibration formula is
// tested apart, through a static function that needs no aircraft.
class CRecordingSink : public inputinterface::ITelemetry
{
public:
  // The bytes are copied, so a record can be examined after the call whatever the caller does with
  // its buffer.
  void describe(int type, const void* record, int size) override
  {
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    m_Records.emplace_back(type, std::vector<std::uint8_t>(bytes, bytes + size));
  }
  void output(int channel, const float* values, int count) override
  {
    m_Channels.emplace_back(channel, std::vector<float>(values, values + count));
  }
  std::vector<std::pair<int, std::vector<std::uint8_t>>> m_Records;
  std::vector<std::pair<int, std::vector<float>>> m_Channels;
};

class CTelemetryInput : public inputinterface::InputInterface
{
public:
  // A null sink, the default, stands for an input library without telemetry; a test connects
  // m_Sink by setting the pointer.
  inputinterface::ITelemetry* getTelemetry() const override { return m_pSink; }
  inputinterface::ITelemetry* m_pSink = nullptr;
};

// Little-endian fields of a packed record.
int int16At(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
  // Going through 16 bits restores the sign: bytes FF FF read as -1, not 65535.
  return std::int16_t(std::uint16_t(bytes[at] | (bytes[at + 1] << 8)));
}
float floatAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
  // Shifting the bytes together gives the same bits on any host, and memcpy turns them into a
  // float without an aligned or aliased pointer, which matters as gun records hold floats at
  // offset 2.
  const std::uint32_t bits =
    std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
    std::uint32_t(bytes[at + 3]) << 24;
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

class PlaneTelemetryTest : public GunWorldTest
{
protected:
  // Payload variant and weapon modes are chosen before the guns and ammunition are set up. Returns
  // null if the aircraft cannot be made or initialised, so callers assert on it first.
  CPlane* armedFighter()
  {
    CPlane* made = make("fighter_a.txt");
    if (!made || !made->initTVK())
      return nullptr;
    made->setStartMode(2);
    made->setPosition(0.0, 0.0, 0.0);
    made->setPayloadVariant(0);
    made->setWeaponMods(1);
    made->initGunsAndAmmunition();
    takeReports();
    return made;
  }

  // Keeps the order of description, so index i is the i-th record of that type.
  std::vector<std::vector<std::uint8_t>> recordsOf(int type) const
  {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& [kind, bytes] : m_Sink.m_Records)
      if (kind == type)
        out.push_back(bytes);
    return out;
  }

  CRecordingSink m_Sink;
  CTelemetryInput m_Input;
};

TEST_F(PlaneTelemetryTest, EngineVibrationInterpolatesByRpmAndQuietensBelowIdleAndWhenStopped)
{
  struct SCase
  {
    int m_iType;
    double m_dRPM;
    bool m_bRunning;
    double m_dAmplitude;
    double m_dFrequency;
  };
  // Below 200 rpm the line is extended, not clamped: at 50 rpm it gives about 0.0208, which the
  // low-speed factor of 0.25 then cuts to about 0.0052.
  const double at50 = 0.02 + (0.005 - 0.02) * (50.0 - 200.0) / 2800.0;
  // For type 1 the amplitude falls from 0.02 at 200 rpm to 0.005 at 3000 while the frequency rises
  // from 8 to 15 Hz. At 1500 rpm that is about 0.0130 at 11.25 Hz; the sign of the speed does not
  // matter, and a stopped engine keeps a fifth of the amplitude at the same frequency. Type 7
  // starts from a lower amplitude, 0.01.
  const SCase cases[] = {
    {1, 1500.0, true, 0.02 + (0.005 - 0.02) * 1300.0 / 2800.0, 8.0 + 7.0 * 1300.0 / 2800.0},
    {1, -1500.0, true, 0.02 + (0.005 - 0.02) * 1300.0 / 2800.0, 8.0 + 7.0 * 1300.0 / 2800.0},
    {1, 50.0, true, at50 * 0.25, 8.0 + 7.0 * (50.0 - 200.0) / 2800.0},
    {1, 1500.0, false, (0.02 + (0.005 - 0.02) * 1300.0 / 2800.0) * 0.2, 8.0 + 7.0 * 1300.0 / 2800.0},
    {7, 200.0, true, 0.01, 8.0},
    {84, 3000.0, true, 0.005, 15.0},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.m_iType) + " " + std::to_string(c.m_dRPM));
    const TVK::CShake shake = CPlane::engineVibration(c.m_iType, c.m_dRPM, c.m_bRunning, 0.0, 2800.0);
    EXPECT_NEAR(shake.getAmplitude(), c.m_dAmplitude, 1e-12);
    EXPECT_NEAR(shake.getFrequency(), c.m_dFrequency, 1e-12);
  }
  // A damaged engine adds its shake: 1000 × 0.00001 at 5 + 1400 × 7 / 2800 Hz, weighted in.
  const double run = 0.02 + (0.005 - 0.02) * 1200.0 / 2800.0, runFrequency = 8.0 + 7.0 * 1200.0 / 2800.0;
  const TVK::CShake damaged = CPlane::engineVibration(1, 1400.0, true, 1000.0, 2800.0);
  EXPECT_NEAR(damaged.getAmplitude(), 0.01 + run, 1e-12);
  // The amplitudes add, but the frequency is their weighted mean: 0.01 at 8.5 Hz and about 0.0136
  // at 11 Hz give about 9.94 Hz.
  EXPECT_NEAR(damaged.getFrequency(), (0.01 * 8.5 + run * runFrequency) / (0.01 + run), 1e-12);
  // With 0 as the last argument the speed term of the damage shake is dropped instead of dividing
  // by zero, leaving its base of 5 Hz.
  EXPECT_NEAR(CPlane::engineVibration(1, 1400.0, true, 1000.0, 0.0).getFrequency(),
              (0.01 * 5.0 + run * runFrequency) / (0.01 + run), 1e-12);
}

TEST_F(PlaneTelemetryTest, WithoutASinkNothingIsDescribed)
{
  CPlane* made = armedFighter();
  ASSERT_NE(made, nullptr);
  made->setupTelemetry(&m_Input);
  made->outputTelemetry();
  // Setup without a sink must leave the aircraft unmarked, and the output call after it must cope
  // with that.
  EXPECT_FALSE(made->isTelemetrySet());
  EXPECT_TRUE(m_Sink.m_Records.empty() && m_Sink.m_Channels.empty());
}

TEST_F(PlaneTelemetryTest, TheRecordsArePackedLittleEndianInTheirFieldOrder)
{
  CPlane* made = armedFighter();
  ASSERT_NE(made, nullptr);
  m_Input.m_pSink = &m_Sink;
  made->setupTelemetry(&m_Input);
  EXPECT_TRUE(made->isTelemetrySet());
  // Engines first, then guns, then gear posts.
  ASSERT_FALSE(m_Sink.m_Records.empty());
  int last = 0;
  for (const auto& [type, bytes] : m_Sink.m_Records)
  {
    // Types may repeat but never go down, which is what fixes the order of the three groups.
    EXPECT_GE(type, last);
    last = type;
    // The sizes leave no room for padding: two 16-bit numbers and four floats make 20, one number
    // and five floats 22, two numbers and three floats 16.
    EXPECT_EQ(bytes.size(), type == 1 ? 20u : type == 2 ? 22u : 16u) << type;
  }
  const auto engines = recordsOf(1);
  ASSERT_EQ(int(engines.size()), made->getEnginesCount());
  const CEngineAirWash& wash = made->getEngineAirWash(0);
  EXPECT_EQ(int16At(engines[0], 0), 0);
  EXPECT_EQ(int16At(engines[0], 2), 0);
  // The described x is one unit off the air wash position: minus 1 for a positive radius, plus 1
  // otherwise.
  EXPECT_EQ(floatAt(engines[0], 4), float(wash.m_Position[0] + (wash.m_dRadius > 0.0 ? -1.0 : 1.0)));
  EXPECT_EQ(floatAt(engines[0], 8), float(wash.m_Position[1]));
  EXPECT_EQ(floatAt(engines[0], 12), float(wash.m_Position[2]));
  const TVK::CAirscrew* airscrew = made->getEngineRecord(0).m_pAirscrew;
  // A missing rotor sends 0 (and is reported).
  const bool rotor = made->getEngineRecord(0).m_pEngine->getConstPointerToRotor(1) != nullptr;
  EXPECT_EQ(floatAt(engines[0], 16), rotor && airscrew ? float(airscrew->getDiameter()) : 0.0f);
  const auto guns = recordsOf(2);
  ASSERT_FALSE(guns.empty());
  for (std::size_t i = 0; i < guns.size(); ++i)
  {
    SCOPED_TRACE(i);
    // The record names its gun, so the gun is looked up by that number and not by the record's
    // index; fitted guns need not be numbered without gaps.
    const int g = int16At(guns[i], 0);
    const SPlaneGun& gun = made->getGun(g);
    TVK::CVector3D position;
    // The gun's current position goes through the aeroplane's conversion for the part it is
    // attached to, so the expected value follows that part.
    ASSERT_EQ(made->getAeroplane()->calcPosition_acsByPosition_ics(gun.m_iAttachToPart,
                                                                   gun.m_pCurrentPosition->getPosition(), position),
              TVK::RESULT_OK);
    EXPECT_EQ(floatAt(guns[i], 2), float(position.x));
    EXPECT_EQ(floatAt(guns[i], 6), float(position.y));
    EXPECT_EQ(floatAt(guns[i], 10), float(position.z));
    // Each gun record is held against ammunition entry 0, and the bullet speed below is read for
    // that entry's first bullet path.
    const SGunAmmunition& rounds = made->getGunAmmunition(0);
    EXPECT_EQ(floatAt(guns[i], 14), float(rounds.m_dRoundMass));
    EXPECT_EQ(floatAt(guns[i], 18), float(CPlane::readBulletSpeed(made->getWorld(), gun.m_sName, rounds.m_BulletPath[0])));
  }
  const auto posts = recordsOf(3);
  ASSERT_EQ(posts.size(), 3u);
  TVK::CLandingGear* gear = made->getAeroplane()->getPointerToLandingGear();
  for (int p = 0; p < 3; ++p)
  {
    SCOPED_TRACE(p);
    // The first number is the record's place in the sequence and the second the gear post's index;
    // they agree here because no post is lost.
    EXPECT_EQ(int16At(posts[p], 0), p);
    EXPECT_EQ(int16At(posts[p], 2), p);
    // The second travel point of the post's wheel.
    const double* travel = nullptr;
    // Wheels are matched to the post by pointer, through the gear item each wheel belongs to. If
    // several wheels share a post, the last one found supplies the travel point.
    for (std::uint32_t w = 0; w < made->getWheelsCount(); ++w)
      if (const TVK::CWheel* wheel = gear->getPointerToWheelOfItem(made->getWheel(int(w)).m_iItem);
          wheel && wheel->getPointerToGearPost(1) == gear->getPointerToGearPost(p))
        travel = made->getWheel(int(w)).m_Second;
    ASSERT_NE(travel, nullptr);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(floatAt(posts[p], 4 + 4 * k), float(travel[k])) << k;
  }
}

TEST_F(PlaneTelemetryTest, TheChannelsComeInTheirOrderWithTheirCounts)
{
  CPlane* made = armedFighter();
  ASSERT_NE(made, nullptr);
  m_Input.m_pSink = &m_Sink;
  made->outputTelemetry();
  const int engines = made->getEnginesCount();
  // Pairs of channel and value count in sending order. The order is not numeric: channel 10 comes
  // between 7 and 8.
  const std::pair<int, int> expected[] = {{0, engines}, {1, engines}, {2, engines}, {3, engines}, {4, 3}, {5, 3},
                                          {6, 1},       {7, 1},       {10, 1},      {8, 3},       {9, 2}, {11, 1},
                                          {12, 1}};
  // The size is asserted first because the loop and the checks after it index the channels
  // directly.
  ASSERT_EQ(m_Sink.m_Channels.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(m_Sink.m_Channels[i].first, expected[i].first);
    EXPECT_EQ(int(m_Sink.m_Channels[i].second.size()), expected[i].second);
  }
  // Parked with the gear down: every post out; the load factors times g.
  for (float phase : m_Sink.m_Channels[4].second)
    EXPECT_EQ(phase, 1.0f);
  // Index 9 is the place in the sequence, which holds channel 8; its middle value is the load
  // factor m_dNy in metres per second squared.
  EXPECT_EQ(m_Sink.m_Channels[9].second[1], float(made->getAeroplane()->m_dNy * 9.80665));
}

TEST_F(PlaneTelemetryTest, AShotOffGearPostIsNeitherDescribedNorOutputAndTheNextMovesUp)
{
  CPlane* made = armedFighter();
  ASSERT_NE(made, nullptr);
  TVK::CLandingGear* gear = made->getAeroplane()->getPointerToLandingGear();
  // disconnectPart takes an item number, not a post index, so post 0 is translated first.
  const int lost = gear->getPointerToGearPost(0)->getItem();
  TVK::SDebris debris;
  ASSERT_EQ(made->getAeroplane()->disconnectPart(lost, debris), TVK::RESULT_OK);
  m_Input.m_pSink = &m_Sink;
  made->setupTelemetry(&m_Input);
  made->outputTelemetry();
  const auto posts = recordsOf(3);
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(int16At(posts[0], 0), 0);
  // The remaining records are numbered from 0 without a gap, so record 0 now carries post 1.
  EXPECT_EQ(int16At(posts[0], 2), 1);
  for (const auto& [channel, values] : m_Sink.m_Channels)
    if (channel == 4 || channel == 5)
    {
      // Channels 4 and 5 hold one value per remaining post, so they shrink from three to two and
      // stay in step with the records.
      EXPECT_EQ(values.size(), 2u) << channel;
    }
}
} // namespace
