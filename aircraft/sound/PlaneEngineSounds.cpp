// The engine, starter and propeller sound variables, per engine (at most three): the same for an
// owned aircraft and a network image, which fills the engine sound state from what it received.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Mathematics.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace SimulationSystem
{
namespace
{
constexpr const char* ENGINE_SOUNDS_METHOD = "SimulationSystem::CPlane::setEnginesSound";
constexpr const char* MUTE_METHOD = "SimulationSystem::CPlane::allSoundsMute";
constexpr int SOUND_ENGINES = 3;
constexpr int ENGINE_SOUNDS_IGNITION_TYPE = 69;
constexpr int ENGINE_SOUNDS_WWI_CONTENT = 2;
constexpr double AUDIBLE = 0.001;
constexpr double VOLUME_CAP = 0.999;
constexpr double TURBO_CAP = 29999.999;
constexpr double TURBO_AUDIBLE = 60.0;
constexpr double FIRE_SPEED_CAP = 59.999;

double cap(double value, double limit)
{
  return TVK::CMathematics::limitValue(value, limit);
}

// Types 55 and 78 differ twice in setEnginesSound: their engine RPM is multiplied by 0.3, and
// outside content type 2 their limit is 3000 instead of 3500.
bool isSlowRotorType(int type)
{
  return type == 55 || type == 78;
}

// The names of the writes an engine past the third reports instead of making, in order.
constexpr const char* ENGINE_WRITES[] = {
  "Engine starting internal sound ON", "Engine starting external sound ON",
  "Engine starting internal and external sounds OFF", "Engine internal sound ON", "Engine external sound ON",
  "Engine internal sound OFF", "Engine internal and external sounds OFF", "Engine RPM setting",
  "Engine load setting", "Engine manifold pressure setting", "Engine cylinders suction sound",
  "Engine cylinders exhaust sound", "TurboJetEngine stall sound", "Engine damage sound ON", "Engine damage sound OFF",
  "Engine damage sound volume setting", "Engine detonation sound volume setting", "Engine fire sound ON",
  "Engine fire sound OFF", "Engine fire speed setting", "Engine TurboSupercharger external sound ON",
  "Engine TurboSupercharger internal sound ON", "Engine TurboSupercharger internal sound OFF",
  "Engine TurboSupercharger internal and external sound OFF", "Engine starter external sound ON",
  "Engine starter internal sound ON", "Engine starter internal sound OFF",
  "Engine TurboSupercharger starter and external sound OFF", "Engine starter RPM setting",
  "Engine starter start external sound ON", "Engine starter start internal sound ON",
  "Engine starter start internal sound OFF", "Engine starter clutch external sound",
  "Engine starter clutch internal sound"};
constexpr const char* PROP_WRITES[] = {"Prop sound ON", "Prop pitch setting", "Prop sound OFF"};

// Runs once for an engine index of 3 or more, so one such engine gives 34 engine messages and 3
// propeller messages on each pass of setEnginesSound.
void reportEngineWrites()
{
  for (const char* name : ENGINE_WRITES)
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, ENGINE_SOUNDS_METHOD, "%s.\nOnly max 3 engines are supported here!",
                                  name);
  for (const char* name : PROP_WRITES)
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, ENGINE_SOUNDS_METHOD, "%s.\nOnly max 3 props are supported here!",
                                  name);
}
} // namespace

// Works out the scale and limits shared by the engines, then hands indices 0 to 2 to
// engineSoundVariables. The result is 0 after the error as well as after success, so a caller
// can't tell the two apart by it.
std::int32_t CPlane::setEnginesSound()
{
  if (m_contentType == 0)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_9, 1, 1, __LINE__, ENGINE_SOUNDS_METHOD, "The content type is not initialized!");
    return 0;
  }
  const bool wwi = m_contentType == ENGINE_SOUNDS_WWI_CONTENT;
  const double rpmScale = isSlowRotorType(m_planeType) ? 0.3 : 1.0;
  // Content type 2 wins over the slow rotor limit, though the 0.3 scale still applies there.
  // Elsewhere, type 55 at 9000 RPM gives 2700, under its 3000 limit, while an ordinary type at
  // 3600 RPM is cut to 3499.999.
  const double rpmLimit = wwi ? 2500.0 : (isSlowRotorType(m_planeType) ? 3000.0 : 3500.0);
  const double propLimit = wwi ? 1600.0 : 3500.0;
  for (int i = 0; i < m_nEngines && i < MAX_ENGINES; ++i)
    if (i >= SOUND_ENGINES)
      reportEngineWrites();
    else
      engineSoundVariables(i, rpmScale, rpmLimit, propLimit);
  return 0;
}

// Writes the variables of engine i, whose ids are a base plus i, or plus 2 * i for the cylinder
// events. The plain bases lie three apart, so i must stay in 0..2: with i = 3, 5028 + i would be
// 5031, the start volume of engine 0. The on/off switches are written on each call but a level
// only while its switch is on, so a sound that goes off keeps its last level.
void CPlane::engineSoundVariables(int i, double rpmScale, double rpmLimit, double propLimit)
{
  const SPlaneEngine& engine = m_Engines[i];
  SEngineSoundState& sound = m_Sound.m_Engines[i];
  const bool player = m_bPlayerAboard;
  auto onOff = [this](std::int32_t id, bool on) { setSoundVariable(id, on ? SoundValue::ON : SoundValue::OFF); };
  auto level = [this](std::int32_t id, double value) { setSoundVariable(id, float(value)); };

  const bool starting = sound.m_dStartVolume > AUDIBLE;
  onOff(5028 + i, starting);
  if (starting)
    level(5031 + i, cap(sound.m_dStartVolume, VOLUME_CAP));
  // The same volume feeds a second switch that also needs the player aboard. When the player
  // leaves, 5022 + i goes off while 5028 + i stays on.
  onOff(5022 + i, starting && player);
  if (starting && player)
    level(5025 + i, cap(sound.m_dStartVolume, VOLUME_CAP));

  const bool running = sound.m_dEngineVolume > AUDIBLE;
  onOff(5040 + i, running);
  if (running)
    level(5043 + i, cap(sound.m_dEngineVolume, VOLUME_CAP));
  onOff(5034 + i, running && player);
  if (running && player)
    level(5037 + i, cap(sound.m_dEngineVolume, VOLUME_CAP));
  if (running)
  {
    // Type 69 skips 5046 and packs two things into 5055. The ignition mode picks a quarter and the
    // RPM moves within it: mode 1 at 600 RPM gives 0.5 + 0.1 = 0.6. The 0.249 cap, reached at 1494
    // RPM, keeps the value out of the next quarter. Engines 1 and 2 write neither variable for
    // this type.
    if (m_planeType != ENGINE_SOUNDS_IGNITION_TYPE)
      level(5046 + i, cap(std::abs(engine.m_dRPM) * rpmScale, rpmLimit - 0.001));
    else if (i == 0)
      level(5055, (3 - m_iIgnitionMode) * 0.25 + double(std::min(float(std::abs(engine.m_dRPM) / 6000.0), 0.249f)));
    level(5049 + i, engine.m_fLoadSound);
    // Sent as a ratio, so a manifold pressure equal to g_AirPressure gives 1.0. Neither this nor
    // the load is capped here.
    level(5052 + i, sound.m_dManifoldPressure / TVK::g_AirPressure);
  }

  // A stopped engine's cylinder events, kept by the engine phase step.
  std::uint8_t* events = m_Engines[i].m_Events;
  // The flag is cleared as it is used, so one event gives one write. The toggled value differs
  // from the one before, which makes two events in a row show as two changes.
  if (events[0])
  {
    events[0] = 0;
    setSoundVariable(5056 + 2 * i, SoundValue::toggle(sound.m_Suction));
    level(5063 + 2 * i, VOLUME_CAP);
  }
  if (events[1])
  {
    events[1] = 0;
    setSoundVariable(5057 + 2 * i, SoundValue::toggle(sound.m_Exhaust));
    level(5062 + 2 * i, VOLUME_CAP);
  }
  if (sound.m_Stall.m_bPending)
  {
    sound.m_Stall.m_bPending = 0;
    // Toggled once and written twice. A second toggle call would give 5080 + i the other value and
    // flip the state back to where it was.
    const float value = SoundValue::toggle(sound.m_Stall);
    setSoundVariable(5077 + i, value);
    setSoundVariable(5080 + i, value);
  }

  // Either volume turns the shared switch on, and then both levels are written. A silent one is
  // thus refreshed too and can't keep an old loud value beside the other.
  const bool damaged = sound.m_dDamageVolume > AUDIBLE || sound.m_dDetonationVolume > AUDIBLE;
  onOff(5068 + i, damaged);
  if (damaged)
  {
    level(5071 + i, cap(sound.m_dDamageVolume, VOLUME_CAP));
    level(5074 + i, cap(sound.m_dDetonationVolume, VOLUME_CAP));
  }
  // Fire has no audible threshold: a level above zero turns it on. The aircraft's speed goes along
  // as a second level, capped just under 60.
  const double fire = m_fragmentState.m_Engines[i].m_dFireLevel;
  onOff(5083 + i, fire > 0.0);
  if (fire > 0.0)
  {
    level(5086 + i, cap(fire, VOLUME_CAP));
    level(5089 + i, cap(double(Math::length(getWorldVelocity())), FIRE_SPEED_CAP));
  }
  // The turbo is judged by its RPM, not by a volume: it is on above 60, and that RPM is the level.
  // The player's variable, 5092 + i, is a switch with no level of its own.
  const double turbo = cap(std::abs(engine.m_dTurboRPM), TURBO_CAP);
  const bool turboHeard = turbo > TURBO_AUDIBLE;
  onOff(5095 + i, turboHeard);
  if (turboHeard)
    level(5098 + i, turbo);
  onOff(5092 + i, turboHeard && player);

  const bool starter = engine.m_dStarterVolume > AUDIBLE;
  onOff(5119 + i, starter);
  if (starter)
    level(5122 + i, cap(engine.m_dStarterVolume, VOLUME_CAP));
  onOff(5113 + i, starter && player);
  if (starter && player)
    level(5116 + i, cap(engine.m_dStarterVolume, VOLUME_CAP));
  if (starter)
    level(5125 + i, cap(engine.m_dStarterRPM, VOLUME_CAP));
  const bool starterStart = engine.m_dStarterStartVolume > AUDIBLE;
  onOff(5107 + i, starterStart);
  if (starterStart)
    level(5110 + i, cap(engine.m_dStarterStartVolume, VOLUME_CAP));
  onOff(5101 + i, starterStart && player);
  if (starterStart && player)
    level(5104 + i, cap(engine.m_dStarterStartVolume, VOLUME_CAP));
  // Without the player aboard the event is still consumed, and 5128 + i keeps its last value; the
  // clutch isn't replayed when the player comes back.
  if (sound.m_Clutch.m_bPending)
  {
    sound.m_Clutch.m_bPending = 0;
    const float value = SoundValue::toggle(sound.m_Clutch);
    setSoundVariable(5131 + i, value);
    if (player)
      setSoundVariable(5128 + i, value);
  }

  const double prop = cap(std::abs(engine.m_dPropellerRPM), propLimit - 0.001);
  onOff(5134 + i, prop > 1.0);
  if (prop > 1.0)
  {
    level(5137 + i, prop);
    level(5140 + i, cap(sound.m_dPropellerPitch, VOLUME_CAP));
  }
}

// Silences the variables of the engines present, then clears the state they are computed from, and
// does the same for the guns. Without the second part the next setEnginesSound would turn the old
// volumes on again.
void CPlane::muteEngineSounds()
{
  for (int i = 0; i < m_nEngines && i < MAX_ENGINES; ++i)
  {
    if (i >= SOUND_ENGINES)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, MUTE_METHOD, "ASSERTE!");
      continue;
    }
    // Bases whose ids step by one per engine. The cylinder events step by two and are written
    // separately below; a new per-engine variable in engineSoundVariables needs its base in one of
    // these two tables.
    static constexpr std::int32_t OFF_BASES[] = {5028, 5022, 5040, 5034, 5077, 5080, 5068, 5083, 5095, 5092,
                                                 5119, 5113, 5107, 5101, 5131, 5128, 5134};
    static constexpr std::int32_t ZERO_BASES[] = {5031, 5025, 5043, 5037, 5046, 5049, 5052, 5071, 5074, 5086,
                                                  5089, 5098, 5122, 5116, 5125, 5110, 5104, 5137, 5140};
    for (std::int32_t base : OFF_BASES)
      setSoundVariable(base + i, SoundValue::OFF);
    for (std::int32_t base : ZERO_BASES)
      setSoundVariable(base + i, 0.0f);
    setSoundVariable(5056 + 2 * i, SoundValue::OFF);
    setSoundVariable(5057 + 2 * i, SoundValue::OFF);
    setSoundVariable(5063 + 2 * i, 0.0f);
    setSoundVariable(5062 + 2 * i, 0.0f);
    if (i == 0 && m_planeType == ENGINE_SOUNDS_IGNITION_TYPE)
      setSoundVariable(5055, 0.0f);
  }
  // Goes over all MAX_ENGINES slots, not just the engines present, so no slot keeps an old volume
  // or a waiting event.
  for (int i = 0; i < MAX_ENGINES; ++i)
  {
    SEngineSoundState& sound = m_Sound.m_Engines[i];
    SPlaneEngine& engine = m_Engines[i];
    sound.m_dStartVolume = sound.m_dEngineVolume = sound.m_dDamageVolume = sound.m_dDetonationVolume = 0.0;
    sound.m_dPropellerPitch = 0.0;
    sound.m_Suction = sound.m_Exhaust = sound.m_Stall = sound.m_Clutch = {};
    engine.m_dStarterVolume = engine.m_dStarterStartVolume = 0.0;
    engine.m_fLoadSound = 0.0f;
    engine.m_Events[0] = engine.m_Events[1] = 0;
  }
  // Guns: carriage and handling triggers, internal and external shooting.
  for (std::int32_t id = 5167; id <= 5210; ++id)
    setSoundVariable(id, SoundValue::OFF);
  // The pairs run up from 5211, and 5235 opens the external shooting block, so there is room for
  // 12 indices.
  for (int k = 0; k < SPlaneSoundRecord::INTERNAL_GUN_SOUNDS; ++k)
  {
    setSoundVariable(5211 + 2 * k, SoundValue::OFF);
    setSoundVariable(5212 + 2 * k, 0.0f);
  }
  // This block goes in threes, switch, level and rate class: 5238 is 3 past the start and gets
  // OFF, 5239 gets 0. It ends at 5251 because the last shot type has no rate class.
  for (std::int32_t id = 5235; id <= 5251; ++id)
    setSoundVariable(id, (id - 5235) % 3 == 0 ? SoundValue::OFF : 0.0f);
  m_Sound.m_SingleShot = {};
}
} // namespace SimulationSystem
