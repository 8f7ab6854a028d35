#pragma once
// What a camera model's view calculation reads: the world matrices of objects by id and a
// millisecond clock. The camera system hands each frame's calculation a snapshot of its world.
#include <cstdint>

namespace SimulationSystem
{
class ICameraWorld;

class ICameraSnapshot
{
public:
  // The object's 4 x 4 world matrix, row-major; null without that object.
  virtual const double* findNodeMatrix(std::int32_t objectId) const = 0;
  virtual std::uint32_t getMilliseconds() const = 0;

protected:
  ~ICameraSnapshot() = default;
};

// Answers from the world's bodies; the clock reads simulated time, so a recorded or stepped world
// sees the same times as a live one.
class CWorldCameraSnapshot final : public ICameraSnapshot
{
public:
  explicit CWorldCameraSnapshot(ICameraWorld* world) : m_pWorld(world) {}
  const double* findNodeMatrix(std::int32_t objectId) const override;
  std::uint32_t getMilliseconds() const override;

private:
  ICameraWorld* m_pWorld;
};
} // namespace SimulationSystem
