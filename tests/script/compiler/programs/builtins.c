/*
 * Updates file-level variables through repeated calls, then prints them along with results of
 * string and math functions.
 */
#include "differential.h"

#ifdef __GNUC__
#include <math.h>
#include <stdlib.h>
#include <string.h>
#define CHARS(name, count) char name[count]
#else
/* A script array is a value assigned to the name, not part of a declaration. */
#define CHARS(name, count) name = array<TCHAR>[count]
#endif

/* File-level state of several kinds, as an object script keeps it between updates. */
DOUBLE speed = 1.5;
DOUBLE heading = 90.0;
DOUBLE scale = 0.25;
INT turns = 0;
INT wraps = 0;

FUNC step()
{
  speed = speed + 1.5;
  heading = heading - speed * scale;
  /* One correction is enough, as a step subtracts at most 19.125. Fifty steps subtract 496.875
     from 90, giving two wraps and a heading of 313.125. */
  if (heading < 0)
  {
    heading = heading + 360;
    wraps = wraps + 1;
  }
  turns = turns + 1;
  return turns;
}

MAIN
{
  CHARS(text, 64);
  INT i = 0;
  for (i = 0; i < 50; i++)
    step();
  printd(speed);
  printd(heading);
  printi(turns);
  printi(wraps);
  sprintf(text, "%d-%d", turns, 42);
  printi(strlen(text));
  printi(strcmp(text, "50-42") == 0);
  printi(strcmp(text, "50-43") < 0);
  strcpy(text, "alpha");
  strcat(text, "beta");
  printi(strlen(text));
  printi(atoi("1234") + 1);
  printd(sqrt(2.25));
  printd(pow(2.0, 10.0));
  printd(floor(-2.5));
  printd(floor(speed));
  printd(sin(0.0) + cos(0.0));
  END
}
