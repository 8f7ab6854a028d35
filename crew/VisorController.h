#pragma once
// The gunner's visor of a crew station: its yaw and pitch limits and arguments.
// LEAST (waits for the character animator, hand guns, character gear and argument output, and the
// visor controller): the keys are read; the visor never moves and writes no argument.
class CFGREADER;

namespace SimulationSystem
{
class CPhysicsBody;

class CVisorController
{
public:
  CVisorController() = default;
  virtual ~CVisorController() = default;

  bool init(CFGREADER* config, CPhysicsBody* controlled);
  virtual bool deinit();
  virtual void update(bool reset);
  virtual void updateVisorArgs(float step);
  // Whether the gunner may use the visor now; stations answer for themselves.
  virtual bool isVisorUsable() { return true; }

  float getVisorYaw() const { return m_fYaw; }
  float getVisorPitch() const { return m_fPitch; }
  bool isFullCircle() const { return m_bFullCircle; }

private:
  CPhysicsBody* m_pControlled = nullptr;
  float m_fYawMin = -1.5707963f; // rad
  float m_fYawMax = 1.5707963f;
  float m_fPitchMin = -0.6981317f;
  float m_fPitchMax = 0.6981317f;
  int m_iYawArg = -1;
  int m_iPitchArg = -1;
  bool m_bFullCircle = false;
  float m_fYaw = 0.0f;
  float m_fPitch = 0.0f;
};
} // namespace SimulationSystem
