#pragma once
// The table of the classes that configuration files may name in "class_name".
namespace SimulationSystem
{
class CGameObjectFactory;

void registerObjectClasses(CGameObjectFactory& factory);
} // namespace SimulationSystem
