#pragma once
// The stock mission list ("Multiplayer\ds_stock_missions.ini"): one block per mission, named
// after it, with the keys File and Description.
#include <map>
#include <string>

struct SStockMission
{
  std::string m_sDescription;
  std::string m_sFile; // '\' turned into '/'
  std::string m_sName; // as written in the list
};

// Keyed by the lower-cased name.
using TStockMissionMap = std::map<std::string, SStockMission>;

// Adds the missions of the list at path (looked up through the package manager) to missions;
// a later block of the same name replaces an earlier one. False when the list cannot be read.
bool loadStockMissions(const char* path, TStockMissionMap& missions);
