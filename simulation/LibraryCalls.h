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

// The frame's switches of the sound manager: on or off, and the pace of its time.
void enableSoundManager(SoundEngine::ISoundManager* manager, bool enabled);
bool isSoundManagerEnabled(SoundEngine::ISoundManager* manager);
void setSoundTimeScale(SoundEngine::ISoundManager* manager, float scale);
// The host application's sound controls: a named control with a value, a second named control,
// and a pair of sound parameters.
void setNamedSoundControl(SoundEngine::ISoundManager* manager, const char* name, unsigned value);
void setSecondSoundControl(SoundEngine::ISoundManager* manager, const char* name);
void setSoundParameters(SoundEngine::ISoundManager* manager, unsigned first, unsigned second);

// An empty buffer of named controls, never null.
inputinterface::InputBuffer* createInputBuffer();
// Advances a buffer's controls by step (null: nothing).
void updateInputBuffer(inputinterface::InputBuffer* buffer, float step);
void deleteInputBuffer(inputinterface::InputBuffer* buffer);
// The buffer takes the crew bots' view snapshots again (null: nothing).
void reloadBotSnaps(inputinterface::InputBuffer* buffer);
// The input interface's two sources (player controls, time and tool keys).
void resumeInputSources();
void suspendInputSources();
// What the frame tells the input sources: the time-compression factor, a pause, a frame's end.
void setInputSpeedFactor(int factor);
void notifyInputPaused();
void notifyInputFrameEnd();
// The second source (time and tool keys) and the texts it takes by code.
bool hasToolInputSource();
void setToolInputText(int code, const char* text);
} // namespace SimulationSystem
