#pragma once
// A piston engine's gear-driven supercharger with a pilot's gear lever: low (0) and high (1) gear,
// or for a one-speed drive declutched (0) and engaged (1). The stand-in's power curve is the
// engine's own whatever the lever says.
namespace TVK
{
class CSupercharger
{
public:
  static constexpr unsigned char GEARS = 2;

  // The lever's next position, round from the last back to 0.
  void switchGearSpeed() { m_ucGear = static_cast<unsigned char>((m_ucGear + 1) % GEARS); }
  // 0 .. GEARS − 1.
  unsigned char getGearSpeedManualCommand() const { return m_ucGear; }

private:
  unsigned char m_ucGear = 0;
};
} // namespace TVK
