#pragma once
// A loaded mission: its options, countries and coalitions, weather, texts and every mission
// object and script node by id.
#include "interfaces/mission/MissionObject.h"
#include "interfaces/mission/PhysicsRandom.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MissionManagerSpace
{
class MCU_TR_Entity;

struct SMissionCountry
{
  int m_iCountry = 0;
  int m_iCoalition = 0;
};

struct SAtmosphereProperties
{
  struct SWindLayer
  {
    double m_dAltitude = 0;
    // Degrees.
    double m_dDirection = 0;
    double m_dSpeed = 0;
  };
  std::vector<SWindLayer> m_Wind;
  // 0 clear, 1 precipitation.
  int m_iWeatherKind = 0;
  // 0 to 1.
  float m_fRain = 0;
  // Degrees Celsius at sea level, mm of mercury, 0 to 10.
  float m_fTemperature = 15;
  float m_fPressure = 760;
  float m_fTurbulence = 0;
  float m_fCloudLevel = 2000;
};

// The mission's texts by id, kept as wide strings.
class MultiLanguageLocalizationTable
{
public:
  // Empty for an unknown id.
  const std::wstring& getLocalizedWString(int id) const;
  void setText(int id, const std::string& utf8);

private:
  std::map<int, std::wstring> m_Texts;
};

// One model of the mission's list; its index is the resource id of the objects that use it.
struct SModelDesc
{
  std::string m_sFile;
  // 1 buildings, 5 bridges, 7 ground objects, 9 airfield blocks.
  int m_iKind = 1;
};

struct MissionDesc
{
  std::string m_sName;
  std::string m_sDescription;
  int m_iType = -1;
  int m_Date[3] = {};
  int m_Time[3] = {};
};

class Mission
{
public:
  Mission() = default;
  Mission(const Mission&) = delete;
  Mission& operator=(const Mission&) = delete;
  ~Mission();

  // 0 cooperative, 1 and 2 team games, 4 dogfight.
  int getMissionType() const { return m_Desc.m_iType; }
  int getAqmId() const { return m_iAqmId; }
  const std::string& getHeightMapFile() const { return m_sHeightMap; }
  // "wi", "sp", "su" or "au".
  const std::string& getSeasonPrefix() const { return m_sSeason; }
  const MissionDesc& getDescription() const { return m_Desc; }
  // Year, month, day; hour, minute, second.
  const int* getDate() const { return m_Desc.m_Date; }
  const int* getTime() const { return m_Desc.m_Time; }
  std::uint32_t getSeed() const { return m_uSeed; }
  // Starts at the seed when the mission opens.
  CPhysicsRandom& getPhysicsRandom() { return m_Random; }

  const std::vector<SMissionCountry>& getMissionCountries() const { return m_Countries; }
  // 0 for a country the mission does not list.
  int getMissionCountryCoalition(int country) const;
  // "Neutral", "Allies", "Axis"; "Coalition N" for any other number.
  static std::string getCoalitionName(int coalition);
  // Countries of two different coalitions, neither of them neutral.
  bool areEnemies(int countryA, int countryB) const;
  const SAtmosphereProperties& getAtmosphereProperties() const { return m_Atmosphere; }
  const MultiLanguageLocalizationTable& getLocalizationTable() const { return m_Texts; }
  const std::vector<SModelDesc>& getModels() const { return m_Models; }

  // Callers of the mission manager hold its objects lock around these.
  MissionObject* getPointerById(int id) const;
  const std::map<int, std::unique_ptr<MissionObject>>& getObjects() const { return m_Objects; }
  // The entity's craft takes the country.
  void setObjectCountry(MCU_TR_Entity* entity, int country);
  // Takes the object; with assignId true it gets the next free id. Returns the id, 0 when an
  // object of that id exists already.
  int addObject(std::unique_ptr<MissionObject> object, bool assignId);
  // Deletes the object; false when there is none of that id.
  bool removeObject(int id) { return m_Objects.erase(id) != 0; }

private:
  friend class CMissionReadPass;

  MissionDesc m_Desc;
  int m_iAqmId = 0;
  std::string m_sHeightMap;
  std::string m_sSeason = "su";
  std::uint32_t m_uSeed = 0;
  std::vector<SMissionCountry> m_Countries;
  SAtmosphereProperties m_Atmosphere;
  MultiLanguageLocalizationTable m_Texts;
  std::vector<SModelDesc> m_Models;
  std::map<int, std::unique_ptr<MissionObject>> m_Objects;
  CPhysicsRandom m_Random;
};
} // namespace MissionManagerSpace
