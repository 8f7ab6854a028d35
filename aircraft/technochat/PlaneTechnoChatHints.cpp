/*
 * Collects the plane type, start mode, animation step and cockpit readings, and posts the code and
 * value that m_StartHints.update fills in only when it returns true. Without an aeroplane or
 * cockpit instruments nothing is sent.
 */
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"

namespace SimulationSystem
{
void CPlane::technochatStartHint(int engine, unsigned startMode, unsigned animationStep)
{
  const TVK::CCockpitInstruments* cockpit = m_pAeroplane ? m_pAeroplane->getPointerToCockpitInstruments() : nullptr;
  if (!cockpit)
    return;
  SStartHintInput input;
  input.m_iPlaneType = m_planeType;
  input.m_uStartMode = startMode;
  input.m_uStep = animationStep;
  input.m_dReadingX = cockpit->getStartReadingX();
  input.m_dReadingY = cockpit->getStartReadingY();
  input.m_bWeaponMode7 = (m_iWeaponMode & (1 << 7)) != 0;
  std::int32_t code = 0;
  float value = 0.0f;
  if (m_StartHints.update(engine, input, code, value))
    m_TechnoChat.post(code, value);
}
} // namespace SimulationSystem
