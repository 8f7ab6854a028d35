#pragma once
// The aeroplane's ordnance commands and what the aircraft reads back of them: the bomb doors'
// positions, fuse switch, release and launch modes, the held release commands, the
// holders the flight model asks to drop, the cargo doors, and the pilot's presence and AI flag.
#include <vector>

namespace TVK
{
// The series of stores one release command of the cockpit selected.
struct SOrdnanceSeries
{
  static constexpr int MAX_ENTRIES = 100;
  unsigned char m_uCount = 0;
  // Seconds between entries.
  double m_dInterval = 0.0;
  // Holder indices, −1 an empty entry.
  int m_Holders[MAX_ENTRIES] = {};
  int m_iSelected = -1;
};

class COrdnanceControls
{
public:
  static constexpr int MAX_BOMB_DOORS = 4;
  static constexpr int THROW_MODES = 3;

  // Doors 0..3, 0 closed .. 1 open; others read 0 and are not written.
  void setBombDoorPosition(int door, double position);
  double getBombDoorPosition(int door) const;
  // 0 instant, 1 delayed.
  double getBombExplosionFusePosition() const { return m_dFuse; }
  void switchBombExplosionCommand() { m_dFuse = m_dFuse < 0.5 ? 1.0 : 0.0; }
  int getBombsThrowMode() const { return m_iBombsThrowMode; }
  void switchBombsThrowModeCommand() { m_iBombsThrowMode = (m_iBombsThrowMode + 1) % THROW_MODES; }
  int getBombsThrowDelayMode() const { return m_iBombsThrowDelayMode; }
  void switchBombsThrowDelayModeCommand() { m_iBombsThrowDelayMode = (m_iBombsThrowDelayMode + 1) % THROW_MODES; }
  int getRocketsLaunchMode() const { return m_iRocketsLaunchMode; }
  void switchRocketsLaunchModeCommand() { m_iRocketsLaunchMode = (m_iRocketsLaunchMode + 1) % THROW_MODES; }
  // Held commands: true while the button is down.
  void bombsThrowCommand(bool on) { m_bBombsThrow = on; }
  bool isBombsThrowCommand() const { return m_bBombsThrow; }
  void rocketsLaunchCommand(bool on) { m_bRocketsLaunch = on; }
  bool isRocketsLaunchCommand() const { return m_bRocketsLaunch; }
  void storesJettisonCommand(bool on) { m_bStoresJettison = on; }
  bool isStoresJettisonCommand() const { return m_bStoresJettison; }
  // Holders whose racks the airframe lost: signed indices, the list ended by −1.
  void detachBombholders(const std::vector<signed char>& holders) { m_ToDetach = holders; }
  bool isBombholdersShouldBeDetached() const { return !m_ToDetach.empty(); }
  // Ended by −1; empty when none.
  std::vector<signed char> getBombholdersToDetach() const;
  void resetBombholdersToDetach() { m_ToDetach.clear(); }
  // The cargo doors, 0 closed .. 1 open.
  double getDoorsPosition() const { return m_dCargoDoors; }
  void setDoorsPosition(double position) { m_dCargoDoors = position; }
  void setPlayerPresence(bool present) { m_bPlayerPresence = present; }
  bool getPlayerPresence() const { return m_bPlayerPresence; }
  void setControlledByAI(bool ai) { m_bControlledByAI = ai; }
  bool isControlledByAI() const { return m_bControlledByAI; }

private:
  double m_BombDoors[MAX_BOMB_DOORS] = {};
  double m_dFuse = 0.0;
  int m_iBombsThrowMode = 0;
  int m_iBombsThrowDelayMode = 0;
  int m_iRocketsLaunchMode = 0;
  bool m_bBombsThrow = false;
  bool m_bRocketsLaunch = false;
  bool m_bStoresJettison = false;
  std::vector<signed char> m_ToDetach;
  double m_dCargoDoors = 0.0;
  bool m_bPlayerPresence = false;
  bool m_bControlledByAI = false;
};
} // namespace TVK
