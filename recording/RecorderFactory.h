#pragma once
// Track file owners of the simulation: the world track (with its Tacview export) and the camera
// tracks. Until track recording lands they never open a file.

namespace SimulationSystem
{
class CSimulationThread;

class CRecorderFactory
{
public:
  explicit CRecorderFactory(CSimulationThread* world) : m_pWorld(world) {}
  virtual ~CRecorderFactory() = default;

  CRecorderFactory(const CRecorderFactory&) = delete;
  CRecorderFactory& operator=(const CRecorderFactory&) = delete;

  bool isOpen() const { return false; }
  bool isWriting() const { return false; }
  int getTick() const { return 0; }
  // Playback and recording steps of the world frame.
  bool isReading() const { return false; }
  int getTickCount() const { return 0; }
  // One tick; false when the track has no more.
  bool readTick() { return false; }
  // Back to the track's first tick.
  void rewind() {}
  void writeTick() {}
  // Bytes written so far.
  long long getFilePosition() const { return 0; }
  // Tells the recorders that an object left the world while a file is open.
  void onObjectRemoved(int gid) {}
  CSimulationThread* getWorld() const { return m_pWorld; }

private:
  CSimulationThread* m_pWorld;
};

class CRecorderFactorySim : public CRecorderFactory
{
public:
  using CRecorderFactory::CRecorderFactory;
};

class CRecorderFactorySimTac : public CRecorderFactorySim
{
public:
  using CRecorderFactorySim::CRecorderFactorySim;
};

class CRecorderFactoryCameras : public CRecorderFactory
{
public:
  using CRecorderFactory::CRecorderFactory;
};
} // namespace SimulationSystem
