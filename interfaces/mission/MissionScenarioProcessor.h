#pragma once
// The mission scenario processor ("MSP"): runs the mission's script nodes. Each step it takes the
// world's messages (mission begin, server input, an entity's events), activates the nodes they
// lead to, advances the timers, and leaves its own messages to the world in a buffer.
// Runs on the simulation thread only.
#include "interfaces/mission/MissionMessages.h"

#include <array>
#include <deque>
#include <map>
#include <set>
#include <vector>

namespace MissionManagerSpace
{
class Mission;
class MCUObject;

// Gives the world object id that a mission object created, or -1.
class IGlobalIDResolver
{
public:
  virtual int resolveGlobalId(int missionObjectId) = 0;

protected:
  ~IGlobalIDResolver() = default;
};

class MissionScenarioProcessor
{
public:
  // Activations one step may run; a chain of nodes that activate each other at once stops there.
  static constexpr int MAX_ACTIVATIONS = 100000;

  explicit MissionScenarioProcessor(Mission& mission) : m_Mission(mission) {}

  void setIdResolver(IGlobalIDResolver* resolver) { m_pResolver = resolver; }
  // Starts from the file's state: enabled flags, no timers running, counters at 0, no swaps.
  void startProcess();
  void stopProcess();
  bool isRunning() const { return m_bRunning; }

  // One step of dt seconds with the world's messages; fills the message buffer anew.
  void update(float dt, const SWorldMessage* messages, int count);
  const std::vector<SWorldMessage>& getMessageBuffer() const { return m_Out; }

  void setTRPosition(int entityId, const double position[3]);
  void setCurrentDateTime(int year, int month, int day, int hour, int minute, int second);
  const std::array<int, 6>& getCurrentDateTime() const { return m_DateTime; }
  // Later messages for a go to b and those for b go to a.
  void swapIds(int a, int b, int flags);
  // Later messages for the entity are dropped.
  void destroyID(int entityId, bool flags);
  // Land commands given so far whose airfield is the entity or lies within radius of it.
  int getCMDLandIds(int entityId, float radius, int* out, int capacity) const;
  // The entities a command node acts on.
  int getObjectsByTargetId(int commandId, int* out, int capacity) const;

private:
  void dispatch(const SWorldMessage& message);
  void activate(int nodeId);
  void run(MCUObject& node);
  void fireTargets(const MCUObject& node);
  void runQueue();
  void advanceTimers();
  // Posts one message per object of the node, addressed through swaps; destroyed ones are skipped.
  void postToObjects(const MCUObject& node, SWorldMessage message);
  SWorldMessage message(int entityId, int id) const;
  int resolve(int entityId) const;
  bool position(int entityId, double out[3]) const;

  Mission& m_Mission;
  IGlobalIDResolver* m_pResolver = nullptr;
  bool m_bRunning = false;
  float m_fStep = 0.02f;
  std::vector<SWorldMessage> m_Out;
  std::deque<int> m_Queue;
  int m_iActivations = 0;
  // Timer id → steps left.
  std::map<int, long long> m_Timers;
  std::map<int, int> m_Counters;
  std::map<int, int> m_Redirect;
  std::set<int> m_Destroyed;
  std::set<int> m_Lands;
  std::map<int, std::array<double, 3>> m_Positions;
  std::array<int, 6> m_DateTime{};
};
} // namespace MissionManagerSpace
