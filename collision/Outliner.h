#pragma once
// Receiver of debug outlines of collision shapes.

namespace MissionManagerSpace
{
class MissionManager;
} // namespace MissionManagerSpace

namespace Collision
{
class IOutliner
{
public:
  virtual ~IOutliner() = default;
  // colour: red, green, blue, alpha.
  virtual void drawLine(const double from[3], const double to[3], const float colour[4]) = 0;
  virtual bool isOutlineEnabled() const = 0;
  // Three doubles: the point the outlines are seen from.
  virtual const double* getViewPoint() const = 0;
};

// The world that landscape blocks and ground meshes stand on: the world's outliner also
// implements it, and shapes loaded with any other outliner are not put on the ground.
class ITerrainWorld
{
public:
  virtual ~ITerrainWorld() = default;
  // The loaded mission's library; null while no mission is loaded.
  virtual MissionManagerSpace::MissionManager* getMissionManager() const = 0;
};

// The outliner that draws nothing.
class CEmptyOutliner : public IOutliner
{
public:
  static CEmptyOutliner& instance();
  void drawLine(const double*, const double*, const float*) override {}
  bool isOutlineEnabled() const override { return false; }
  const double* getViewPoint() const override;
};
} // namespace Collision
