#pragma once
// The platform's hatch (the controllable body's canopy) and window: opened and closed by the
// crew's keys, by the automatic crew and on ejection. The window of an automatically crewed tank
// stays shut while its main gun traverses.
#include <cstdint>

class CFGREADER;

namespace SimulationSystem
{
class CPhysPlatform;

class CPlatformHatch
{
public:
  static constexpr float MIN_STROKE_TIME = 0.01f;
  // Added to the opening per step while ejecting or while the automatic crew keeps it open.
  static constexpr float KICK = 0.05f;
  // Toggles sound only near either end of the stroke.
  static constexpr float QUIET_LOW = 0.25f;
  static constexpr float QUIET_HIGH = 0.75f;
  static constexpr int CANOPY_CONTROL = 159; // Canopy_Open_Close
  static constexpr int WINDOW_CONTROL = 161; // Window_Open_Close
  static constexpr int EJECT_CONTROL = 285;  // BC_EJECT
  static constexpr int SOUND_HATCH_OPEN = 10;
  static constexpr int SOUND_HATCH_CLOSE = 11;
  static constexpr int SOUND_WINDOW_OPEN = 12;
  static constexpr int SOUND_WINDOW_CLOSE = 13;
  // The gun is off its aim beyond one degree; the lock holds this many updates after it settles,
  // and starts only after the platform's first updates.
  static constexpr double GUN_ALIGNED = 0.017453293;
  static constexpr std::int32_t LOCK_HOLD_UPDATES = 1000;
  static constexpr std::int32_t LOCK_FIRST_UPDATE = 10;

  CPlatformHatch() = default;
  virtual ~CPlatformHatch() = default;
  CPlatformHatch(const CPlatformHatch&) = delete;
  CPlatformHatch& operator=(const CPlatformHatch&) = delete;

  // Reads the keys; without a physics platform as its object the hatch does nothing after.
  virtual void init(CFGREADER* config);
  virtual void requestHatch(bool flag) { m_bRequest = flag; }
  // Once per platform step.
  void update(float dt);

  float getHatchDirection() const { return m_fHatchDirection; }
  float getWindowDirection() const { return m_fWindowDirection; }
  float getHatchTime() const { return m_fHatchTime; }
  float getWindowTime() const { return m_fWindowTime; }
  bool isHatchFixed() const { return m_bFixedHatch; }
  bool isWindowFixed() const { return m_bFixedWindow; }
  bool isRequested() const { return m_bRequest; }
  bool isKeptOpen() const { return m_bKeepOpen; }
  bool isWindowLocked() const { return m_bWindowLocked; }
  std::int32_t getLockEnd() const { return m_iLockEnd; }

private:
  // Whether the hatch turns round this step, and the opening added beyond the stroke.
  bool hatchToggle(bool player, float& kick);
  void moveHatch(float dt, bool toggle, bool player, float kick);
  // The window lock of an automatically crewed tank with its window open by default.
  void updateGunLock();
  void moveWindow(float dt, bool player);

  CPhysPlatform* m_pPlatform = nullptr;
  float m_fHatchDirection = 1.0f;
  float m_fWindowDirection = 1.0f;
  float m_fHatchTime = 1.0f;
  float m_fWindowTime = 1.0f;
  bool m_bFixedWindow = false;
  bool m_bWindowLocked = false;
  bool m_bFixedHatch = false;
  // The update the lock ends at; 0 while the gun is off its aim, −1 before it ever was.
  std::int32_t m_iLockEnd = -1;
  bool m_bRequest = false;
  bool m_bKeepOpen = false;
};
} // namespace SimulationSystem
