#pragma once
// Engine-start hints: which hint of the start procedure an engine is at, by aircraft type, animation
// step, start mode and the cockpit's start readings, and each engine's record of the hints it has
// shown. A hint is shown once (item 1) and withdrawn once (item 0) by a stop over its step.
#include <cstdint>

namespace SimulationSystem
{
// What the flight model shows of one engine's start at a pass.
struct SStartHintInput
{
  int m_iPlaneType = 0;
  unsigned m_uStartMode = 0;
  unsigned m_uStep = 0;
  // The cockpit's start readings X and Y, 0..1.
  double m_dReadingX = 0.0;
  double m_dReadingY = 0.0;
  bool m_bWeaponMode7 = false;
};

class CStartHints
{
public:
  static constexpr int MAX_ENGINES = 4;
  static constexpr int HINTS = 80;
  static constexpr int NO_HINT = -1;
  // Start modes 1..199 start an engine, 200..399 stop it.
  static constexpr unsigned FIRST_STOP_MODE = 200;
  static constexpr unsigned LAST_MODE = 399;

  struct SChoice
  {
    int m_iHint = NO_HINT;
    // Keyed to its start mode: shown without the start-mode range test.
    bool m_bStarred = false;
  };

  CStartHints();

  // The item code of hint h for the first engine (the next engines add their index).
  static std::int32_t getHintCode(int hint);
  // The type's row at the step. Types outside 1..100 and the unassigned 85..99 report and choose
  // nothing.
  static SChoice chooseHint(const SStartHintInput& input);
  // The set and withdraw rules for engine 0..3: true with the item to send.
  bool update(int engine, const SStartHintInput& input, std::int32_t& code, float& value);
  // 1 showing, 0 withdrawn, −1 never sent.
  std::int32_t getFlag(int engine, int hint) const { return m_Flags[engine][hint]; }

private:
  bool set(int engine, int hint, unsigned mode, std::int32_t& code, float& value);
  bool withdraw(int engine, int hint, std::int32_t& code, float& value);

  std::int32_t m_Flags[MAX_ENGINES][HINTS];
};
} // namespace SimulationSystem
