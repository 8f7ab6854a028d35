#pragma once
// The shipped fighter (which flies on the classic fuel system) given a pipeline whose tank 3 is the
// drop tank of holder 0 (on the holder's inner left wing, item 0): two wing tanks and the drop tank
// on one selector to the engine.
#include <string>

namespace PlaneTest
{
inline constexpr int DROP_TANK_ID = 3;
inline constexpr double DROP_TANK_LITRES = 150.0;
inline constexpr double FIGHTER_WING_LITRES = 1000.0;

inline std::string fighterWithDropTankPipeline(std::string text)
{
  const std::string holder = "[BombHolder 0]\n";
  const std::size_t at = text.find(holder);
  if (at == std::string::npos)
    return "";
  text.insert(at + holder.size(), "DropTankID = 3\n");
  return text + R"(
[FUEL_SYSTEM]
BingoFuel = 60
Filling = 1, 1.0, 2, 1.0
Filling = 1, 0.5, 2, 0.5
ReFuelFlow = 2.5
DefaultDensity = 0.72
Pipe = 1.5, 25, 11, 0, 30, 0
Pipe = 1.5, 25, 21, 0, 30, 1
Pipe = 1.0, 20, 31, 0, 30, 2
Pipe = 2.0, 25, 30, 3, 50, 0
[TANK 1]
Name = "Left wing"
Collision = "~ftank01"
Volume_CoG = 250, 0.2, -0.5, -1.6
Volume_CoG = 500, 0.2, -0.45, -1.6
[TANK_PORT 11]
Volume = 0.2
Position = 0.2, -0.6, -1.6
UnusableQuantity = 3
[end]
[end]
[TANK 2]
Name = "Right wing"
Collision = "~ftank05"
Volume_CoG = 250, 0.2, -0.5, 1.6
Volume_CoG = 500, 0.2, -0.45, 1.6
[TANK_PORT 21]
Volume = 0.2
Position = 0.2, -0.6, 1.6
UnusableQuantity = 3
[end]
[end]
[TANK 3]
Name = "Drop tank"
Collision = "WingL_In_0"
AttachToItem = 0
Volume_CoG = 150, 0.2, -0.9, -1.9
DropCommandID = 1
LeakArgIdx = 160
FireArgIdx = 161
[TANK_PORT 31]
Volume = 0.1
Position = 0.2, -0.75, -1.9
UnusableQuantity = 1
[end]
[end]
[SELECTOR 30]
Collision = "Fuse_Ctl_0"
Position = 1.0, 0.1, 0.0
SelectorsCommandID = 500
ControlID = 1
[STATE 1]
Connectors = 0, 1, 2, 3
ControlPosition = 0, 0
[end]
[STATE 2]
Connectors = 0, 1, 3
ControlPosition = 1, 0
[end]
[STATE 3]
ControlPosition = 2, 0
[end]
[end]
[ENGINE_FUEL_PORT 50]
Volume = 0.1
EngineID = 1
Collision = "~eng01"
Position = 1.5, -0.2, 0.0
[end]
[end]
)";
}
} // namespace PlaneTest
