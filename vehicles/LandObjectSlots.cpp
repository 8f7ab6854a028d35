// PLACEHOLDER: the step, terrain, effect and network slots of ground units keep the controlled
// body's behaviour (or none) until terrain following and the ground-unit step fill them; this
// file then goes.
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

bool CLandObject::setPosition(double x, double y, double z)
{
  m_Position = Vec3d{x, y, z};
  return CControlled::setPosition(x, y, z);
}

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

bool CLandObject::attachChild(CPhysicsBody* child, std::int32_t site)
{
  return CControlled::attachChild(child, site);
}

void CLandObject::setOrientation(float a, float heading, float c)
{
  CControlled::setOrientation(a, heading, c);
}

void CLandObject::onImpact(float, CPhysicsBody*) {}
void CLandObject::checkDestroyed() {}
void CLandObject::updateRemovalTimer(float) {}
void CLandObject::appendDamageArgs(CQuickVector<SAnimationVal>&) const {}
void CLandObject::appendEffectFlagArgs(CQuickVector<SAnimationVal>&) const {}
void CLandObject::updateFireAndSmoke(float) {}
void CLandObject::burnDown(float) {}
bool CLandObject::isOtherTurretDeployed(const CVehicleTurret*) const { return false; }
void CLandObject::releaseTurretsAndChildren() {}
void CLandObject::runDropWaterScript(float) {}
void CLandObject::runDropLandScript(float) {}
void CLandObject::updateOrientation(float) {}
void CLandObject::updateSupportPoints(float) {}
void CLandObject::updateGroundContact(float) {}
void CLandObject::computeCorners(double[4][3]) const {}
void CLandObject::updateCorners() {}
float CLandObject::getGroundClearance() const { return 0.3f; }
void CLandObject::sampleSurfaceAsReplica(float) {}
void CLandObject::sinkStep(float) {}
void CLandObject::updateNearWater() {}
} // namespace SimulationSystem
