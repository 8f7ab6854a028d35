/*
 * Defines the flight model's globals and resets them; closeMissionState repeats the initialisers
 * by hand, so a changed starting value must be edited in both places.
 */
#include "interfaces/flightmodel/ProcessState.h"

#include "interfaces/flightmodel/Aeroplane.h"

namespace TVK
{
int g_nNumPlanes = 0;
bool g_FOR_TEST_bPlayerIsAboard = false;
bool g_FOR_TEST_bDrawContactPoints = false;
int g_nSimpleFM = 0;
bool g_bSimpleFM_changed = false;

void closeMissionState()
{
  g_nNumPlanes = 0;
  g_FOR_TEST_bPlayerIsAboard = false;
  g_FOR_TEST_bDrawContactPoints = false;
  g_nSimpleFM = 0;
  g_bSimpleFM_changed = false;
  CTestMods::closeInstance();
  CAeroplane::clearPlaneTypes();
}
} // namespace TVK
