/*
 * Keeps the bodily state of one bot and declares the steps that advance it. initPhysiology hands
 * over the bot and its configuration and has to come before the first simulatePhysiology, since
 * the bot pointer starts null. The private simulate stages return nothing, so what one stage
 * leaves for another, or for the next step, lives in the member fields. The inline getters only
 * read those fields, which makes their values as recent as the last step or the last call that
 * changed them.
 */
#pragma once
// The physiology of a bot: what the figure feels (loads, blast pain, lost health, poisoned air,
// the motion of its seat) turned into pain, loss of consciousness, motion sickness, grey-out and
// red-out, breathing and whether it can still bail out.
#include "crew/bot/CastCache.h"
#include "interfaces/flightmodel/Filters.h"
#include "interfaces/flightmodel/Randomizer.h"

#include <cstdint>

// Declared at global scope on purpose: a first declaration inside the namespace would introduce a
// different class of the same name.
class CFGREADER;

namespace SimulationSystem
{
class CBot;
class ICrewComfort;
// ICrewComfort and CPhysicsBody stay incomplete here, which is enough to hold the cast cache. Code
// that calls the cache's get() needs both full definitions for typeid and dynamic_cast.
class CPhysicsBody;

class CBotPhysiology
{
public:
  // A breathing table: the periods of breath indices 1..7 and the envelope's rise and fall curves.
  struct SBreathTable
  {
    // Breath indices count from 1 but the array from 0, so index 1 is element 0 (2.4) and index 7
    // is element 6 (0.75). A higher index means a shorter breath.
    double m_Periods[7] = {2.4, 1.9, 1.5, 1.2, 1.0, 0.816, 0.75};
    // The two curves join: the rise ends at 0.8 where the fall begins, and the fall ends at 0.0
    // where the next rise begins. Values that break this would make the envelope jump.
    double m_Inhale[4] = {0.0, 0.7, 1.0, 0.8};
    double m_Exhale[4] = {0.8, 0.5, 0.2, 0.0};
    double m_dStandardLoad = 0.0;
  };
  static constexpr const char* BREATH_TABLE = "LuaScripts\\WorldObjects\\Bots\\Breath.txt";
  // The control indicator posted while the figure is unconscious.
  static constexpr std::int32_t LOC_INDICATOR = 6;
  static constexpr double STRAIN_PERIOD = 2.0;
  // One past the table's last index, 7, so m_Periods has no element for it and its period is the
  // separate constant below.
  static constexpr int STRAIN_INDEX = 8;
  static constexpr double STRAIN_INDEX_PERIOD = 0.716;

  CBotPhysiology() = default;
  virtual ~CBotPhysiology() = default;
  virtual bool canBailOut();

  // The bot's init calls it with its configuration.
  void initPhysiology(CBot* bot, CFGREADER* config);
  // Each step while the bot has a head.
  void simulatePhysiology(double dt);
  void addPain(double increase);
  void lossOfConsciousness(double timeMin, double timeMax);

  double getPain() const { return m_dPain; }
  // 0..1, 1 = unconscious.
  double getLossOfConsciousness() const { return m_dLocLevel; }
  double getLossOfConsciousnessTime() const { return m_dLocTime; }
  std::int32_t getLossOfConsciousnessEpisodes() const { return m_iLocEpisodes; }
  double getGreyout() const;
  double getBreathEnvelope() const { return m_dBreathEnvelope; }
  double getGIndicator() const { return m_dGIndicator; }
  // Computes nothing from a load; it returns the output m_FilterE currently holds.
  double evaluateOverload() const { return m_FilterE.getOut(); }
  bool isSustainedHighG() const { return m_HighG != 0; }
  bool isHypoxic() const { return m_HypoxiaFlag != 0; }
  double getHypoxia() const { return m_dHypoxia; }
  double getSickness() const { return m_dSickness; }
  double getOxygenSaturation() const { return m_dSaturation; }
  double getDizziness() const { return m_dDizziness; }
  double getBreathVolume() const { return m_dBreathVolume; }
  double getBreathSelector() const { return m_dBreathSelector; }
  double getBreathPeriod() const { return m_dBreathPeriod; }
  bool isSimplePhysiology() const { return m_Simple != 0; }

private:
  // One channel's memory between steps. Each channel owns its filter, timer and limits, so the
  // channels cannot disturb one another.
  struct SSicknessChannel
  {
    std::uint8_t m_Phase = 1;
    TVK::CAperiodicFilter m_Filter;
    double m_dTime = 0.0;
    double m_dExtreme = 0.0;
    double m_dLower = 0.0;
    double m_dUpper = 0.0;
    double m_dCap = 0.0;
    double m_Weights[2] = {};
  };

  void readBreathTable(CFGREADER* config);
  void checkPhysiology();
  void simulateHighG(double dt);
  void simulateSickness(double dt);
  // Takes the channel by reference because its state must survive the step; one routine can thus
  // serve all four channels, each with its own scalar input.
  void simulateSicknessChannel(SSicknessChannel& channel, double input, double dt);
  void simulateGModel(double dt);
  void simulateSimpleG(double dt, double ay);
  void simulateHeart(double load, double dt);
  void simulatePressure(double load, double health, double dt);
  void simulatePerfusion(double load, double heart, double dt);
  void simulateGloc(double dt);
  void addPainAt(double dt);
  void growPain(double increase);
  void simulateHypoxia(double dt);
  void simulateLoc(double dt);
  void simulateVisualEffects(double dt);
  void writeVisualEffects(float* record);
  void postMessages();
  void simulateBreathing(double dt);
  void startBreath();
  double breathPeriodOf(int index) const;
  ICrewComfort* getComfort() const;

  CBot* m_pBot = nullptr;
  // Mutable because the const getComfort has to be able to refresh it. A failed cast is remembered
  // as well, so a body without the interface is not cast again while it stays the same.
  mutable TCastCache<ICrewComfort, CPhysicsBody> m_ComfortCast;
  SBreathTable m_Breath;
  // Switches.
  std::uint8_t m_Simple = 0;
  std::uint8_t m_PainLoc = 1;
  std::uint8_t m_Sickness = 1;
  std::uint8_t m_Female = 0;
  std::uint8_t m_AntiGSuit = 0;
  std::uint8_t m_HighG = 0;
  std::uint8_t m_MaskFlag = 0;
  std::uint8_t m_BreathAlternate = 0;
  std::int32_t m_iOxygenMaskType = 0;
  // Inputs.
  double m_Acceleration[3] = {};
  double m_AngularRate[3] = {};
  SSicknessChannel m_Channels[4];
  TVK::CSimulatedRandomizer m_Randomizer;
  TVK::CSecondOrderFilter m_FilterA;
  TVK::CSecondOrderFilter m_FilterB;
  TVK::CSecondOrderFilter m_FilterC;
  TVK::CSecondOrderFilter m_FilterD;
  TVK::CSecondOrderFilter m_FilterE;
  double m_dLastHealth = 1.0;
  double m_dHeartRate = 120.0;
  double m_dSuitPressure = 0.0;
  double m_dBreathRateTarget = 60.0;
  double m_dBreathRateGain = 10.0;
  double m_dTunnel = 0.0;
  double m_dBreathEffort = 0.0;
  double m_dBreathSelector = 0.0;
  double m_dBreathVolume = 0.0;
  double m_dBreathPeriod = 16.0;
  double m_dBreathTimer = 0.0;
  double m_dBreathEnvelope = 0.0;
  double m_dSaturation = 1.0;
  double m_dBloodVolume = 1.0;
  double m_dGRecovery = 0.0;
  double m_dExertion = 1.0;
  double m_dSickness = 0.0;
  double m_dPain = 0.0;
  double m_dHypoxiaIndex = 0.0;
  double m_dPainShock = 0.0;
  double m_dPainEffect = 0.0;
  double m_dGIndicator = 0.0;
  double m_dDizziness = 0.0;
  double m_dHighGTimer = 0.0;
  double m_dGreyout = 0.0;
  double m_dPreviousPerfusion = 1.0;
  double m_dKnockout = 0.0;
  // Starts at 0, so a new bot is conscious.
  double m_dLocLevel = 0.0;
  double m_dLocTime = 0.0;
  double m_dGlocMemory = 1.0;
  double m_dHypoxia = 0.0;
  double m_dEyePressure = 0.0;
  std::int32_t m_iLocEpisodes = 0;
  std::uint8_t m_MessageFlag = 0;
  std::uint8_t m_GlocFlag = 0;
  std::uint8_t m_HypoxiaFlag = 0;
  // Starts at 0, which has no entry in the period table; the table covers 1 to 7 only.
  std::int32_t m_iBreathIndex = 0;
};
} // namespace SimulationSystem
