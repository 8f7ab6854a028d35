#pragma once
// Collision files of box parts and missions of blocks standing on the example's landscape, for
// the blocks array's tests and bench. Run in the data folder.
#include "tests/collision/Shapes.h"
#include "tests/mission/MissionWorld.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace BlocksTest
{
struct SBox
{
  std::string m_sName;
  double m_Low[3];
  double m_High[3];
};

// A collision file of boxes, one root part each.
inline std::string boxesFile(const std::vector<SBox>& boxes)
{
  std::ostringstream out;
  out << "allobjects = " << boxes.size() << "\n";
  for (std::size_t i = 0; i < boxes.size(); ++i)
  {
    const SBox& b = boxes[i];
    out << "[object " << i << "]\nname = " << b.m_sName << "\n"
        << CollisionTest::boxLines(float(b.m_Low[0]), float(b.m_Low[1]), float(b.m_Low[2]), float(b.m_High[0]),
                                   float(b.m_High[1]), float(b.m_High[2]));
    out << "[end]\n";
  }
  return out.str();
}

// count unit cubes spacing apart along x, named "~cube_<i>".
inline std::vector<SBox> cubeRow(int count, double spacing = 2.0)
{
  std::vector<SBox> boxes;
  for (int i = 0; i < count; ++i)
    boxes.push_back({"~cube_" + std::to_string(i), {i * spacing - 0.5, 0, -0.5}, {i * spacing + 0.5, 1, 0.5}});
  return boxes;
}

// A kind-1 block: mission object id, model index, place on the ground, part count.
struct SBlockLine
{
  int m_iId;
  int m_iModel;
  double m_dX;
  double m_dZ;
  int m_iParts;
  double m_dYaw = 0.0; // degrees
};

// The example's options and landscape with the given models (kind 1) and blocks; extra holds more
// lines of some blocks by id.
inline std::string blocksMission(const std::vector<std::string>& models, const std::vector<SBlockLine>& blocks,
                                 const std::map<int, std::string>& extra = {})
{
  std::ifstream example(COOP_MISSION);
  std::ostringstream out;
  for (std::string line; std::getline(example, line) && line.rfind("[Models]", 0) != 0;)
    out << line << "\n";
  out << "[Models]\n";
  for (std::size_t i = 0; i < models.size(); ++i)
    out << "  Model = " << i << " \"" << models[i] << "\" 1\n";
  out << "[end]\n";
  for (const SBlockLine& b : blocks)
    out << "[Object " << b.m_iId << "]\n  Kind = 1\n  Name = \"Block " << b.m_iId << "\"\n  Position = " << b.m_dX
        << " 20 " << b.m_dZ << "\n  Orientation = 0 " << b.m_dYaw << " 0\n  Parts = " << b.m_iParts
        << "\n  Resource = " << b.m_iModel
        << (extra.count(b.m_iId) ? "\n  " + extra.at(b.m_iId) : std::string()) << "\n[end]\n";
  return out.str();
}
} // namespace BlocksTest
