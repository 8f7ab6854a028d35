/* The mission script written in C, printed as the test prints the script's variables. */
#include <stdio.h>
#include <stdlib.h>

#define STEP 0.02

static double seconds = 0.0;
static int minutes = 0;

int main(int argc, char** argv)
{
  int turns = argc > 1 ? atoi(argv[1]) : 1000;
  int i;
  for (i = 0; i < turns; ++i)
  {
    seconds = seconds + STEP;
    if (seconds >= (minutes + 1) * 60.0)
      minutes = minutes + 1;
  }
  printf("seconds = %.9f\n", seconds);
  printf("minutes = %d\n", minutes);
  return 0;
}
