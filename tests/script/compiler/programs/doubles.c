#include "differential.h"

/* Doubles in expressions of several operators, ints mixed in, through locals, parameters and
   returns, as an object script works out its motion. */
DOUBLE drag = 0.25;
DOUBLE speed = 10.0;

DFUNC step(DPARAM dt, DPARAM thrust)
{
  DOUBLE accel = thrust - drag * speed * speed / 100.0;
  speed = speed + accel * dt;
  return speed * dt + 0.5 * accel * dt * dt;
}

DFUNC mix(PARAM n, DPARAM x)
{
  return n * x + n / 2 - x / (n + 1);
}

MAIN
{
  DOUBLE distance = 0.0;
  DOUBLE a = 1.0;
  DOUBLE b = 0.0;
  INT i = 0;
  INT below = 0;
  for (i = 0; i < 200; i++)
  {
    distance = distance + step(0.02, 3.0 + i % 5);
    if (speed * 2 < distance / 10 + 1.0)
      below = below + 1;
  }
  printd(distance);
  printd(speed);
  printi(below);
  printd(mix(7, 1.5));
  printd(mix(-3, 0.25) * 2.0 - 1.0);
  a = a * 3.0 + 0.5;
  b = a - 1 + a / 7;
  printd(a + b * b);
  printi(a == 3.5);
  printi(a != b);
  printi(a <= 3.5 && b >= 3.5);
  printi(a > b || b < 0.0);
  END
}
