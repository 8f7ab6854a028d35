/*
 * Hands the object factory its class table before kalvexMain runs the program.
 */
#include "RegisteredClasses.h"
#include "app/window/KalvexMain.h"
#include "objects/GameObjectFactory.h"

int main(int argc, char** argv)
{
  SimulationSystem::CGameObjectFactory::setClassTable(&SimulationSystem::registerObjectClasses);
  return kalvexMain(argc, argv);
}
