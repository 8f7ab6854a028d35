// The cloth of a capture flag between updates: its flutter phase, the wind gusting over it, the
// sway of its last eight steps, a short status line and a tally of the gusts it has seen.
#define STEP 0.02
#define HISTORY 8
#define FULL_TURN 6.283185307179586

phase = 0.0;
steps = 0;
status = array<TCHAR>[48];
wind = Vec3d(3.0, 0.0, 1.5);
sway = array<TINT>[HISTORY];
struct { gusts = 0; strongest = 0.0; } tally;

export void OnUpdate()
{
  steps = steps + 1;
  phase = phase + STEP * (1.0 + wind.length() * 0.1);
  if (phase > FULL_TURN)
    phase = phase - FULL_TURN;
  gust = sin(steps * 0.05) * 2.0;
  wind = Vec3d(3.0 + gust, 0.0, 1.5 - gust * 0.5);
  speed = wind.length();
  if (speed > tally.strongest)
    tally.strongest = speed;
  if (gust > 1.9)
    tally.gusts = tally.gusts + 1;
  sway[steps % HISTORY] = floor(sin(phase) * 100.0);
  sprintf(status, "step %d gusts %d", steps, tally.gusts);
}
