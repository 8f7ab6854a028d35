// PLACEHOLDER: the step, effect and network slots of ground units keep the controlled body's
// behaviour (or none) until the ground-unit step fills them; this file then goes.
#include "vehicles/LandObject.h"

namespace SimulationSystem
{
void CLandObject::setEnabled(bool enabled)
{
  CControlled::setEnabled(enabled);
}

void CLandObject::initNetChannels()
{
  CControlled::initNetChannels();
}

// This body runs none of the terrain steps itself; it passes the step on to the controlled body
// alone.
void CLandObject::simulate(float step)
{
  CControlled::simulate(step);
}

void CLandObject::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CControlled::getAnimationState(list);
}

void CLandObject::getWorldState(SWorldState& state)
{
  CControlled::getWorldState(state);
}

void CLandObject::initSound()
{
  CControlled::initSound();
}

void CLandObject::prepareSoundArguments(float step)
{
  CControlled::prepareSoundArguments(step);
}

void CLandObject::preProcessNetworkData(float step)
{
  CControlled::preProcessNetworkData(step);
}

bool CLandObject::applyCollisionAnimation(CAnimCache& cache, Collision::CAnimatedObject* shape,
                                          const CQuickVector<SAnimationVal>& list, bool onlyAttachSites)
{
  return CControlled::applyCollisionAnimation(cache, shape, list, onlyAttachSites);
}

void CLandObject::receiveNetArguments(CCommandMap& arguments)
{
  CControlled::receiveNetArguments(arguments);
}

// The turret and spotlight lists are not touched here; they are filled during init from the
// children present then.
bool CLandObject::attachChild(CPhysicsBody* child, std::int32_t site)
{
  return CControlled::attachChild(child, site);
}

// Passes the angles on without writing m_Orientation itself, the matrix the terrain steps work
// with.
void CLandObject::setOrientation(float a, float heading, float c)
{
  CControlled::setOrientation(a, heading, c);
}

// land() calls this with the computed force after a hard landing; in this class the impact has no
// effect, and a subclass gives it one by overriding.
void CLandObject::onImpact(float, CPhysicsBody*) {}
void CLandObject::checkDestroyed() {}
void CLandObject::updateRemovalTimer(float) {}
void CLandObject::appendDamageArgs(CQuickVector<SAnimationVal>&) const {}
void CLandObject::appendEffectFlagArgs(CQuickVector<SAnimationVal>&) const {}
void CLandObject::updateFireAndSmoke(float) {}
void CLandObject::burnDown(float) {}
// The answer is no for whichever turret asks, so at this level no turret is held back by another.
bool CLandObject::isOtherTurretDeployed(const CVehicleTurret*) const { return false; }
void CLandObject::releaseTurretsAndChildren() {}
} // namespace SimulationSystem
