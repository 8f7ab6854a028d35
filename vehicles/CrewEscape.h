#pragma once
// The crew of a damaged vehicle leaving it: once the owner's health falls into the configured
// band, crew bots are created one by one beside the vehicle and sent running away from it.
#include <cstddef>
#include <cstdint>
#include <string>

class CFGREADER;

namespace SimulationSystem
{
class CControlled;
class CDamage;

class CCrewEscape
{
public:
  static constexpr int MAX_BOTS = 16;
  static constexpr std::size_t MAX_BOT_PATH = 79;
  static constexpr float EXIT_HEIGHT_TOLERANCE = 2.0f;
  static constexpr int MAX_SPAWN_DELAY = 150;

  virtual ~CCrewEscape() = default;

  void init(CFGREADER* config, CControlled* owner);
  // Bots without a country of their own take this one.
  void setDefaultCountry(std::int16_t country);
  // One step, on owners and replicas alike; only an owned vehicle creates bots.
  void update();
  void endEscape();
  bool hasEscaped() const { return m_bEscaped; }
  float getEscapeHealth() const { return m_fEscapeHealth; }
  std::int32_t getEscapeVisArg() const { return m_iEscapeVisArg; }

  std::int32_t getBotCount() const { return m_iCount; }
  std::int32_t getTarget() const { return m_iTarget; }
  std::int32_t getSpawned() const { return m_iSpawned; }
  std::int16_t getBotCountry(int index) const { return m_BotCountries[index]; }
  const std::string& getBotPath(int index) const { return m_BotPaths[index]; }

private:
  bool triggered(float health) const;
  void start();
  void stop();
  void spawnStep();
  void releaseCrewBots();
  void spawnBot(int index);
  int rand() const;

  bool m_bEscaped = false;
  bool m_bArmed = false;
  bool m_bUseCountry = false;
  CControlled* m_pOwner = nullptr;
  CDamage* m_pDamage = nullptr;
  float m_fEscapeHealth = -1.0f;
  float m_fDistanceToRun = 30.0f;
  std::int32_t m_iEscapeVisArg = 1000;
  std::string m_BotPaths[MAX_BOTS];
  std::int16_t m_BotCountries[MAX_BOTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::int8_t m_iCount = 0;
  std::int8_t m_iEscapeAtLeast = 1;
  std::int8_t m_iTarget = 0;
  std::int8_t m_iSpawned = 0;
  std::int32_t m_iDelay = 0;
  float m_EscapePos[3] = {5.0f, 0.0f, 5.0f};
};
} // namespace SimulationSystem
