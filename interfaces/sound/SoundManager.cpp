/*
 * Creates and deletes the silent sound manager, clearing g_SoundManager when it points to the
 * deleted instance.
 */
#include "interfaces/sound/SoundManager.h"

namespace SoundEngine
{
ISoundManager* g_SoundManager = nullptr;

ISoundManager* createFakeSoundManager()
{
  return new CFakeSoundManager();
}

void destroySoundManager(ISoundManager* manager)
{
  if (g_SoundManager == manager)
    g_SoundManager = nullptr;
  delete manager;
}
} // namespace SoundEngine
