// The flight model of a locally simulated aircraft: created by initTVK after init.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Debris.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Pilot.h"

#include <new>

namespace SimulationSystem
{
namespace
{
// Builds the flight model together with its body and pilot, ties it to the terrain and atmosphere,
// and sets its starting state. The model comes first, because items, body, instruments and content
// type are all read from it. A missing body or pilot undoes the creation and returns false. The
// content type stored here later decides whether bannerPath gives a banner.
constexpr const char* INIT_TVK = "SimulationSystem::CPlane::initTVK";

// Returns false in every case, so a caller can report and fail in one statement.
bool assertFailed(int line)
{
  TVK::CDebugInfo::errorMessage(2, 1, 1, line, INIT_TVK, "ASSERTE!");
  return false;
}
} // namespace

bool CPlane::initTVK()
{
  if (isNetworkReplica())
    return false;
  // The four surroundings must be set, and model, body and pilot must still be null: a second run
  // would overwrite the pointers to the existing ones.
  if (!m_pTerrain || !m_pAimingTerrain || !m_pAtmosphere || !m_pTerrainPoint || m_pAeroplane || m_pBody || m_pPilot)
    return assertFailed(__LINE__);
  m_pAeroplane = TVK::CAeroplane::createAeroplane(m_planeType);
  if (!m_pAeroplane)
    return assertFailed(__LINE__);
  m_pAeroplane->init(TVK::SDebris{});
  initContentType();
  m_nItems = unsigned(m_pAeroplane->getNumItems());
  m_ppItems = m_pAeroplane->getPointersToItems();
  const bool* exists = m_pAeroplane->getExistsItems();
  for (unsigned i = 0; i < m_nItems && i < unsigned(MAX_ITEMS); ++i)
    m_abItemExists[i] = exists && exists[i];
  m_pBody = m_pAeroplane->getPointerToDynamicBody();
  if (!m_pBody)
  {
    delete m_pAeroplane;
    m_pAeroplane = nullptr;
    return assertFailed(__LINE__);
  }
  m_pPilot = new (std::nothrow) TVK::CPilot;
  if (!m_pPilot)
  {
    delete m_pAeroplane;
    m_pAeroplane = nullptr;
    // The body was obtained from the model just deleted, so its pointer is cleared along with it.
    m_pBody = nullptr;
    return assertFailed(__LINE__);
  }
  m_pPilot->setAeroplane(m_pAeroplane);
  m_pAeroplane->setTerrain(m_pTerrain);
  m_pAeroplane->setAtmosphere(m_pAtmosphere);
  if (TVK::CCockpitInstruments* instruments = m_pAeroplane->getPointerToCockpitInstruments())
    if (TVK::CRadioReceiver* radio = instruments->getPointerToRadioReceiver())
    {
      // Integer division takes the side from the hundreds: 201 gives 2. A country such as 99 gives
      // 0, which is reported, but the set-up goes on with the radio's side unset.
      const int side = getAttr().m_CountryID / 100;
      if (side == 1 || side == 2)
        radio->setSide(side);
      else
        assertFailed(__LINE__);
    }
  m_pAeroplane->setVulnerable(0.0);
  m_pAeroplane->setDamageable(0.0);
  m_dSubStep = 0.02;
  m_dFlightModelTime = 0.0;
  m_dTimeSums[0] = m_dTimeSums[1] = 0.0;
  checkEnginesExist();
  initSirens();
  initCockpit();
  initFuelSystem();
  initControlSystemLinksDM();
  initPlanePartsProtection();
  m_bHotEngine = true;
  for (bool& option : m_abAssistOptions)
    option = false;
  m_bAutopilotAllowed = true;
  bindInterlockController();
  return true;
}

void CPlane::initContentType()
{
  // Without a flight model the error is reported and m_contentType keeps its earlier value.
  if (!m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, "SimulationSystem::CPlane::initContentType",
                                  "The pointer to the Airplane is NULL!\n\nAirplane class name: \"%s\"", getClassName());
    return;
  }
  m_contentType = m_pAeroplane->getContentType().getContentType();
}
} // namespace SimulationSystem
