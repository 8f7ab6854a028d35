/*
 * Turns a text table of aircraft types into shared read-only data and builds aeroplanes from it.
 * loadPlaneTypes empties the registry, then passes each table line to readTableLine, which checks
 * its names and number, and on to readType, which reads the type's own file. A line that passes
 * both is registered, and every line is kept with its outcome. createAeroplane later finds the
 * data by type number and gives the aeroplane a share of it. All of this goes through one registry
 * behind one mutex, so lookups find nothing until a load has run.
 */
#include "interfaces/flightmodel/Aeroplane.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/ProcessState.h"

#include <array>
#include <cstring>
#include <iterator>
#include <mutex>
#include <unordered_map>

namespace TVK
{
namespace
{
constexpr const char* LOAD_METHOD = "TVK::CAeroplane::loadPlaneTypes";

// m_Lock guards the other three members. m_Data is indexed by the type number itself, so it has
// 101 slots and slot 0 stays empty.
struct SRegistry
{
  std::mutex m_Lock;
  std::unordered_map<std::string, int> m_Types;
  std::array<std::shared_ptr<const SAeroplaneData>, CAeroplane::PLANE_TYPES_TOTAL + 1> m_Data;
  std::vector<SPlaneTypeLine> m_Lines;
};

// The registry is built at the first call, once even if several threads arrive together. Callers
// take m_Lock themselves.
SRegistry& registry()
{
  static SRegistry s_Registry;
  return s_Registry;
}

// Accepts 1..84 and 100. A number that passes is also a valid index into m_Data.
bool assignable(int type)
{
  return type >= 1 && type <= CAeroplane::PLANE_TYPES_TOTAL &&
         (type < CAeroplane::FIRST_UNASSIGNED_TYPE || type > CAeroplane::LAST_UNASSIGNED_TYPE);
}

// The slash is kept so that a file name can be appended directly:
// "data/FlightModels/PlaneTypes.txt" gives "data/FlightModels/".
std::string folderOf(const std::string& path)
{
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Reads one type's file; the reason it was left out otherwise (already reported).
std::shared_ptr<const SAeroplaneData> readType(const SPlaneTypeLine& line, std::string& reason)
{
  CFGREADER file;
  if (!file.Load(line.m_sFile.c_str()))
  {
    reason = line.m_sFile + ": cannot read the file (" + file.GetLoadError() + ")";
    CDebugInfo::errorMessage(RESULT_NOT_CREATED, 1, 1, __LINE__, LOAD_METHOD, "%s", reason.c_str());
    return nullptr;
  }
  auto data = std::make_shared<SAeroplaneData>();
  std::string key;
  bool missing = false;
  unsigned at = 0;
  // A file that states another type number than its table line is refused as a malformed "Type"
  // key, so no data is filed under the wrong number.
  if (data->read(file, key, missing, at) && data->m_iType != line.m_iType)
    key = "Type", at = file.GetVarN("Type", 1)->uSrcLine;
  if (key.empty())
    return data;
  reason = line.m_sFile + (missing ? ": missing key \"" : ": malformed key \"") + key + "\"";
  if (at > 0)
    reason += " on line " + std::to_string(at);
  CDebugInfo::errorMessage(missing ? RESULT_UNKNOWN_BLOCK_OR_VARIABLE : RESULT_BAD_INPUT, 1, 1, __LINE__, LOAD_METHOD,
                           "%s", reason.c_str());
  return nullptr;
}

// The table's line, or the reason it cannot name a type.
bool readTableLine(const CFGVARIABLE& variable, const std::string& folder, const SRegistry& r, SPlaneTypeLine& line,
                   std::string& reason)
{
  // The line is filled in before it is checked, so a refused one still shows its contents in the
  // account. A wrong value count or a non-integer type becomes 0, which assignable refuses.
  line.m_sClassName = variable.text(0);
  line.m_iType = variable.valueCount() == 3 && variable.value(1)->Type == CFGVAL_INT ? variable.getInt(1) : 0;
  line.m_sFile = folder + variable.text(2);
  // Reads the registry, so the caller must hold m_Lock. Only registered types count as duplicates:
  // a later line may reuse the number or class name of one whose file failed.
  if (variable.valueCount() != 3 || line.m_sClassName.empty() || !assignable(line.m_iType) || variable.text(2)[0] == 0)
    reason = "malformed key \"PlaneType\" on line " + std::to_string(variable.uSrcLine);
  else if (r.m_Data[std::size_t(line.m_iType)] || r.m_Types.count(line.m_sClassName))
    reason = "type or class named twice on line " + std::to_string(variable.uSrcLine);
  return reason.empty();
}
} // namespace

int CAeroplane::getPlaneType(const char* className)
{
  if (!className)
    return 0;
  SRegistry& r = registry();
  std::lock_guard lock(r.m_Lock);
  const auto found = r.m_Types.find(className);
  return found == r.m_Types.end() ? 0 : found->second;
}

RESULT CAeroplane::parseState(const char* text, int& state)
{
  static constexpr const char* STATES[] = {"PARKING", "TAXIING", "TAKEOFF", "FLIGHT", "LANDING"};
  // The array index is the state number, so "FLIGHT" gives 3. A null text skips the loop.
  for (int i = 0; text && i < int(std::size(STATES)); ++i)
    if (std::strcmp(text, STATES[i]) == 0)
    {
      state = i;
      return RESULT_OK;
    }
  return RESULT_BAD_INPUT;
}

CAeroplane* CAeroplane::createAeroplane(int type)
{
  std::shared_ptr<const SAeroplaneData> data = getPlaneData(type);
  return data ? new CAeroplane(std::move(data)) : nullptr;
}

std::shared_ptr<const SAeroplaneData> CAeroplane::getPlaneData(int type)
{
  if (type < 1 || type > PLANE_TYPES_TOTAL)
    return nullptr;
  SRegistry& r = registry();
  std::lock_guard lock(r.m_Lock);
  return r.m_Data[std::size_t(type)];
}

int CAeroplane::loadPlaneTypes(const char* tableFile)
{
  clearPlaneTypes();
  const std::string tablePath = tableFile ? tableFile : "";
  CFGREADER table;
  if (!table.Load(tablePath.c_str()))
  {
    CDebugInfo::errorMessage(RESULT_NOT_CREATED, 1, 1, __LINE__, LOAD_METHOD, "%s: cannot read the aircraft type table (%s)",
                             tablePath.c_str(), table.GetLoadError().c_str());
    return 0;
  }
  const std::string folder = folderOf(tablePath);
  SRegistry& r = registry();
  int registered = 0;
  for (int n = 1; const CFGVARIABLE* variable = table.GetVarN("PlaneType", n); ++n)
  {
    SPlaneTypeLine line;
    std::string reason;
    std::shared_ptr<const SAeroplaneData> data;
    bool named = false;
    {
      // The lock covers only the check here and the registration below; readType runs without it,
      // so lookups need not wait for file reading.
      std::lock_guard lock(r.m_Lock);
      named = readTableLine(*variable, folder, r, line, reason);
    }
    if (!named)
    {
      line.m_sReason = tablePath + ": " + reason;
      CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, LOAD_METHOD, "%s", line.m_sReason.c_str());
    }
    else
      data = readType(line, line.m_sReason);
    std::lock_guard lock(r.m_Lock);
    if (data)
    {
      r.m_Types.emplace(line.m_sClassName, line.m_iType);
      r.m_Data[std::size_t(line.m_iType)] = std::move(data);
      line.m_bRegistered = true;
      ++registered;
    }
    r.m_Lines.push_back(std::move(line));
  }
  return registered;
}

void CAeroplane::clearPlaneTypes()
{
  // Aeroplanes already flying keep their data through their own shared pointers; only the
  // registry's share is dropped.
  SRegistry& r = registry();
  std::lock_guard lock(r.m_Lock);
  r.m_Types.clear();
  r.m_Data.fill(nullptr);
  r.m_Lines.clear();
}

std::vector<SPlaneTypeLine> CAeroplane::getPlaneTypeLines()
{
  SRegistry& r = registry();
  std::lock_guard lock(r.m_Lock);
  return r.m_Lines;
}

// The subsystems are built from *m_pData, and m_Aero keeps a reference to it, so m_pData must stay
// declared ahead of them in the class.
CAeroplane::CAeroplane(std::shared_ptr<const SAeroplaneData> data)
  : m_pData(std::move(data)), m_Aero(*m_pData), m_PowerPlant(*m_pData), m_ControlSystem(*m_pData), m_LandingGear(*m_pData)
{
  ++g_nNumPlanes;
  m_Instruments.m_dFuelWarning = m_pData->m_dFuelWarning;
  initFlightModel();
}

CAeroplane::~CAeroplane()
{
  --g_nNumPlanes;
}
} // namespace TVK
