#include "simulation/LibraryCalls.h"

#include "interfaces/sound/SoundManager.h"

namespace SimulationSystem
{
void soundManagerTick(SoundEngine::ISoundManager*, float) {}

void muteSoundManager(SoundEngine::ISoundManager*) {}

SoundEngine::ISoundObject* getInterfaceSound(SoundEngine::ISoundManager* manager, const char* configuration)
{
  return manager ? manager->getSoundObject(configuration) : nullptr;
}

void releaseSoundObject(SoundEngine::ISoundManager* manager, SoundEngine::ISoundObject* object)
{
  if (manager && object)
    manager->releaseSoundObject(object);
}

inputinterface::InputBuffer* createInputBuffer()
{
  return nullptr;
}

void deleteInputBuffer(inputinterface::InputBuffer*) {}

void resumeInputSources() {}

void suspendInputSources() {}
} // namespace SimulationSystem
