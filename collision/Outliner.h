#pragma once
// Receiver of debug outlines of collision shapes.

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

// Ground heights for the placement of block and ground-mesh roots. The world's outliner also
// answers them; shapes loaded with any other outliner are not put on the ground.
class IGroundQuery
{
public:
  virtual ~IGroundQuery() = default;
  // Ground height at (x, z); normal (three floats, unit) is filled when given.
  virtual double getGroundHeight(double x, double z, float* normal, int flags) const = 0;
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
