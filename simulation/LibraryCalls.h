#pragma once
// Calls of the simulation thread into the sound and input libraries. Those the libraries do not
// offer yet do nothing; callers must accept null objects.

namespace SoundEngine
{
class ISoundManager;
class ISoundObject;
} // namespace SoundEngine

namespace inputinterface
{
class InputBuffer;
}

namespace SimulationSystem
{
// One sound tick of the given length in seconds.
void soundManagerTick(SoundEngine::ISoundManager* manager, float step);
void muteSoundManager(SoundEngine::ISoundManager* manager);
SoundEngine::ISoundObject* getInterfaceSound(SoundEngine::ISoundManager* manager, const char* configuration);
void releaseSoundObject(SoundEngine::ISoundManager* manager, SoundEngine::ISoundObject* object);

inputinterface::InputBuffer* createInputBuffer();
void deleteInputBuffer(inputinterface::InputBuffer* buffer);
// The input interface's two sources (player controls, time and tool keys).
void resumeInputSources();
void suspendInputSources();
} // namespace SimulationSystem
