#pragma once
// A quasi-random oscillator that shakes a view: four phase terms with slowly jittering speeds,
// scaled by a smoothed amplitude; its owner sets the amplitude and frequency targets.
#include "interfaces/math/Vector.h"

#include <cstdint>

class CFGREADER;
template <class T>
class CCommonRecord;

namespace SimulationSystem
{
struct SDeviator
{
  static constexpr int TERMS = 4;

  // "MaxDeviation", "HiFreqAmp" and "Periods" (two or more values); the phases start at random,
  // drawn last term first.
  void init(const CFGREADER* config);
  // Step in seconds.
  void update(float step);
  const Math::Vector<3, float>& getOffset() const { return m_Offset; }

  float m_Phases[TERMS] = {};
  float m_Periods[TERMS] = {}; // seconds; a term of period 0 stands still
  float m_Rates[TERMS] = {};   // radians a second at full frequency: 6.28 / period, 0 for period 0
  float m_JitterTargets[TERMS] = {};
  float m_Jitters[TERMS] = {};
  Math::Vector<3, float> m_Offset{};
  float m_fMaxDeviation = 0.0f;
  float m_fHiFreqAmp = 0.5f; // weight of the faster pair, terms 2 and 3
  float m_fAmplitudeTarget = 0.0f;
  float m_fFrequencyTarget = 0.0f;
  float m_fAmplitude = 0.0f;
  float m_fFrequency = 0.0f;
  std::int32_t m_iCounter = 0;
};

// The deviator of a moving body (a vehicle's shake, an aircraft's snow trail): its owner sets the
// amplitude and frequency factors, each limited to 0..1.
struct SMoveDeviator : SDeviator
{
  // shakeSetting: the owner's "camera\shake" setting, whose 0 turns the offset off; null when
  // the owner has none.
  void init(CCommonRecord<int>* shakeSetting, const CFGREADER* config);
  void init(const CFGREADER* config) { init(nullptr, config); }
  void setAmplitude(float amplitude);
  void setFrequency(float frequency);
  Math::Vector<3, float> getOffset() const;

  CCommonRecord<int>* m_pShakeSetting = nullptr;
};
} // namespace SimulationSystem
