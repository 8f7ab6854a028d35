#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"

namespace SimulationSystem
{
// The classes that configuration files may name in "class_name", in registration order:
// replicated classes (CNetCreator) first, then the simulated-only ones (CSimCreator). Each
// subsystem adds its rows here as its classes land; a name without a row is refused by create.
void registerObjectClasses(CGameObjectFactory& factory)
{
}
} // namespace SimulationSystem
