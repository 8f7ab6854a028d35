#pragma once
// A camera switcher decides which camera is seen and what it shows; the camera system owns one
// of each and makes one current. CCameraConcreteSwitcher gives the shared behaviour that every
// switcher builds on.
#include <cstdint>
#include <vector>

class CCameraSystem;

namespace SimulationSystem
{
class CBaseCamera;
class CPhysicsBody;

class CCameraSwitcher
{
public:
  virtual ~CCameraSwitcher() = default;

  virtual CBaseCamera* getCamera() const = 0;
  virtual bool isCommandAllowed(CCameraSwitcher* current, int command) = 0;
  // Each returns the switcher that is current afterwards.
  virtual CCameraSwitcher* onCommand(CCameraSwitcher* current, int command) = 0;
  virtual CCameraSwitcher* onRequestedCommand(CCameraSwitcher* current, int command) = 0;
  virtual CCameraSwitcher* onRequestedVisorCommand(CCameraSwitcher* current, int command) = 0;
  virtual void onLeave(CCameraSwitcher* next, int command) = 0;
  virtual CCameraSwitcher* update(float dt) = 0;
  virtual void onOperatorCommand(std::int32_t targetId, std::int32_t secondaryId, bool freeze) = 0;
  virtual void updateCamera(float dt) = 0;
  // True when the press or release was handled.
  virtual bool onButtonPressed(CCameraSwitcher* current, int count, int command) = 0;
  virtual bool onButtonReleased(CCameraSwitcher* current, int count, int command) = 0;
  virtual void setDisabled(bool disabled) = 0;
  virtual void updateHeadVisibility() = 0;
  virtual bool checkTargets() = 0;
};

class CCameraConcreteSwitcher : public CCameraSwitcher
{
public:
  // commands: the switch commands owned, ended by -1 (null for none).
  CCameraConcreteSwitcher(CCameraSystem* cameraSystem, const int* commands, std::int32_t number, CBaseCamera* camera);

  CBaseCamera* getCamera() const override { return m_pCamera; }
  bool isCommandAllowed(CCameraSwitcher* current, int command) override;
  CCameraSwitcher* onCommand(CCameraSwitcher* current, int command) override;
  CCameraSwitcher* onRequestedCommand(CCameraSwitcher* current, int command) override;
  CCameraSwitcher* onRequestedVisorCommand(CCameraSwitcher* current, int command) override;
  void onLeave(CCameraSwitcher* next, int command) override {}
  CCameraSwitcher* update(float dt) override;
  void onOperatorCommand(std::int32_t targetId, std::int32_t secondaryId, bool freeze) override {}
  void updateCamera(float dt) override;
  bool onButtonPressed(CCameraSwitcher* current, int count, int command) override { return false; }
  bool onButtonReleased(CCameraSwitcher* current, int count, int command) override { return false; }
  void setDisabled(bool disabled) override {}
  void updateHeadVisibility() override;
  bool checkTargets() override;

  const std::vector<std::int32_t>& getCommandIds() const { return m_commandIds; }
  std::int32_t getNumber() const { return m_number; }

protected:
  // The next object after current of the descriptor's kinds (a plane or bot kind also takes the
  // other); null when there is none.
  CPhysicsBody* findNext(std::int32_t kind, std::int32_t relation, CPhysicsBody* current) const;

  CCameraSystem* m_pCameraSystem;
  std::vector<std::int32_t> m_commandIds;
  std::int32_t m_number;
  CBaseCamera* m_pCamera;
};
} // namespace SimulationSystem
