/*
 * Removes every entry for the given camera without deleting it; an unlisted camera changes
 * nothing.
 */
#include "cameras/VisorCameraCarrier.h"

#include <algorithm>

namespace SimulationSystem
{
void CVisorCameraCarrier::removeVisorCamera(CPhysicsBody* camera)
{
  m_Cameras.erase(std::remove(m_Cameras.begin(), m_Cameras.end(), camera), m_Cameras.end());
}
} // namespace SimulationSystem
