/*
 * Free functions through which the simulation thread reaches the sound and input libraries. A
 * sound object comes from a manager and goes back to a manager, while an input buffer is a plain
 * heap object that createInputBuffer makes and deleteInputBuffer destroys. The calls that forward
 * to a sound manager or a buffer's update test their pointers first, so the thread can run without
 * sound or input.
 */
#include "simulation/LibraryCalls.h"

#include "interfaces/input/InputBuffer.h"
#include "interfaces/sound/SoundManager.h"

namespace SimulationSystem
{
void soundManagerTick(SoundEngine::ISoundManager*, float) {}

void muteSoundManager(SoundEngine::ISoundManager*) {}

SoundEngine::ISoundObject* getInterfaceSound(SoundEngine::ISoundManager* manager, const char* configuration)
{
  // A null manager gives a null object, which releaseSoundObject accepts in turn.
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
  return new inputinterface::InputBuffer();
}

void deleteInputBuffer(inputinterface::InputBuffer* buffer)
{
  // The header only forward-declares the buffer, so the delete stands here, where the type is
  // complete and its destructor runs.
  delete buffer;
}

void reloadBotSnaps(inputinterface::InputBuffer*) {}

void updateInputBuffer(inputinterface::InputBuffer* buffer, float step)
{
  if (buffer)
    buffer->update(step);
}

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
