#pragma once
// The shipped fighter's pipeline: two wing tanks and tank 3, the drop tank of holder 0 (on the
// holder's inner left wing, item 0), on one selector to the engine.
namespace PlaneTest
{
inline constexpr int DROP_TANK_ID = 3;
inline constexpr double DROP_TANK_LITRES = 150.0;
inline constexpr double FIGHTER_WING_LITRES = 1000.0;
} // namespace PlaneTest
