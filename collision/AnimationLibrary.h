#pragma once
// Process-wide library of animated collision templates.
// Holds no templates yet: loading them comes with the collision shapes.

namespace Collision
{
class CAnimationLibrary
{
public:
  static CAnimationLibrary& instance()
  {
    static CAnimationLibrary s_Library;
    return s_Library;
  }

  // Deletes every template.
  void clear() { m_iTemplateCount = 0; }
  int getTemplateCount() const { return m_iTemplateCount; }

private:
  CAnimationLibrary() = default;

  int m_iTemplateCount = 0;
};
} // namespace Collision
