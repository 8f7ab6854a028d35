#pragma once
// The flight model's process-wide switches and counters. The simulation thread alone writes them
// (aircraft step one after another); closeMissionState puts them back when a mission closes.
#include "interfaces/flightmodel/Result.h"
#include "interfaces/flightmodel/Singleton.h"

namespace TVK
{
// Aeroplanes alive in the process.
extern int g_nNumPlanes;
// Set by the aircraft step around its own work.
extern bool g_FOR_TEST_bPlayerIsAboard;
extern bool g_FOR_TEST_bDrawContactPoints;
// 0 the full flight model, else the simple one; the changed flag is raised when it switches.
extern int g_nSimpleFM;
extern bool g_bSimpleFM_changed;

// The developers' test switch of the flight model.
class CTestMods : public TSingleton<CTestMods>
{
public:
  // The shared object, made on first use.
  static CTestMods* instance() { return createInstance(); }
  // A server keeps no test configuration: RESULT_NOTHING_TO_DO.
  RESULT readConfigFiles() { return RESULT_NOTHING_TO_DO; }
  // Toggles the test command; answers its new state.
  bool switchTestCommand() { return m_bTestCommand = !m_bTestCommand; }
  bool getTestCommand() const { return m_bTestCommand; }

private:
  bool m_bTestCommand = false;
};

// The era an aircraft belongs to.
class CContentType
{
public:
  enum EContentType : int
  {
    CONTENT_WWII = 1,
    CONTENT_WWI = 2,
  };

  explicit CContentType(int type = CONTENT_WWII) : m_iType(type) {}
  int getContentType() const { return m_iType; }
  static bool isValid(int type) { return type == CONTENT_WWII || type == CONTENT_WWI; }

private:
  int m_iType;
};

// Puts the switches and counters above back, closes the test switch and forgets the registered
// aircraft types; the simulation calls it when a mission closes.
void closeMissionState();
} // namespace TVK
