// The mission's own clock: the seconds it has run and the whole minutes among them.
#define STEP 0.02

seconds = 0.0;
minutes = 0;

export void OnUpdate()
{
  seconds = seconds + STEP;
  if (seconds >= (minutes + 1) * 60.0)
    minutes = minutes + 1;
}
