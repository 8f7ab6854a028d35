#pragma once
// The signal-flare cartridges of a carrier: four colours with their counts and flare objects, a
// launch speed, and a lock between launches that a failed launch starts too.
#include <cstdint>

namespace SimulationSystem
{
class IObjectWorld;

struct SFlareStore
{
  static constexpr int COLOURS = 4;

  struct SColour
  {
    std::int32_t m_iCount = 0;
    char m_Name[32] = {};
    // Script path of the flare object.
    char m_FlareScript[128] = {};
  };

  explicit SFlareStore(IObjectWorld* world) : m_pWorld(world) {}

  // "StartSpeed", "LockTime" (seconds) and the [ColorIdx n] blocks, n 0..3, of the configuration
  // at path; nothing without one.
  void load(const char* path);
  // Velocity = StartSpeed × direction + the carrier's. The lock starts whatever the outcome.
  bool launch(std::int32_t colour, IObjectWorld* world, const double position[3], const float direction[3],
              const float carrierVelocity[3], std::uint8_t launchFlags, bool mark);
  // −1 for a colour outside 0..3.
  std::int32_t getCount(std::int32_t colour) const;
  // Once per step of the carrier.
  void tick()
  {
    if (m_iLockCounter > 0)
      --m_iLockCounter;
  }
  std::int32_t getLockTime() const { return m_iLockTime; }
  float getStartSpeed() const { return m_fStartSpeed; }
  // Null for a colour outside 0..3.
  const SColour* getColour(std::int32_t colour) const;

private:
  IObjectWorld* m_pWorld;
  std::int32_t m_iLockCounter = 0; // steps, 0 = free
  std::int32_t m_iLockTime = 0;    // steps
  float m_fStartSpeed = 0.0f;
  SColour m_Colours[COLOURS];
};
} // namespace SimulationSystem
