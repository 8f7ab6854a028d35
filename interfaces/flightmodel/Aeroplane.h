#pragma once
// The aeroplane of the flight model and the registry of aircraft types. The registry maps the
// class names of the type table (data/FlightModels/PlaneTypes.txt) to type numbers 1..100 and
// holds each type's flight-model data, read when a mission loads; a type whose file is missing or
// malformed is reported and left unregistered.
#include "interfaces/flightmodel/AeroplaneData.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "interfaces/flightmodel/Result.h"

#include <memory>
#include <string>
#include <vector>

namespace TVK
{
// One line of the registry's account of a load: a registered type or one left out, and why.
struct SPlaneTypeLine
{
  int m_iType = 0;
  std::string m_sClassName;
  std::string m_sFile;
  bool m_bRegistered = false;
  // Empty for a registered type.
  std::string m_sReason;
};

class CAeroplane
{
public:
  static constexpr int PLANE_TYPES_TOTAL = 100;
  // Type numbers no aircraft uses.
  static constexpr int FIRST_UNASSIGNED_TYPE = 85;
  static constexpr int LAST_UNASSIGNED_TYPE = 99;
  static constexpr const char* PLANE_TYPES_FILE = "FlightModels/PlaneTypes.txt";

  // 1..getPlaneTypesTotal() for a registered class name (matched exactly), 0 otherwise.
  static int getPlaneType(const char* className);
  static int getPlaneTypesTotal() { return PLANE_TYPES_TOTAL; }
  // A new aeroplane of a registered type (the caller deletes it), or null.
  static CAeroplane* createAeroplane(int type);

  // Forgets the registered types, then reads the type table and every type's file (named relative
  // to the table's folder). Answers the number of types registered.
  static int loadPlaneTypes(const char* tableFile);
  static void clearPlaneTypes();
  // The account of the last load, in the table's order.
  static std::vector<SPlaneTypeLine> getPlaneTypeLines();
  // A registered type's data, or null.
  static std::shared_ptr<const SAeroplaneData> getPlaneData(int type);

  virtual ~CAeroplane();
  CAeroplane(const CAeroplane&) = delete;
  CAeroplane& operator=(const CAeroplane&) = delete;

  int getPlaneType() const { return m_pData->m_iType; }
  const SAeroplaneData& getData() const { return *m_pData; }
  const std::string& getModelName() const { return m_pData->m_sModelName; }
  CContentType getContentType() const { return CContentType(m_pData->m_iContentType); }
  int getItemsCount() const { return int(m_pData->m_Items.size()); }
  int getEnginesCount() const { return int(m_pData->m_Engines.size()); }

private:
  explicit CAeroplane(std::shared_ptr<const SAeroplaneData> data);

  // Placeholder until the flight dynamics land: the aeroplane holds its type's data and nothing moves.
  std::shared_ptr<const SAeroplaneData> m_pData;
};
} // namespace TVK
