/* The flag's script written in C: each step does what its OnUpdate does, and the end prints every
   file-level variable as the test prints the script's. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#define STEP 0.02
#define HISTORY 8
#define FULL_TURN 6.283185307179586

static double phase = 0.0;
static int steps = 0;
static char status[48];
static double wind[3] = {3.0, 0.0, 1.5};
/* Ring of the last eight samples, indexed by steps modulo 8. As steps is raised before the write,
   the first sample lands in slot 1 and slot 0 is first written at step 8. */
static int sway[HISTORY];
static struct
{
  int gusts;
  double strongest;
} tally = {0, 0.0};

static double length(const double* v)
{
  return sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

static void update(void)
{
  double gust;
  double speed;
  steps = steps + 1;
  /* Uses the wind left by the previous step, so this line has to stay above the wind update. */
  phase = phase + STEP * (1.0 + length(wind) * 0.1);
  /* One subtraction is enough: a step adds only about 0.03 at the strongest wind. */
  if (phase > FULL_TURN)
    phase = phase - FULL_TURN;
  gust = sin(steps * 0.05) * 2.0;
  wind[0] = 3.0 + gust;
  wind[1] = 0.0;
  wind[2] = 1.5 - gust * 0.5;
  speed = length(wind);
  if (speed > tally.strongest)
    tally.strongest = speed;
  if (gust > 1.9)
    tally.gusts = tally.gusts + 1;
  /* floor rounds towards minus infinity, so -0.5 becomes -1 where a bare cast would give 0. */
  sway[steps % HISTORY] = (int)floor(sin(phase) * 100.0);
  sprintf(status, "step %d gusts %d", steps, tally.gusts);
}

int main(int argc, char** argv)
{
  int turns = argc > 1 ? atoi(argv[1]) : 1000;
  int i;
  for (i = 0; i < turns; ++i)
    update();
  printf("phase = %.9f\n", phase);
  printf("steps = %d\n", steps);
  printf("status = %s\n", status);
  printf("wind = %.9f %.9f %.9f\n", wind[0], wind[1], wind[2]);
  printf("sway =");
  for (i = 0; i < HISTORY; ++i)
    printf(" %d", sway[i]);
  printf("\n");
  printf("tally.gusts = %d\n", tally.gusts);
  printf("tally.strongest = %.9f\n", tally.strongest);
  return 0;
}
