#pragma once
// Stand-in of the game-type controllers (CCoopDedicated, CDogfightDedicated) until
// the controller is built: it records what the window gave it and logs that it serves nothing.
// Nor does it post timing records (out-queue type 4), so the window's timing graph stays flat
// until the controller forwards the simulation's.
#include "app/controller/Dedicated.h"
#include "app/settings/StockMission.h"

#include <string>

class CPlaceholderDedicated : public CDedicated
{
public:
  // mode 0: cooperative ("Cooperative"); 1: dogfight ("DeathMatch").
  explicit CPlaceholderDedicated(int mode);
  // The loop calls this class's update, so it must end before this class's members go.
  ~CPlaceholderDedicated() override { stopRun(); }

  void setStockMissions(const TStockMissionMap* missions) { m_pStockMissions = missions; }
  // Records the SDS file name, posts a log line to the out-queue and starts the (idle) thread.
  bool init(const CFGREADER* reader) override;
  // Stops the thread and logs the end banner, as the controller's uninit does.
  void uninit() override;

  int getMode() const { return m_iMode; }
  const std::string& getSDSPath() const { return m_sSDSPath; }
  const TStockMissionMap* getStockMissions() const { return m_pStockMissions; }
  int getInitCount() const { return m_iInitCount; }

protected:
  // Drains the inbox, then sleeps 10 ms as the controller does, so an idle server idles.
  bool update() override;

private:
  int m_iMode;
  std::string m_sSDSPath;
  const TStockMissionMap* m_pStockMissions = nullptr;
  int m_iInitCount = 0;
};

// The controller of the SDS key "mode": 0 cooperative, 1 dogfight, null for any other mode.
CPlaceholderDedicated* createDedicatedController(int mode);
