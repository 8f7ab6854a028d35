#pragma once
// A small world for the mission log: a game mission that can be switched off, a table of
// objects and coalitions, and the out-queue records the log posted.
#include "interfaces/common/AsyncMessageQueue.h"
#include "recording/MissionEvent.h"
#include "recording/MissionLogHost.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

struct SFakeObject
{
  SimulationSystem::SLogObjectState m_State;
  SimulationSystem::SLogObjectNames m_Names;
  // Part names of a static body by part key.
  std::map<std::int32_t, std::string> m_Parts;
};

class CFakeLogHost : public SimulationSystem::IMissionLogHost
{
public:
  ~CFakeLogHost() override
  {
    for (SStructMessage& message : m_Posted)
      message.freeData();
  }

  bool hasGameMission() const override { return m_bMission; }
  bool getMissionStamp(SimulationSystem::SMissionStamp& stamp) const override
  {
    if (m_bMission)
      stamp = m_Stamp;
    return m_bMission;
  }
  bool findObject(std::int32_t id, SimulationSystem::SLogObjectState& state) const override
  {
    auto found = m_Objects.find(id);
    if (found == m_Objects.end())
      return false;
    state = found->second.m_State;
    return true;
  }
  void describeObject(std::int32_t id, std::int32_t partKey, std::int16_t subKey,
                      SimulationSystem::SLogObjectNames& names) const override
  {
    const SFakeObject& object = m_Objects.at(id);
    names = object.m_Names;
    auto part = object.m_Parts.find(partKey);
    if (part != object.m_Parts.end())
      names.m_sType = part->second;
  }
  std::int32_t getCountryCoalition(std::int32_t country) const override
  {
    auto found = m_Coalitions.find(country);
    return found == m_Coalitions.end() ? 0 : found->second;
  }
  std::int32_t getMissionType() const override { return m_iMissionType; }
  void postOutMessage(const SStructMessage& message) override { m_Posted.push_back(message); }

  // A body of country 101 (coalition 1) unless changed; flags 1 marks a player's craft.
  SFakeObject& addBody(std::int32_t id, const char* name, std::int32_t flags = 0, std::int32_t parent = -1)
  {
    SFakeObject& object = m_Objects[id];
    object.m_State.m_bBody = true;
    object.m_State.m_iCountry = 101;
    object.m_State.m_iInfoFlags = flags;
    object.m_State.m_iParentId = parent;
    object.m_Names.m_sType = name;
    object.m_Names.m_sName = std::string(name) + "_m";
    object.m_Names.m_Position[0] = id;
    return object;
  }

  bool m_bMission = true;
  SimulationSystem::SMissionStamp m_Stamp{7, 1942, 8, 3, 14, 25, 9.75f};
  std::map<std::int32_t, SFakeObject> m_Objects;
  std::map<std::int32_t, std::int32_t> m_Coalitions{{101, 1}, {201, 2}, {0, 0}};
  std::int32_t m_iMissionType = 0;
  std::vector<SStructMessage> m_Posted;
};

template <std::size_t N>
void setText(char (&field)[N], const char* text)
{
  std::size_t length = strnlen(text, N - 1);
  std::memcpy(field, text, length);
  field[length] = 0;
}
