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

void enableSoundManager(SoundEngine::ISoundManager*, bool) {}

bool isSoundManagerEnabled(SoundEngine::ISoundManager*)
{
  return false;
}

void setSoundTimeScale(SoundEngine::ISoundManager*, float) {}

void setNamedSoundControl(SoundEngine::ISoundManager*, const char*, unsigned) {}

void setSecondSoundControl(SoundEngine::ISoundManager*, const char*) {}

void setSoundParameters(SoundEngine::ISoundManager*, unsigned, unsigned) {}

inputinterface::InputBuffer* createInputBuffer()
{
  return nullptr;
}

void deleteInputBuffer(inputinterface::InputBuffer*) {}

void reloadBotSnaps(inputinterface::InputBuffer*) {}

void updateInputBuffer(inputinterface::InputBuffer*, float) {}

void resumeInputSources() {}

void suspendInputSources() {}

void setInputSpeedFactor(int) {}

void notifyInputPaused() {}

void notifyInputFrameEnd() {}

// A dedicated server's input interface has no sources.
bool hasToolInputSource()
{
  return false;
}

void setToolInputText(int, const char*) {}
} // namespace SimulationSystem
