#pragma once
// Statics that the world adds to the mission library at run time (craters): made, placed and
// filed in the cell of their kind's database, or taken out and destroyed again.

namespace MissionManagerSpace
{
class MissionManager;
class MissionObject;
} // namespace MissionManagerSpace

namespace SimulationSystem
{
// Null without a manager or for a kind the library cannot make. With a database for the kind,
// an object that finds no cell there is destroyed again and null is returned; without one the
// object comes back unfiled.
MissionManagerSpace::MissionObject* createStaticObject(MissionManagerSpace::MissionManager* manager, int type,
                                                       const char* path, const double position[3],
                                                       const float orientation[3]);
// Takes the first equal element out of the object's cell and destroys the object; true always.
bool unregisterStatic(MissionManagerSpace::MissionManager* manager, MissionManagerSpace::MissionObject* object);
} // namespace SimulationSystem
