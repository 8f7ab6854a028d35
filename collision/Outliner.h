#pragma once
// Receiver of shape outlines: bodies draw their shapes into it while outlining is enabled.

namespace Collision
{
class IOutliner
{
public:
  virtual ~IOutliner() = default;
  virtual bool isOutlineEnabled() const = 0;
  // Three doubles: the point the outlines are drawn around.
  virtual const double* getOutlineSink() const = 0;
};
} // namespace Collision
