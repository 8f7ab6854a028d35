#pragma once
// The bomb doors of an aircraft (up to four): their periods from "BombDoorPeriod<i>", their
// movement each step, and the summary the sound step and the flight model read.
#include <cstdint>

class CFGREADER;

namespace TVK
{
class CAeroplane;
}

namespace SimulationSystem
{
enum EBombDoorState : std::int32_t
{
  BDS_CLOSED = 0,
  BDS_OPENING = 1,
  BDS_OPEN = 2,
  BDS_CLOSING = 3,
};

struct SBombDoorRecord
{
  bool m_bManual = false;
  bool m_bPushedOpen = false;
  bool m_bJammed = false;
  float m_fOpenPeriod = 0.0f;
  float m_fHoldTime = 0.0f;
  float m_fClosePeriod = 0.0f;
  float m_fHoldTimer = 0.0f;
  float m_fPosition = 0.0f;
  std::int32_t m_iState = BDS_CLOSED;
};

class CBombDoor
{
public:
  static constexpr int MAX_DOORS = 4;
  // A jammed door opens no further than this.
  static constexpr float JAMMED_POSITION = 0.1f;

  // Zeroes everything, then reads the doors up to the first missing key.
  void init(CFGREADER* config);
  // index ≥ count: nothing, and the count back; a negative index: every manual door (0 back).
  int requestMove(int index);
  void requestClose(int index);
  // True when a door started to open from closed, a closing door reached 0, or a move was requested.
  bool simulate(double dt);
  void SendBombDoorPosition(TVK::CAeroplane* aeroplane) const;
  float getRemainingOpenTime(int door) const;
  bool isReadyForRelease(int door) const;

  int getCount() const { return m_iCount; }
  bool hasDoor(int door) const { return door >= 0 && door < m_iCount; }
  SBombDoorRecord& door(int index) { return m_Doors[index]; }
  const SBombDoorRecord& getDoor(int index) const { return m_Doors[index]; }
  int getOpenWatchIndex() const { return m_iOpenWatchIndex; }
  int getCloseWatchIndex() const { return m_iCloseWatchIndex; }
  float getWatchedPosition() const { return m_fWatchedPosition; }
  bool isOpening() const { return m_bOpening; }
  bool isClosing() const { return m_bClosing; }
  bool isClosedEvent() const { return m_bClosedEvent; }
  void clearClosedEvent() { m_bClosedEvent = false; }
  void setChanged() { m_bChanged = true; }
  bool isChanged() const { return m_bChanged; }

private:
  bool stepOpening(int index, SBombDoorRecord& door, double dt);
  bool stepClosing(int index, SBombDoorRecord& door, double dt);

  SBombDoorRecord m_Doors[MAX_DOORS];
  int m_iCount = 0;
  int m_iOpenWatchIndex = 0;
  int m_iCloseWatchIndex = 0;
  float m_fWatchedPosition = 0.0f;
  bool m_bClosing = false;
  bool m_bOpening = false;
  bool m_bClosedEvent = false;
  bool m_bChanged = false;
};
} // namespace SimulationSystem
