/* Advances number, vector and struct globals by one step per update; a heading below zero gains
   360, and turns grows by 5 - 4 + 1 - 1 + 0 = 1. */
speed = 1.5;
heading = 90.0;
scale = 0.25;
turns = 0;
wraps = 0;
name = "alpha";
position = Vec3d(1, 2, 3);
velocity = Vec3d(0.5, 0.25, 0.125);
orientation = Matrix3d();
struct { count = 0; last = 0.0; } stats;
export void OnUpdate()
{
  speed = speed + 1.5;
  heading = heading - speed * scale;
  if (heading < 0)
  {
    heading = heading + 360;
    wraps = wraps + 1;
  }
  position = position + velocity * 0.5;
  stats.count = stats.count + 1;
  stats.last = sqrt(speed) + pow(2.0, 3.0) + floor(heading);
  turns = turns + strlen(name) - 4 + (strcmp(name, "alpha") == 0) - 1 + atoi("0");
}
