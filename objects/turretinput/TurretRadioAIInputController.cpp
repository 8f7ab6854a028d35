/*
 * Passes each control step and each change of crew member to both bases, the input controller
 * first and the radio part second, which is handed the member's crew body or null.
 */
#include "objects/turretinput/TurretRadioAIInputController.h"

#include "crew/bot/Bot.h"

namespace SimulationSystem
{
void CTurretRadioAIInputController::controlStep(double dt)
{
  CTurretInputController::controlStep(dt);
  radioStep(float(dt));
}

void CTurretRadioAIInputController::setControlledBody(ICrewMember* crew)
{
  CTurretInputController::setControlledBody(crew);
  setLinkedBody(crew ? crew->getCrewBody() : nullptr);
}
} // namespace SimulationSystem
