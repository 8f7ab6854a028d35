#pragma once
// The sound manager of SoundEngine.dll in its silent variant ("createFake"): every operation
// does nothing and no sound is ever played. Destroyed through the export "destroy".
#include <string>

namespace SoundEngine
{
using SOUND_TYPES = int;
using SOUND_VALUES = int;

class ISoundObject
{
public:
  virtual ~ISoundObject() = default;
  virtual void play(SOUND_TYPES type, bool loud) = 0;
  virtual void stop(SOUND_TYPES type, bool immediately) = 0;
  virtual void setLVar(SOUND_VALUES variable, float value) = 0;
  // Places the sound at a world transform (4 x 4, rows; the last row is the position).
  virtual void setTransform(const double matrix[16]) = 0;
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
};

// The silent manager.
class CFakeSoundManager : public ISoundManager
{
public:
  bool setup(const char*, int, bool) override
  {
    m_bSetUp = true;
    return true;
  }
  void close() override { m_bClosed = true; }
  void resetCloseObjects() override { m_iCloseObjects = 0; }
  void setCloseObject(ISoundObject*) override { ++m_iCloseObjects; }
  void setListener(const double*) override {}
  void setBankValues(const char*, float, float) override {}
  ISoundObject* getSoundObject(const char*) override { return nullptr; }
  void releaseSoundObject(ISoundObject*) override {}
  SOUND_TYPES getSoundType(int) override { return 0; }

  bool isSetUp() const { return m_bSetUp; }
  bool isClosed() const { return m_bClosed; }
  int getCloseObjectCount() const { return m_iCloseObjects; }

private:
  bool m_bSetUp = false;
  bool m_bClosed = false;
  int m_iCloseObjects = 0;
};

// The instance the controller stored.
extern ISoundManager* g_SoundManager;

// The module's exports.
using CreateFunction = ISoundManager* (*)();
using DestroyFunction = void (*)(ISoundManager*);
ISoundManager* createFakeSoundManager();
void destroySoundManager(ISoundManager* manager);
} // namespace SoundEngine
