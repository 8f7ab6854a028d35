/* Globals of several types change on each OnUpdate; turns % 8 keeps the hist index within its
   eight elements. */
speed = 1.5; heading = 90.0; turns = 0; label = "x";
wind = Vec3d(3, 0, 1);
hist = array<TINT>[8];
struct { gusts = 0; strongest = 0.0; } tally;
export void OnUpdate()
{
  turns = turns + 1;
  speed = speed + 1.5;
  if (heading < 0) heading = heading + 360;
  hist[turns % 8] = turns;
  if (speed > tally.strongest) tally.strongest = speed;
  wind = wind * 0.5;
}
