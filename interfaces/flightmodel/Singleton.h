#pragma once
// One process-wide object per class, as the simulation opens and closes it with a mission.
namespace TVK
{
template <class T>
class TSingleton
{
public:
  // Makes the object once.
  static T* createInstance()
  {
    if (!ms_pInstance)
      ms_pInstance = new T;
    return ms_pInstance;
  }
  // Null until created.
  static T* instance() { return ms_pInstance; }
  static void closeInstance()
  {
    delete ms_pInstance;
    ms_pInstance = nullptr;
  }

private:
  static inline T* ms_pInstance = nullptr;
};
} // namespace TVK
