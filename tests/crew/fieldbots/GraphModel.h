#pragma once
// Collision descriptions of navigation graphs, written to a temporary folder: "!" point objects
// (name and position, an optional heading row) first, then box shapes.
#include "collision/AnimatedObjectTemplate.h"
#include "collision/AnimationLibrary.h"
#include "collision/Convex.h"
#include "tests/collision/Shapes.h"
#include "tests/interfaces/common/TempDir.h"

#include <string>
#include <vector>

namespace FieldBotTest
{
struct SPoint
{
  std::string m_sName;
  float m_X, m_Z;
  // The heading row "ax".
  float m_Ax = 1.0f, m_Az = 0.0f;
};

struct SBox
{
  std::string m_sName;
  float m_Low[3], m_High[3];
};

inline std::string modelText(const std::vector<SPoint>& points, const std::vector<SBox>& boxes)
{
  std::string text = "allobjects = " + std::to_string(points.size() + boxes.size()) + "\n";
  int index = 0;
  for (const SPoint& point : points)
    text += "[object " + std::to_string(index++) + "]\nname = \"" + point.m_sName + "\"\nax = " +
            std::to_string(point.m_Ax) + " 0 " + std::to_string(point.m_Az) + "\npivot = " +
            std::to_string(point.m_X) + " 0 " + std::to_string(point.m_Z) + "\n[end]\n";
  for (const SBox& box : boxes)
    text += "[object " + std::to_string(index++) + "]\nname = " + box.m_sName + "\n" +
            CollisionTest::boxLines(box.m_Low[0], box.m_Low[1], box.m_Low[2], box.m_High[0], box.m_High[1],
                                    box.m_High[2]) +
            "[end]\n";
  return text;
}

// A small shape far from the points, for descriptions that need one to load.
inline SBox farBox()
{
  return {"far_7", {900.0f, 0.0f, 900.0f}, {901.0f, 1.0f, 901.0f}};
}

inline Collision::CAnimatedObjectTemplate* loadModel(const CTempDir& dir, const std::string& name,
                                                     const std::vector<SPoint>& points,
                                                     const std::vector<SBox>& boxes)
{
  static const Collision::CBlockConvex prototype;
  const std::string path = dir.write(name, modelText(points, boxes));
  return Collision::CAnimationLibrary::instance().getTemplate(nullptr, path, prototype);
}
} // namespace FieldBotTest
