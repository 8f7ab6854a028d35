#include "simulation/LibraryCalls.h"

namespace SimulationSystem
{
void soundManagerTick(SoundEngine::ISoundManager*, float) {}

void muteSoundManager(SoundEngine::ISoundManager*) {}

SoundEngine::ISoundObject* getInterfaceSound(SoundEngine::ISoundManager*, const char*)
{
  return nullptr;
}

void releaseSoundObject(SoundEngine::ISoundObject*) {}

inputinterface::InputBuffer* createInputBuffer()
{
  return nullptr;
}

void deleteInputBuffer(inputinterface::InputBuffer*) {}

void resumeInputSources() {}

void suspendInputSources() {}
} // namespace SimulationSystem
