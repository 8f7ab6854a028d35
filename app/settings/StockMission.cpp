/*
 * Reads a mission list and files each block that has both a name and a File value under its
 * lower-cased name, adding to what the map already holds.
 */
#include "app/settings/StockMission.h"

#include "interfaces/common/CfgReader.h"

#include <algorithm>
#include <cctype>

bool loadStockMissions(const char* path, TStockMissionMap& missions)
{
  CFGREADER reader(path, true, false);
  if (!reader.IsLoaded())
    return false;
  for (int i = 0; i < reader.GetAllBlocks(); ++i)
  {
    const CFGREADER* block = reader.GetBlock(i);
    SStockMission mission;
    mission.m_sName = block->GetName();
    mission.m_sFile = block->GetVarString("File", "");
    mission.m_sDescription = block->GetVarString("Description", "");
    if (mission.m_sFile.empty() || mission.m_sName.empty())
      continue;
    std::replace(mission.m_sFile.begin(), mission.m_sFile.end(), '\\', '/');
    std::string key = mission.m_sName;
    // The unsigned char parameter keeps bytes above 0x7F from reaching std::tolower as negative
    // values, which it does not accept.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    missions[key] = std::move(mission);
  }
  return true;
}
