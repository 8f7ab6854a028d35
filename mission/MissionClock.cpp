// The mission's calendar and time of day, the daylight factor, the season and the ambient sound
// arguments.
#include "mission/GameMission.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/sound/SoundManager.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// Runs the mission clock held in m_Date, m_iHour, m_iMinute and m_fSecond, and derives daylight
// from it. The mission supplies the starting values, advanceClock carries them forward, and
// updateDaylightFactor compares them with the rows from loadDaytimeTable, giving 0 while that
// table is empty. The season comes straight from the mission as a prefix or a number. Separately,
// registerSoundArguments fills a set of arguments and pushSoundArguments copies such values to the
// sound object.
struct SSoundArgument
{
  int m_iId;
  float m_fValue;
  std::uint16_t m_uFlags;
};

// The ambient arguments in the order the mission registers them.
constexpr SSoundArgument AMBIENT_ARGUMENTS[] = {
  {5012, 0, 260}, {5013, 0, 4}, {5014, 0, 260}, {5017, 0, 4}, {5016, 0, 4}, {5015, 0, 4},
  {5018, 0, 4},   {5311, 0, 256}, {5312, 1.0f, 0}, {5313, 0, 0}, {5314, 0, 0}, {5315, 0, 0},
  {5316, 0, 0},   {5020, 0, 256}, {5021, 0, 0},  {5001, 0, 256}, {5004, 1.0f, 0},
};
} // namespace

// The digits after the point are minutes, not a fraction of an hour: 8.5 means 8:50 and gives 530,
// not 510.
std::int16_t CGameMission::clockMinutes(float value)
{
  const int hours = int(value);
  // In single precision, as the settings were always read: "08.29" gives 28 minutes.
  const float minutes = (value - float(hours)) * 100.0f;
  return std::int16_t(hours * 60 + int(minutes));
}

void CGameMission::loadDaytimeTable(const char* path)
{
  // Emptied first, so a file that fails to load leaves no rows from an earlier one.
  m_Daytime.clear();
  CFGREADER reader;
  if (!reader.Load(path))
    return;
  for (int i = 1; i <= reader.GetBlockCount("daytime"); ++i)
  {
    const CFGREADER* block = reader.GetBlock("daytime", i);
    SDaytimeRow row;
    // A block without a period keeps 0 to 0, which no real date matches.
    float period[2] = {};
    if (block->GetVar("period", 2))
      block->GetVarFloatVector("period", period, 2);
    row.m_fStart = period[0];
    row.m_fEnd = period[1];
    row.m_iSunrise = clockMinutes(block->GetVarFloat("sunrise", 8.0f));
    row.m_iSunset = clockMinutes(block->GetVarFloat("sunset", 20.0f));
    m_Daytime.push_back(row);
  }
}

void CGameMission::readMissionDateAndWeather()
{
  const MissionManagerSpace::Mission* mission = m_pMissionManager ? m_pMissionManager->getMission() : nullptr;
  if (!mission)
    return;
  const int* date = mission->getDate();
  const int* time = mission->getTime();
  // Days come first in the constructor, as in advanceClock's day step, so the mission's array is
  // passed in reverse.
  m_Date = dmsdate::CdmsDate(date[2], date[1], date[0]);
  setTimeOfDay(time[0], time[1], float(time[2]));
  // The winter prefix overrides the mission's own weather kind.
  m_iPrecipitation = mission->getSeasonPrefix() == "wi" ? 2 : mission->getAtmosphereProperties().m_iWeatherKind;
}

void CGameMission::setTimeOfDay(int hour, int minute, float second)
{
  m_iHour = hour;
  m_iMinute = minute;
  m_fSecond = second;
}

// Carries seconds into minutes, hours and days. From 23:59:50, a step of 75 seconds makes 125: two
// minutes and 5 seconds, then minute 61, then hour 24, ending at 00:01:05 on the next date.
void CGameMission::advanceClock(float seconds)
{
  m_fSecond += seconds;
  if (m_fSecond < 60.0f)
    return;
  const int minutes = int(m_fSecond * 0.016666668f);
  m_fSecond -= float(minutes) * 60.0f;
  m_iMinute += minutes;
  if (m_iMinute > 59)
  {
    m_iHour += m_iMinute / 60;
    m_iMinute %= 60;
  }
  if (m_iHour > 23)
  {
    m_Date += dmsdate::CdmsDate(m_iHour / 24, 0, 0);
    m_iHour %= 24;
  }
}

void CGameMission::updateDaylightFactor()
{
  // Month and day become one number, 21 June being 6.21. The tolerance of 0.001 absorbs float
  // rounding yet stays below the 0.01 between days. A period running over New Year needs two rows,
  // as its start would exceed its end.
  const float key = float(m_Date.GetMonth()) + float(m_Date.GetDay()) * 0.01f;
  auto row = std::find_if(m_Daytime.begin(), m_Daytime.end(), [key](const SDaytimeRow& r) {
    return r.m_fStart - 0.001f <= key && key <= r.m_fEnd + 0.001f;
  });
  if (row == m_Daytime.end())
  {
    m_fDaylight = 0.0f;
    return;
  }
  const int now = m_iHour * 60 + m_iMinute;
  // Each ramp lasts an hour centred on sunrise or sunset. With sunrise at 8:00 the factor is 0 at
  // 7:30, 0.5 at 8:00 and 1 from 8:30; sunset mirrors this.
  const int morning = row->m_iSunrise + 30;
  const int evening = row->m_iSunset - 30;
  if (now < morning)
    m_fDaylight = std::clamp(1.0f - float(morning - now) / 60.0f, 0.0f, 1.0f);
  else if (now > evening)
    m_fDaylight = std::clamp(1.0f - float(now - evening) / 60.0f, 0.0f, 1.0f);
  else
    m_fDaylight = 1.0f;
}

const char* CGameMission::getSeasonPrefix() const
{
  const MissionManagerSpace::Mission* mission = m_pMissionManager ? m_pMissionManager->getMission() : nullptr;
  // Empty text instead of null lets getSeasonFactor build a string from it without a check.
  return mission ? mission->getSeasonPrefix().c_str() : "";
}

float CGameMission::getSeasonFactor() const
{
  const std::string season = getSeasonPrefix();
  if (season == "sp")
    return 0.33f;
  if (season == "su")
    return 0.66f;
  if (season == "au")
    return 1.0f;
  // Winter, an unknown prefix and no mission at all end here.
  return 0.0f;
}

void CGameMission::registerSoundArguments()
{
  for (const SSoundArgument& argument : AMBIENT_ARGUMENTS)
  {
    SAnimationVal value;
    value.m_iId = argument.m_iId;
    value.setValue(argument.m_fValue);
    value.m_uFlags = argument.m_uFlags;
    m_SoundArguments.insert(argument.m_iId, value);
  }
}

void CGameMission::pushSoundArguments(float, CSoundArguments& arguments)
{
  SoundEngine::ISoundManager* manager = m_pWorld ? m_pWorld->getSoundManager() : nullptr;
  if (!m_pSoundObject || !manager)
    return;
  for (int i = 0; i < arguments.size(); ++i)
  {
    const SAnimationVal& argument = arguments.valueAt(i);
    // Argument ids are the sound variable's number plus 5000, so 5012 sets variable 12. Ids up to
    // 5000, and those whose sound type is not 0, are passed over.
    if (argument.m_iId > 5000 && manager->getSoundType(argument.m_iId - 5000) == 0)
      m_pSoundObject->setLVar(argument.m_iId - 5000, argument.getValue());
  }
  playSoundEvents(5000);
}
} // namespace SimulationSystem
