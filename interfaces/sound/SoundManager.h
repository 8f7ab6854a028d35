#pragma once
// The sound manager of SoundEngine.dll in its silent variant ("createFake"): every operation
// does nothing and no sound is ever played. Destroyed through the export "destroy".
#include <cstddef>
#include <cstdint>
#include <string>

namespace SoundEngine
{
// A radio template as the manager holds it: the fields the phrase composer reads, at their
// published offsets.
struct SRadioTemplate
{
  std::uint8_t m_Header[32] = {};
  std::uint8_t m_uPriority = 0;
  std::uint8_t m_Reserved[11] = {};
  char m_szWords[128] = {}; // words separated by blanks and tabs
  // Two lists of voice ids, each ended by 0: the first at entry 0 (it may run on into the
  // second), the one for speakers with the alternative voice at entry ALT_ACTORS.
  static constexpr int ALT_ACTORS = 8;
  std::uint16_t m_Actors[16] = {};
};
static_assert(offsetof(SRadioTemplate, m_uPriority) == 32 && offsetof(SRadioTemplate, m_szWords) == 44 &&
              offsetof(SRadioTemplate, m_Actors) == 172 && sizeof(SRadioTemplate) == 204);

// A speech sample: its id at offset 32.
struct SRadioSample
{
  std::uint8_t m_Header[32] = {};
  std::uint16_t m_uId = 0;
};
static_assert(offsetof(SRadioSample, m_uId) == 32);

using SOUND_TYPES = int;
using SOUND_VALUES = int;

// Told of a sound object's events (kind 3: a speech sample ended).
class ISoundEventListener
{
public:
  virtual ~ISoundEventListener() = default;
  virtual void onSoundEvent(int kind) = 0;
};

class ISoundObject
{
public:
  virtual ~ISoundObject() = default;
  virtual void play(SOUND_TYPES type, bool loud) = 0;
  virtual void stop(SOUND_TYPES type, bool immediately) = 0;
  virtual void setLVar(SOUND_VALUES variable, float value) = 0;
  // Places the sound at a world transform (4 x 4, rows; the last row is the position).
  virtual void setTransform(const double matrix[16]) = 0;
  // Who hears the object's events; null for nobody.
  virtual void setEventListener(ISoundEventListener*) {}
};

class ISoundManager
{
public:
  virtual ~ISoundManager() = default;
  // Set-up (the controller passes an empty text, 0 and true) and closing.
  virtual bool setup(const char* path, int device, bool silent) = 0;
  virtual void close() = 0;
  // The sound objects heard closely this frame: emptied at the frame start, filled at its end.
  virtual void resetCloseObjects() = 0;
  virtual void setCloseObject(ISoundObject* object) = 0;
  // The listener's transform (4 x 4, rows; the first row is the view direction, the last the
  // position) and the volume and low-pass values of a bank of sounds.
  virtual void setListener(const double matrix[16]) = 0;
  virtual void setBankValues(const char* bank, float volume, float lowPass) = 0;
  // The sound object of a sound script (null in the silent manager).
  virtual ISoundObject* getSoundObject(const char* scriptName) = 0;
  virtual void releaseSoundObject(ISoundObject* object) = 0;
  // The sound type of a variable number (0: a plain value).
  virtual SOUND_TYPES getSoundType(int variable) = 0;
  // Radio: a template for the text form (by locale) or the sample form (by country), a sample of
  // a key in a voice, a text of a key; null when the manager has none.
  virtual const SRadioTemplate* findRadioTextTemplate(const char* name, const char* locale) = 0;
  virtual const SRadioTemplate* findRadioTemplate(const char* name, std::int32_t country) = 0;
  virtual const SRadioSample* findRadioSample(const char* key, std::uint16_t actor) = 0;
  virtual const char* findRadioText(const char* key, const char* locale) = 0;
  // How many radio phrases may wait to be played.
  virtual std::int32_t getPhraseQueueCapacity() = 0;
};

// The silent manager.
class CFakeSoundManager : public ISoundManager
{
public:
  bool setup(const char*, int, bool) override { return true; }
  void close() override {}
  void resetCloseObjects() override {}
  void setCloseObject(ISoundObject*) override {}
  void setListener(const double*) override {}
  void setBankValues(const char*, float, float) override {}
  ISoundObject* getSoundObject(const char*) override { return nullptr; }
  void releaseSoundObject(ISoundObject*) override {}
  SOUND_TYPES getSoundType(int) override { return 0; }
  const SRadioTemplate* findRadioTextTemplate(const char*, const char*) override { return nullptr; }
  const SRadioTemplate* findRadioTemplate(const char*, std::int32_t) override { return nullptr; }
  const SRadioSample* findRadioSample(const char*, std::uint16_t) override { return nullptr; }
  const char* findRadioText(const char*, const char*) override { return nullptr; }
  std::int32_t getPhraseQueueCapacity() override { return 4; }
};

// The instance the controller stored.
extern ISoundManager* g_SoundManager;

// The module's exports.
using CreateFunction = ISoundManager* (*)();
using DestroyFunction = void (*)(ISoundManager*);
ISoundManager* createFakeSoundManager();
void destroySoundManager(ISoundManager* manager);
} // namespace SoundEngine
