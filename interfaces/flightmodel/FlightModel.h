#pragma once
// The flight model's process-wide singletons as the simulation opens and closes them with a
// mission: the landscape facade, the atmosphere, the randomizer and the test modifications.
// The aircraft code adds what it reads of them.
#include <cstdint>
#include <vector>

namespace TVK
{
// One singleton per class: createInstance makes it (once), closeInstance deletes it.
template <class T>
class TSingleton
{
public:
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

// The flight model's view of the mission's landscape.
class CEarth_DBLandscapeFacade : public TSingleton<CEarth_DBLandscapeFacade>
{
public:
  // The mission library's manager (not owned).
  void setMissionManager(void* manager) { m_pManager = manager; }
  void* getMissionManager() const { return m_pManager; }

private:
  void* m_pManager = nullptr;
};

class CAtmosphere : public TSingleton<CAtmosphere>
{
public:
  static constexpr int MAX_LAYERS = 8;
  static constexpr int SWITCH_COUNT = 5;

  struct SWindLayer
  {
    float m_fAltitude = 0;
    // Radians.
    float m_fDirection = 0;
    float m_fSpeed = 0;
  };

  // A wind layer above the ground; the layer's index, or -1 when the table is full or the
  // altitude is not above 0.
  int setWindLayer(float altitude, float direction, float speed);
  // The ground wind; 0.
  int setGroundWind(float direction, float speed);
  // The height the atmosphere gives its ground layer, metres.
  float getGroundLayerHeight() const { return 10.0f; }
  void setTemperature(float celsius) { m_fTemperature = celsius; }
  void setPressure(float mmHg) { m_fPressure = mmHg; }
  void setTurbulence(float level) { m_fTurbulence = level; }
  void setPrecipitation(int kind, float level)
  {
    m_iPrecipitation = kind;
    m_fPrecipitation = level;
  }
  void setCloudLevel(float metres) { m_fCloudLevel = metres; }
  void setSwitch(int index, bool on);
  // The top of the wind table, metres.
  void setWindTop(float metres) { m_fWindTop = metres; }

  const std::vector<SWindLayer>& getLayers() const { return m_Layers; }
  const SWindLayer& getGroundWind() const { return m_Ground; }
  float getTemperature() const { return m_fTemperature; }
  float getPressure() const { return m_fPressure; }
  float getTurbulence() const { return m_fTurbulence; }
  int getPrecipitationKind() const { return m_iPrecipitation; }
  float getPrecipitation() const { return m_fPrecipitation; }
  float getCloudLevel() const { return m_fCloudLevel; }
  float getWindTop() const { return m_fWindTop; }
  bool getSwitch(int index) const { return index >= 0 && index < SWITCH_COUNT && m_Switches[index]; }
  // The wind at a world point (y up), metres per second: the ground wind up to the ground layer's
  // height, then blended between the layers by altitude, the top layer's above it. The air moves
  // along its direction angle: x = speed × cos, z = speed × sin.
  void getWind(const double point[3], double out[3]) const;

private:
  std::vector<SWindLayer> m_Layers;
  SWindLayer m_Ground;
  float m_fTemperature = 15.0f;
  float m_fPressure = 760.0f;
  float m_fTurbulence = 0.0f;
  int m_iPrecipitation = 0;
  float m_fPrecipitation = 0.0f;
  float m_fCloudLevel = 2000.0f;
  float m_fWindTop = 0.0f;
  bool m_Switches[SWITCH_COUNT] = {};
};

// The engine's random events: a seedable linear congruential generator, so a run can be
// repeated from its seed.
class CRandomizer : public TSingleton<CRandomizer>
{
public:
  void seed(std::uint32_t value) { m_uState = value; }
  // Uniform in [0, 1).
  float random();
  // True with the probability p (never for p <= 0, always for p >= 1).
  bool isEvent(float p);

private:
  std::uint32_t m_uState = 1;
};

class CTestModifications : public TSingleton<CTestModifications>
{
};
} // namespace TVK
