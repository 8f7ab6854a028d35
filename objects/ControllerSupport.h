#pragma once
// Small pieces that controllers of several libraries share: the vehicle their crew member sits in
// and the replay of a button's presses and releases within one step.
#include "interfaces/input/ControlValue.h"
#include "objects/Controlled.h"
#include "objects/CrewMember.h"

namespace SimulationSystem
{
// The vehicle the crew member occupies, or null.
inline CControlled* occupiedVehicle(ICrewMember* crew)
{
  CControlled* body = crew ? crew->getCrewBody() : nullptr;
  return body ? dynamic_cast<CControlled*>(body->getParentBody()) : nullptr;
}

// Replays a button's step from its state byte: from its state at the start of the step, its
// events alternately (a release while down, a press while up) until the count of the next event is
// used up; onEvent(true) for a press, onEvent(false) for a release. Twice pressed and released in
// one step gives press, release, press, release.
template <class F>
void replayButtonState(std::uint8_t state, F&& onEvent)
{
  bool down = (state & inputinterface::BS_WAS_DOWN) != 0;
  int presses = (state & inputinterface::BS_PRESSES) >> 3;
  int releases = state & inputinterface::BS_RELEASES;
  while (down ? releases > 0 : presses > 0)
  {
    --(down ? releases : presses);
    down = !down;
    onEvent(down);
  }
}

template <class F>
void replayButton(const inputinterface::IControlValue* button, F&& onEvent)
{
  replayButtonState(inputinterface::getButtonState(button), onEvent);
}
} // namespace SimulationSystem
