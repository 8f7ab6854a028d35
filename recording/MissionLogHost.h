#pragma once
// What the mission log needs of its world: the game mission's clock and calendar, the objects
// that events name, the mission's coalitions and type, and the simulation's out-queue. The
// simulation thread answers it; the log never reaches the world in another way.
#include <cstdint>
#include <string>

struct SStructMessage;

namespace SimulationSystem
{
// The game mission's stamp of a queued event.
struct SMissionStamp
{
  std::int32_t m_iTick = 0;
  std::int32_t m_iYear = 0;
  std::int32_t m_iMonth = 0;
  std::int32_t m_iDay = 0;
  std::int32_t m_iHour = 0;
  std::int32_t m_iMinute = 0;
  float m_fSeconds = 0.0f;
};

// What the filter reads of a world object.
struct SLogObjectState
{
  // A world body (a physics body); only bodies have coalitions, players' flags and parents.
  bool m_bBody = false;
  // The terrain body.
  bool m_bTerrain = false;
  std::int32_t m_iCountry = 0;
  // Bit 0: a player's craft.
  std::int32_t m_iInfoFlags = 0;
  std::int32_t m_iParentId = -1;
};

// The names of an announced object.
struct SLogObjectNames
{
  // The object's name, for a static body the name of the part the keys name.
  std::string m_sType;
  // A body's mission-object name, or its own name when that is empty.
  std::string m_sName;
  double m_Position[3] = {};
};

class IMissionLogHost
{
public:
  virtual ~IMissionLogHost() = default;

  // False while the simulation has no game mission.
  virtual bool hasGameMission() const = 0;
  // The game mission's tick count, calendar date and clock; false without a game mission.
  virtual bool getMissionStamp(SMissionStamp& stamp) const = 0;
  // False when no object has that id.
  virtual bool findObject(std::int32_t id, SLogObjectState& state) const = 0;
  virtual void describeObject(std::int32_t id, std::int32_t partKey, std::int16_t subKey,
                              SLogObjectNames& names) const = 0;
  // The coalition of a country in the current mission.
  virtual std::int32_t getCountryCoalition(std::int32_t country) const = 0;
  // The mission library's current mission type; 0 without a mission.
  virtual std::int32_t getMissionType() const = 0;
  // Hands a record to the controller; the receiver frees its data.
  virtual void postOutMessage(const SStructMessage& message) = 0;
};
} // namespace SimulationSystem
