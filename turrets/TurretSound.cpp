/*
 * Gives the turret's sound variables their starting values and puts them to rest when the turret
 * is disabled. Sounds are driven by body commands: those of a gun are looked up by its sound
 * number in the shared tables, those of an axis in the command maps, and the rest have fixed ids.
 * Hatch and window commands go to the bodies that own those parts, if there are any. Disabling
 * silences the sounds before the base class changes the state, and a status report follows a real
 * change.
 */
#include "turrets/Turret.h"

#include "turrets/TurretSoundTables.h"

namespace SimulationSystem
{
namespace
{
// 0.5 stops a sound variable.
constexpr float SOUND_STOP = 0.5f;
constexpr std::uint16_t FLAGS_PLAIN = 0;
constexpr std::uint16_t FLAGS_SOUND = 0x100;
constexpr float SOUND_STEP = 0.02f;
constexpr std::int32_t SND_TURRET = 5149;
constexpr std::int32_t SND_POSITION = 5151;
constexpr std::int32_t SND_POSITION_SECOND = 5159;
// 5151 + 8 is 5159, so a ninth position would run into the second group.
constexpr std::int32_t SND_POSITIONS = 8;
constexpr std::int32_t SND_HATCH[] = {5325, 5326, 5327, 5323};
constexpr std::int32_t SND_WINDOW[] = {5329, 5330};
constexpr std::int32_t SND_TURRET_EXTRA[] = {5331, 5332};
// Runs of the gun tables C, B, D and A: first, last and the first one's flag word.
constexpr std::int32_t SND_GUN_RUNS[][3] = {
  {5171, 5178, 0x104}, {5179, 5186, 0x104}, {5203, 5210, 0x100}, {5187, 5194, 0x104}};
constexpr std::int32_t SND_GUN_E_FIRST = 5211;
constexpr std::int32_t SND_GUN_E_COUNT = 10;
constexpr std::int32_t SND_GUN_DECLARED = 9;
constexpr std::int32_t SND_AXES[][2] = {{5390, FLAGS_SOUND}, {5393, FLAGS_SOUND}, {5391, FLAGS_PLAIN}, {5394, FLAGS_PLAIN}};
constexpr std::int32_t SND_DECLARED[] = {5149, 5323, 5325, 5326, 5327, 5329, 5330, 5331, 5332};
constexpr float SHOT_SOUND_REST = 3.0f;

bool isSoundNumber(std::int32_t k)
{
  return k >= 0 && k < STurretSoundTables::SOUND_NUMBERS;
}
} // namespace

void CTurret::setEnabled(bool enabled)
{
  // Compared before the base call changes the state, while the report goes out after it because it
  // reads isEnabled(). A replica sends none.
  const bool changed = !isNetworkReplica() && enabled != isEnabled();
  if (!enabled)
    silenceSounds();
  CControlled::setEnabled(enabled);
  if (changed)
    sendStatusReport();
}

void CTurret::silenceSounds()
{
  stopVisorArgs();
  const STurretSoundTables& tables = turretSoundTables();
  // A table's 0 names no variable.
  auto stop = [this](std::int32_t variable, std::uint16_t flags) {
    if (variable > 0)
      setCommand(SOUND_COMMAND_BASE + variable, SOUND_STOP, flags);
  };
  for (const auto& gun : m_Guns)
    if (const std::int32_t k = gun->getSoundNumber(); isSoundNumber(k))
      for (const auto* table : {&tables.m_A, &tables.m_B, &tables.m_C, &tables.m_D})
        stop((*table)[std::size_t(k)], FLAGS_PLAIN);
  for (const auto& gun : m_Guns)
    if (const std::int32_t k = gun->getSoundNumber(); isSoundNumber(k))
    {
      stop(tables.m_E[std::size_t(k)], FLAGS_SOUND);
      stop(STurretSoundTables::F[std::size_t(k)], FLAGS_SOUND);
      // G carries a value of the gun's own rather than an on or off state, so it gets that value
      // and not the stop value.
      if (const std::int32_t g = STurretSoundTables::G[std::size_t(k)]; g > 0)
        setCommand(SOUND_COMMAND_BASE + g, gun->getShotSoundValue(), FLAGS_PLAIN);
    }
  // An axis whose sound number is missing from the map is passed over.
  if (const CTurretsPos* pos = getCurrentPos())
    for (const CTurretsAxis& axis : pos->getAxes())
      if (auto it = m_AxisCommandMaps[0].find(axis.m_iSoundNumber); it != m_AxisCommandMaps[0].end())
        stop(it->second, FLAGS_SOUND);
  setCommand(SND_TURRET, SOUND_STOP, FLAGS_SOUND);
  for (std::int32_t i = 0; i < std::int32_t(m_Positions.size()) && i < SND_POSITIONS; ++i)
  {
    setCommand(SND_POSITION + i, SOUND_STOP, FLAGS_SOUND);
    setCommand(SND_POSITION_SECOND + i, SOUND_STOP, FLAGS_SOUND);
  }
  if (m_Hatch.m_pOwner)
    for (std::int32_t id : SND_HATCH)
      m_Hatch.m_pOwner->setCommand(id, SOUND_STOP, FLAGS_SOUND);
  if (m_Window.m_pOwner)
    for (std::int32_t id : SND_WINDOW)
      m_Window.m_pOwner->setCommand(id, SOUND_STOP, FLAGS_SOUND);
  for (std::int32_t id : SND_TURRET_EXTRA)
    setCommand(id, SOUND_STOP, FLAGS_SOUND);
  // The stop values are followed by an update of the sound variables within this same call.
  if (getSound())
    updateSoundVars(SOUND_STEP);
}

void CTurret::initSound()
{
  CControlled::initSound();
  // Takes every second command, from 5211 to 5229.
  for (std::int32_t i = 0; i < SND_GUN_E_COUNT; ++i)
    setCommand(SND_GUN_E_FIRST + 2 * i, 0.0f, FLAGS_SOUND);
  // The third number of a run is for its first command; the others get FLAGS_SOUND.
  for (const auto& run : SND_GUN_RUNS)
    for (std::int32_t id = run[0]; id <= run[1]; ++id)
      setCommand(id, 0.0f, std::uint16_t(id == run[0] ? run[2] : FLAGS_SOUND));
  // Row 9 of F and G is 0, which names no variable, so the loop ends before it.
  for (std::int32_t k = 0; k < SND_GUN_DECLARED; ++k)
  {
    setCommand(SOUND_COMMAND_BASE + STurretSoundTables::F[std::size_t(k)], 0.0f, FLAGS_SOUND);
    setCommand(SOUND_COMMAND_BASE + STurretSoundTables::G[std::size_t(k)], SHOT_SOUND_REST, FLAGS_PLAIN);
  }
  for (const auto& [id, flags] : SND_AXES)
    setCommand(id, 0.0f, std::uint16_t(flags));
  for (std::int32_t id : SND_DECLARED)
    setCommand(id, 0.0f, FLAGS_SOUND);
  // The two position groups lie end to end, so one loop covers 5151 to 5166.
  for (std::int32_t i = 0; i < 2 * SND_POSITIONS; ++i)
    setCommand(SND_POSITION + i, 0.0f, FLAGS_SOUND);
  resetVisorSounds();
}
} // namespace SimulationSystem
