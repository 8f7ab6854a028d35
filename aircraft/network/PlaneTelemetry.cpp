// Telemetry for a local pilot's hardware: the aircraft's engines, guns and gear posts described
// once as little-endian packed records, then the numbered float channels every step.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Instruments.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/StaticObject.h"
#include "interfaces/flightmodel/Timer.h"
#include "interfaces/input/InputInterface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// Describes the aircraft's layout to the telemetry sink once and then feeds it live values on
// numbered channels. setupTelemetry runs the three describe methods and raises m_bTelemetrySet at
// its end; outputTelemetry fills arrays per engine and per gear post, and adds single values from
// the instruments and controls. Both phases take their engine limit from telemetryEngineCount and
// their list of posts from telemetryGearPosts, so an index means the same in a record and in a
// channel as long as no post is lost in between. Without a sink nothing is described or sent.
constexpr const char* SETUP_METHOD = "SimulationSystem::CPlane::setupTelemetry";
constexpr const char* OUTPUT_METHOD = "SimulationSystem::CPlane::outputTelemetry";
constexpr int RECORD_ENGINE = 1;
constexpr int RECORD_GUN = 2;
constexpr int RECORD_GEAR_POST = 3;
constexpr double KMH_TO_MS = 0.2777777777777778;
// The running vibration between these engine speeds (rpm): amplitude and frequency (Hz).
constexpr double LOW_RPM = 200.0;
constexpr double HIGH_RPM = 3000.0;
constexpr double LOW_AMPLITUDE = 0.02;
constexpr double QUIET_LOW_AMPLITUDE = 0.01;
constexpr double HIGH_AMPLITUDE = 0.005;
constexpr double LOW_FREQUENCY = 8.0;
constexpr double HIGH_FREQUENCY = 15.0;
constexpr double IDLE_RPM = 100.0;
constexpr double STOPPED_SHARE = 0.2;
// Per unit of damage magnitude: 100 gives an amplitude of 0.001.
constexpr double DAMAGE_AMPLITUDE = 0.00001;
constexpr double DAMAGE_FREQUENCY = 5.0;
// Added in proportion to speed, so damage shakes at 5 Hz near standstill and at 12 Hz at the
// rotor's top speed.
constexpr double DAMAGE_FREQUENCY_SPAN = 7.0;
constexpr double TELEMETRY_STICK_SHAKE_GAIN = 3.0;
// The plane types whose engines run smoother at low speed.
constexpr int QUIET_TYPES[] = {7, 10, 12, 15, 19, 21, 25, 26, 29, 30, 55, 57, 59, 64, 75, 80, 81, 83, 84};

// A description record packed little-endian, field after field.
template <std::size_t N>
class CPackedRecord
{
public:
  void int16(int value)
  {
    // Narrowed to 16 bits before widening again, so a negative number does not spread its sign: -1
    // is packed as FF FF.
    const auto v = std::uint16_t(std::int16_t(value));
    put(std::uint32_t(v), 2);
  }
  void float32(double value) { put(std::bit_cast<std::uint32_t>(float(value)), 4); }
  // Sends all N bytes whether filled or not; the array starts zeroed, so unfilled ones are 0. N
  // must match the sum of the fields.
  void describe(inputinterface::ITelemetry& sink, int type) const { sink.describe(type, m_Bytes, int(N)); }

private:
  // Shifting out the low byte first gives the same order on any host: 0x0102 becomes 02 01. Bytes
  // beyond N are dropped, so a record declared too small loses its last fields instead of writing
  // past the array.
  void put(std::uint32_t bits, int count)
  {
    for (int i = 0; i < count && m_iSize < N; ++i)
      m_Bytes[m_iSize++] = std::uint8_t(bits >> (8 * i));
  }
  std::uint8_t m_Bytes[N] = {};
  std::size_t m_iSize = 0;
};

bool isQuietType(int type)
{
  return std::find(std::begin(QUIET_TYPES), std::end(QUIET_TYPES), type) != std::end(QUIET_TYPES);
}

inputinterface::ITelemetry* sinkOf(const inputinterface::InputInterface* device)
{
  return device ? device->getTelemetry() : nullptr;
}

void output(inputinterface::ITelemetry& sink, int channel, const float* values, int count)
{
  sink.output(channel, values, count);
}
} // namespace

TVK::CShake CPlane::engineVibration(int planeType, double rpm, bool running, double damageMagnitude,
                                    double rotorMaxRPM)
{
  // The direction of rotation does not matter to the vibration.
  const double speed = std::abs(rpm);
  TVK::CShake shake;
  if (damageMagnitude > 0.0)
    shake.set(damageMagnitude * DAMAGE_AMPLITUDE,
              rotorMaxRPM > 0.0 ? DAMAGE_FREQUENCY + speed * DAMAGE_FREQUENCY_SPAN / rotorMaxRPM : DAMAGE_FREQUENCY);
  const double low = isQuietType(planeType) ? QUIET_LOW_AMPLITUDE : LOW_AMPLITUDE;
  // Amplitude falls and frequency rises with speed. Halfway, at 1600 rpm, an ordinary engine gets
  // 0.0125 and 11.5 Hz.
  double amplitude = TVK::CInterpolationMethods::linearInterpolation(speed, LOW_RPM, low, HIGH_RPM, HIGH_AMPLITUDE);
  const double frequency =
    TVK::CInterpolationMethods::linearInterpolation(speed, LOW_RPM, LOW_FREQUENCY, HIGH_RPM, HIGH_FREQUENCY);
  // Fades the vibration out towards standstill: at 50 rpm the factor is 0.25, and at 100 it
  // reaches 1, so there is no jump at the border.
  if (speed < IDLE_RPM)
    amplitude *= speed * speed * 0.0001;
  // An engine that turns without running keeps a fifth of the amplitude.
  if (!running)
    amplitude *= STOPPED_SHARE;
  TVK::CShake run;
  run.set(amplitude, frequency);
  // The damage part is already in shake, or shake is still as constructed if there is none; the
  // running part is added to it.
  shake += run;
  return shake;
}

void CPlane::setupPlaneTelemetry()
{
  setupTelemetry(inputinterface::InputInterface::Instance);
}

// Too many engines are reported and cut to the limit, and a negative count becomes 0, so callers
// can size their arrays by MAX_TELEMETRY_UNITS.
int CPlane::telemetryEngineCount(const char* method) const
{
  if (m_nEngines > MAX_TELEMETRY_UNITS)
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, method,
                                  "Only max %i Engines are supported here!\n\nAirplane model name: \"%s\"",
                                  MAX_TELEMETRY_UNITS, getModelName());
  return std::clamp(m_nEngines, 0, int(MAX_TELEMETRY_UNITS));
}

void CPlane::setupTelemetry(inputinterface::InputInterface* device)
{
  inputinterface::ITelemetry* sink = sinkOf(device);
  if (!sink)
  {
    // Without a sink the controlled body still binds its input device.
    CControlled::setupTelemetry(device);
    return;
  }
  // From here a missing world or aeroplane returns before the base setup, leaving m_bTelemetrySet
  // as it was.
  if (!getWorld())
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SETUP_METHOD,
                                  "The pointer to the Owner is NULL!");
    return;
  }
  if (!m_pAeroplane)
  {
    reportNoAeroplane(__LINE__, SETUP_METHOD);
    return;
  }
  CControlled::setupTelemetry(device);
  // The describe methods use m_pAeroplane without a test of their own and rely on the check above.
  describeEngines(*sink);
  describeGuns(*sink);
  describeGearPosts(*sink);
  m_bTelemetrySet = true;
}

// Records are numbered without gaps while the slot number is sent beside them: if slot 0 has no
// engine, slot 1 becomes record 0 with slot 1. The channels are indexed by slot, so the second
// number is the one that links them.
void CPlane::describeEngines(inputinterface::ITelemetry& sink)
{
  const int count = telemetryEngineCount(SETUP_METHOD);
  int record = 0;
  for (int j = 0; j < count; ++j)
  {
    const TVK::CEngine* engine = m_Engines[j].m_pEngine;
    if (!engine)
      continue;
    double size = 0.0;
    // A missing rotor is reported and a missing airscrew is not, but either way the record still
    // goes out, with a size of 0.
    if (!engine->getConstPointerToRotor(1))
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SETUP_METHOD,
                                    "Can not access to the Engine #%i Rotor: the pointer is NULL!\n\nAirplane model "
                                    "name: \"%s\"",
                                    j + 1, getModelName());
    else if (const TVK::CAirscrew* airscrew = m_Engines[j].m_pAirscrew)
      size = airscrew->getDiameter();
    const CEngineAirWash& wash = m_EngineAirWash[j];
    // Two 16-bit numbers and four floats make 20 bytes.
    CPackedRecord<20> bytes;
    bytes.int16(record++);
    bytes.int16(j);
    // The first coordinate is moved by one unit, back where the wash has a radius and forward
    // where it has none: 2.0 becomes 1.0 or 3.0.
    bytes.float32(wash.m_Position[0] + (wash.m_dRadius > 0.0 ? -1.0 : 1.0));
    bytes.float32(wash.m_Position[1]);
    bytes.float32(wash.m_Position[2]);
    bytes.float32(size);
    bytes.describe(sink, RECORD_ENGINE);
  }
}

void CPlane::describeGuns(inputinterface::ITelemetry& sink)
{
  // Ammunition is looked up by payload variant, so guns and payload must both be set before any
  // gun can be described.
  if (!m_bGunsInitialised || !m_bPayloadSet)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_9, 1, 1, __LINE__, SETUP_METHOD,
                                  "Guns or PayloadVariant are not initialized!");
    return;
  }
  const std::int32_t variant = m_iPayloadVariant;
  // A variant of -1 ends this quietly; other values outside the range are reported.
  if (variant < 0 || variant >= MAX_PAYLOADS)
  {
    if (variant != -1)
      TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, SETUP_METHOD,
                                    "Payload Variant is out of range: [0...%i]!\nPayloadVariant = %i\nAirplane model "
                                    "name: \"%s\"",
                                    MAX_PAYLOADS - 1, variant, getModelName());
    return;
  }
  for (int g = 0; g < MAX_GUNS; ++g)
  {
    const SPlaneGun& gun = m_Guns[g];
    // Skipped slots leave gaps, because the record carries the slot number g and not a running
    // count.
    if (!gun.m_bPresent || !gun.m_bEnabled)
      continue;
    if (!gun.m_pGun || !gun.m_pCurrentPosition)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SETUP_METHOD,
                                    "The pointer to the Gun #%i or CurrentGunPositionAndOrientation_ics is NULL!\n\n"
                                    "Airplane model name: \"%s\"",
                                    g + 1, getModelName());
      continue;
    }
    const std::int32_t ammunition = m_Ammunition[variant].m_Guns[g];
    // Checked before it indexes m_GunAmmunitions. Here too -1 is allowed and skips the gun without
    // a message.
    if (ammunition < -1 || ammunition >= MAX_GUN_AMMUNITIONS)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, SETUP_METHOD,
                                    "Ammunition Type is out of range: [-1...%i]!\nAmmunitionType = %i\niGun = %i\n"
                                    "Airplane model name: \"%s\"",
                                    MAX_GUN_AMMUNITIONS - 1, ammunition, g, getModelName());
      continue;
    }
    if (ammunition == -1)
      continue;
    TVK::CVector3D position;
    // The gun's position is kept in the frame of its part and is turned back into the aircraft's
    // frame, the reverse of the conversion made when a mount is set up.
    if (m_pAeroplane->calcPosition_acsByPosition_ics(gun.m_iAttachToPart, gun.m_pCurrentPosition->getPosition(),
                                                     position) != TVK::RESULT_OK)
      continue;
    const SGunAmmunition& rounds = m_GunAmmunitions[ammunition];
    // One 16-bit number and five floats make 22 bytes.
    CPackedRecord<22> bytes;
    bytes.int16(g);
    bytes.float32(position.x);
    bytes.float32(position.y);
    bytes.float32(position.z);
    bytes.float32(rounds.m_dRoundMass);
    bytes.float32(readBulletSpeed(getWorld(), gun.m_sName, rounds.m_BulletPath[0]));
    bytes.describe(sink, RECORD_GUN);
  }
}

// Fills posts from the front and returns how many are valid. The array must hold
// MAX_TELEMETRY_UNITS entries; the total is cut to that, so the count cannot run past it. With
// three posts and the middle one gone, the result is the first and the third, and 2.
int CPlane::telemetryGearPosts(TVK::CGearPost* posts[], const char* method) const
{
  TVK::CLandingGear* gear = m_pAeroplane ? m_pAeroplane->getPointerToLandingGear() : nullptr;
  if (!gear)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, method,
                                  "Can not access to the Landing Gear: the pointer is NULL!\n\nAirplane model name: "
                                  "\"%s\"",
                                  getModelName());
    return 0;
  }
  int total = gear->getNumGearPosts();
  if (total > MAX_TELEMETRY_UNITS)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, method,
                                  "Only max %i Landing Gears are supported here!\n\nAirplane model name: \"%s\"",
                                  MAX_TELEMETRY_UNITS, getModelName());
    total = MAX_TELEMETRY_UNITS;
  }
  const bool* exists = m_pAeroplane->getExistsItems();
  int count = 0;
  for (int p = 0; p < total; ++p)
  {
    TVK::CGearPost* post = gear->getPointerToGearPost(p);
    if (!post)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, method,
                                    "Can not access to the Landing Gear Post %i: the pointer is NULL!\n\nAirplane "
                                    "model name: \"%s\"",
                                    p, getModelName());
      continue;
    }
    // A post shot off is left out; the next ones move up.
    const int item = post->getItem();
    // A post is left out just when its part is known to be gone. Without the table, or with an
    // item number outside it, the post is kept.
    if (exists && item >= 0 && unsigned(item) < m_nItems && !exists[item])
      continue;
    posts[count++] = post;
  }
  return count;
}

void CPlane::describeGearPosts(inputinterface::ITelemetry& sink)
{
  TVK::CGearPost* posts[MAX_TELEMETRY_UNITS] = {};
  const int count = telemetryGearPosts(posts, SETUP_METHOD);
  // May be null, but then telemetryGearPosts has returned 0 and the loops below do not run.
  TVK::CLandingGear* gear = m_pAeroplane->getPointerToLandingGear();
  for (int p = 0; p < count; ++p)
  {
    const double* travel = nullptr;
    // Stops at the first wheel that belongs to this post, as finding it sets travel.
    for (std::uint32_t w = 0; w < m_nWheels && w < std::uint32_t(MAX_WHEELS) && !travel; ++w)
    {
      const TVK::CWheel* wheel = gear->getPointerToWheelOfItem(m_Wheels[w].m_iItem);
      if (wheel && wheel->getPointerToGearPost(1) == posts[p])
        travel = m_Wheels[w].m_Second;
    }
    if (!travel)
      TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_24, 1, 1, __LINE__, SETUP_METHOD,
                                    "Can not find the Wheel for the Landing Gear Post %i!\n\nAirplane model name: "
                                    "\"%s\"",
                                    p, getModelName());
    static constexpr double NONE[3] = {};
    // A post without a wheel has been reported above, but its record is still sent, with zeros, so
    // that later posts keep their numbers.
    if (!travel)
      travel = NONE;
    int index = 0;
    // Finds the post's place among all posts of the gear, lost ones included. The record carries
    // this beside p, which counts the remaining ones: after losing post 1, post 2 has p = 1 and
    // index 2.
    while (index < gear->getNumGearPosts() && gear->getPointerToGearPost(index) != posts[p])
      ++index;
    // Two 16-bit numbers and three floats make 16 bytes.
    CPackedRecord<16> bytes;
    bytes.int16(p);
    bytes.int16(index);
    bytes.float32(travel[0]);
    bytes.float32(travel[1]);
    bytes.float32(travel[2]);
    bytes.describe(sink, RECORD_GEAR_POST);
  }
}

void CPlane::outputTelemetry()
{
  inputinterface::ITelemetry* sink = sinkOf(inputinterface::InputInterface::Instance);
  if (!sink || !m_pAeroplane)
    return;
  const int engines = telemetryEngineCount(OUTPUT_METHOD);
  // Zeroed so that slots skipped in the loop are sent as 0.
  float rpm[MAX_TELEMETRY_UNITS] = {}, manifold[MAX_TELEMETRY_UNITS] = {}, frequency[MAX_TELEMETRY_UNITS] = {},
        amplitude[MAX_TELEMETRY_UNITS] = {};
  const bool image = isNetworkReplica();
  for (int j = 0; j < engines; ++j)
  {
    const TVK::CEngine* engine = m_Engines[j].m_pEngine;
    // An image, or a slot without an engine object, uses the speed stored in the slot; an owner
    // asks the engine itself.
    const double speed = image || !engine ? m_Engines[j].m_dRPM : engine->getRPM(1);
    rpm[j] = float(speed);
    manifold[j] = float(m_Sound.m_Engines[j].m_dManifoldPressure);
    // Speed and manifold pressure are already stored here, so a standing engine just skips the
    // vibration and sends 0 for it.
    if (speed == 0.0)
      continue;
    double magnitude = engine ? engine->getDamageVibrationMagnitude() : 0.0;
    double maxRPM = engine && engine->getConstPointerToRotor(1) ? engine->getData().m_dMaxRPM : 0.0;
    // Reported but not fatal: engineVibration then uses its fixed damage frequency.
    if (magnitude > 0.0 && maxRPM <= 0.0)
      TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, OUTPUT_METHOD,
                                    "Engine #%i maxRPMLimit is not initialized or the pointer to the Rotor is NULL!\n\n"
                                    "Airplane model name: \"%s\"",
                                    j + 1, getModelName());
    const TVK::CShake shake = engineVibration(m_planeType, speed, m_abEngineRunning[j], magnitude, maxRPM);
    frequency[j] = float(shake.getFrequency());
    amplitude[j] = float(shake.getAmplitude());
  }
  // Sent by slot, so a missing engine keeps its place and the others do not move up.
  output(*sink, 0, rpm, engines);
  output(*sink, 1, manifold, engines);
  output(*sink, 2, frequency, engines);
  output(*sink, 3, amplitude, engines);
  TVK::CGearPost* posts[MAX_TELEMETRY_UNITS] = {};
  const int count = telemetryGearPosts(posts, OUTPUT_METHOD);
  float phase[MAX_TELEMETRY_UNITS] = {}, compression[MAX_TELEMETRY_UNITS] = {};
  const TVK::CLandingGear* gear = m_pAeroplane->getPointerToLandingGear();
  for (int p = 0; p < count; ++p)
  {
    // Fixed gear has no retraction phase and is sent as fully 1.
    phase[p] = float(gear->isRetractionGear() ? posts[p]->getRetractionPhase() : 1.0);
    compression[p] = float(posts[p]->getStockCompressionNormalized());
  }
  output(*sink, 4, phase, count);
  output(*sink, 5, compression, count);
  const TVK::SInstruments* instruments = m_pAeroplane->getPointerToInstruments();
  // Channels 0 to 5 have gone out by now; without instruments the step ends and 6 to 12 are not
  // sent.
  if (!instruments)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, OUTPUT_METHOD,
                                  "Can not access to the Instruments: the pointer is NULL!\n\nAirplane model name: "
                                  "\"%s\"",
                                  getModelName());
    return;
  }
  // From km/h to m/s: 360 becomes 100.
  const float eas = float(instruments->m_dEAS * KMH_TO_MS);
  const float angle = float(instruments->m_dAngleOfAttack * TVK::g_DegToRad);
  const float value = float(instruments->m_dMach);
  // The load factors are multiplied by gravity and so go out as accelerations: a factor of 2 is
  // about 19.6 m/s2.
  const float loads[3] = {float(m_pAeroplane->m_dNx * TVK::g_SeaLevelGravitation),
                          float(m_pAeroplane->m_dNy * TVK::g_SeaLevelGravitation),
                          float(m_pAeroplane->m_dNz * TVK::g_SeaLevelGravitation)};
  output(*sink, 6, &eas, 1);
  output(*sink, 7, &angle, 1);
  output(*sink, 10, &value, 1);
  output(*sink, 8, loads, 3);
  const TVK::CControlSystem* controls = m_pAeroplane->getPointerToControlSystem();
  TVK::CShake stick;
  if (controls)
  {
    TVK::CShake pitch, roll;
    pitch.set(controls->getPitchStickShake().m_dAmplitude, controls->getPitchStickShake().m_dFrequency);
    roll.set(controls->getRollStickShake().m_dAmplitude, controls->getRollStickShake().m_dFrequency);
    stick += pitch;
    stick += roll;
    // Applied before the buffet is added, so the gain strengthens the shake from the controls and
    // leaves the buffet as it is.
    stick.multiplyAmplitude(TELEMETRY_STICK_SHAKE_GAIN);
  }
  // The buffet shakes the stick at the frequency it already has.
  TVK::CShake buffet;
  buffet.set(m_pAeroplane->getAerodynamicShake(), stick.getFrequency());
  stick += buffet;
  // Frequency goes first and amplitude second; a receiver of channel 9 depends on this order.
  const float shake[2] = {float(stick.getFrequency()), float(stick.getAmplitude())};
  output(*sink, 9, shake, 2);
  // Without a control system the flaps and air brakes are sent as 0 rather than left out.
  const float first = controls ? float(controls->getFlapsPosition()) : 0.0f;
  const float second = controls ? float(controls->getAirBrakesPosition()) : 0.0f;
  output(*sink, 11, &first, 1);
  output(*sink, 12, &second, 1);
}
} // namespace SimulationSystem
