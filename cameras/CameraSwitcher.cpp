/*
 * Turns a switch command into a camera with targets. onCommand takes the command's descriptor from
 * the camera system, searches the world for the targets the camera needs, hands them over and
 * activates the camera. The switcher it returns is the current one: itself on success, the one
 * passed in when something is missing. Between commands, update() drops targets that are no longer
 * enabled and updateCamera() drives the camera.
 */
#include "cameras/CameraSwitcher.h"

#include "cameras/BaseCamera.h"
#include "cameras/CameraSystem.h"
#include "cameras/CameraWorld.h"
#include "crew/bot/Bot.h"
#include "objects/GameObjectTypes.h"

namespace SimulationSystem
{
namespace
{
// Commands 22 to 26 are allowed even when the camera system is restricted; isCommandAllowed
// refuses the others then.
constexpr int FIRST_CHASE_COMMAND = 22;
constexpr int LAST_CHASE_COMMAND = 26;
} // namespace

CCameraConcreteSwitcher::CCameraConcreteSwitcher(CCameraSystem* cameraSystem, const int* commands,
                                                 std::int32_t number, CBaseCamera* camera)
  : m_pCameraSystem(cameraSystem), m_number(number), m_pCamera(camera)
{
  // The ids are copied, so the caller's array need not outlive the constructor.
  for (; commands && *commands != -1; ++commands)
    m_commandIds.push_back(*commands);
}

bool CCameraConcreteSwitcher::isCommandAllowed(CCameraSwitcher*, int command)
{
  return (command >= FIRST_CHASE_COMMAND && command <= LAST_CHASE_COMMAND) || m_pCameraSystem->isUnrestricted();
}

CPhysicsBody* CCameraConcreteSwitcher::findNext(std::int32_t kind, std::int32_t relation, CPhysicsBody* current) const
{
  ICameraWorld* world = m_pCameraSystem->getWorld();
  if (!world)
    return nullptr;
  // Planes and bots are searched together: a pilot stands in for the plane he sits in.
  std::int32_t kinds[2] = {kind, 0};
  int count = 1;
  if (kind == GOT_PLANE || kind == GOT_BOT)
  {
    // The asked kind stays first and its counterpart is added second; for other kinds count
    // remains 1 and the second slot is not read.
    kinds[1] = kind == GOT_PLANE ? GOT_BOT : GOT_PLANE;
    count = 2;
  }
  // The search goes on from the current target's id, so repeating a command steps through the
  // candidates; −1 starts without one.
  return world->findViewTargetOfKinds(current ? current->getId() : -1, kinds, count, relation, -1.0f, false, nullptr);
}

CCameraSwitcher* CCameraConcreteSwitcher::onCommand(CCameraSwitcher* current, int command)
{
  const SCameraCommand* descriptor = m_pCameraSystem->findCommand(command);
  // Commands without a descriptor, such as 10, end here and leave the current switcher in place.
  if (!descriptor || !m_pCamera)
    return current;
  // Done while the camera still has its old target, since the head to be shown again is that of
  // the figure being left.
  updateHeadVisibility();
  CPhysicsBody* target = nullptr;
  CPhysicsBody* secondary = nullptr;
  if (m_pCamera->usesTarget())
  {
    // Both searches come before any change to the camera's targets, so a failed one returns with
    // the old targets intact.
    target = findNext(descriptor->m_iTargetKind, descriptor->m_iTargetRelation, m_pCamera->getTarget());
    if (!target)
      return current;
  }
  if (m_pCamera->usesSecondaryTarget())
  {
    CPhysicsBody* after = m_pCamera->getSecondaryTarget();
    secondary = findNext(descriptor->m_iSecondaryKind, descriptor->m_iSecondaryRelation, after);
    // The two targets must differ, so the search moves on once from the shared body.
    if (secondary && secondary == target)
      secondary = findNext(descriptor->m_iSecondaryKind, descriptor->m_iSecondaryRelation, secondary);
    if (!secondary)
      return current;
  }
  CBaseCamera* currentCamera = current ? current->getCamera() : nullptr;
  if (target)
  {
    // Both comparisons must be made before setTarget: currentCamera may be m_pCamera itself and
    // would then already report the new target.
    const bool sameCamera = currentCamera && descriptor->m_iCameraType == currentCamera->getCameraType();
    const bool otherTarget = !currentCamera || target != currentCamera->getTarget();
    m_pCamera->setTarget(target);
    // Stepping to another target within the same camera type starts the view afresh. Coming from a
    // different type there is no reset here, only the activation below.
    if (otherTarget && sameCamera)
      m_pCamera->reset();
  }
  if (secondary)
    m_pCamera->setSecondaryTarget(secondary);
  m_pCamera->activate();
  return this;
}

CCameraSwitcher* CCameraConcreteSwitcher::onRequestedCommand(CCameraSwitcher* current, int command)
{
  return onCommand(current, command);
}

CCameraSwitcher* CCameraConcreteSwitcher::onRequestedVisorCommand(CCameraSwitcher* current, int command)
{
  return onCommand(current, command);
}

// PLACEHOLDER: the hand-overs of the frame (death, fly-by, map limit, the player's view) arrive
// with the switchers; until then a switcher keeps its camera and only drops targets that left.
CCameraSwitcher* CCameraConcreteSwitcher::update(float)
{
  checkTargets();
  return this;
}

void CCameraConcreteSwitcher::updateCamera(float dt)
{
  if (CBaseCamera* camera = getCamera())
    camera->update(dt);
}

void CCameraConcreteSwitcher::updateHeadVisibility()
{
  // A null or non-figure target fails the cast and is left alone.
  if (CBot* bot = m_pCamera ? dynamic_cast<CBot*>(m_pCamera->getTarget()) : nullptr)
    bot->setHeadShown(true);
}

bool CCameraConcreteSwitcher::checkTargets()
{
  if (!m_pCamera)
    return false;
  // Only the pointer is dropped: the camera stays current without a target, and no replacement is
  // searched for.
  if (CPhysicsBody* target = m_pCamera->getTarget(); target && !target->isEnabled())
    m_pCamera->setTarget(nullptr);
  if (CPhysicsBody* secondary = m_pCamera->getSecondaryTarget(); secondary && !secondary->isEnabled())
    m_pCamera->setSecondaryTarget(nullptr);
  return false;
}
} // namespace SimulationSystem
