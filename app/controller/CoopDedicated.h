#pragma once
// The controllers the window creates: cooperative (SDS mode 0) and dogfight (mode 1). They add
// the rotation choice, the players table and switch requests of the simulation, the state text
// and the coalition and player tables of the status record.
#include "app/controller/QAVDedicated.h"

#include <array>
#include <vector>

class CCoopDedicated : public CQAVDedicated
{
public:
  static constexpr std::size_t PLAYER_ROW_SIZE = 220;
  using TPlayerRow = std::array<std::uint8_t, PLAYER_ROW_SIZE>;

  explicit CCoopDedicated(void* window = nullptr);
  ~CCoopDedicated() override;

  bool init(const CFGREADER* reader) override;
  void prepareMission() override;
  bool processSimMessage(const SStructMessage& record) override;
  void fillServerStatus(SUVarValues& record) override;
  void readGameSettings(SServerSettings& settings) override;
  void postPlayerList() override;
  std::string getNextMission() override { return chooseNextMission(); }

  void postServerStateText();
  const std::vector<TPlayerRow>& getPlayersTable() const { return m_vPlayers; }
  // The state text of a mission server state ("" for an unknown one).
  static const char* stateName(std::int32_t state);

protected:
  void addStatusTables(SUVarValues& record);

  std::vector<TPlayerRow> m_vPlayers;
};

class CDogfightDedicated : public CCoopDedicated
{
public:
  explicit CDogfightDedicated(void* window = nullptr);
  ~CDogfightDedicated() override;

  bool init(const CFGREADER* reader) override;
  void fillServerStatus(SUVarValues& record) override;
  void readGameSettings(SServerSettings& settings) override;
};

// The controller of the SDS key "mode": 0 cooperative, 1 dogfight, null for any other mode;
// window is the handle the input interface is given.
CCoopDedicated* createDedicatedController(int mode, void* window = nullptr);
