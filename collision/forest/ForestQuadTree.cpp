/*
 * Files trees by position into a quadtree held in one flat list, finds the leaves under a
 * rectangle, and works out a tree's strength and its bend matrix. The build appends a node only
 * after its children, so the root is the last element and the query starts there. Nodes refer to
 * trees and children by index, so a reordered tree array needs a rebuild.
 */
#include "collision/forest/ForestBody.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
struct SSquare
{
  float m_fX0, m_fZ0, m_fX1, m_fZ1;
};

// The index of the node made for the square, or −1 when no tree lies in it.
int buildNode(const SForestTree* trees, int count, const SSquare& square, CForestQuadTree& nodes)
{
  SForestQuadNode node;
  node.m_fMinX = square.m_fX0;
  node.m_fMinZ = square.m_fZ0;
  node.m_fMaxX = square.m_fX1;
  node.m_fMaxZ = square.m_fZ1;
  int found = 0;
  for (int i = 0; i < count && found < SForestQuadNode::MAX_LEAF; ++i)
  {
    const float x = float(trees[i].m_iX) / 32.0f, z = float(trees[i].m_iZ) / 32.0f;
    // Edges are half-open, so a tree on a shared border lands in one quadrant only: 64 / 32 = 2.0
    // goes to the square 2 to 4, not 0 to 2.
    if (x >= square.m_fX0 && x < square.m_fX1 && z >= square.m_fZ0 && z < square.m_fZ1)
      node.m_Trees[found++] = std::int16_t(i);
  }
  if (found == 0)
    return -1;
  // Five trees at one quantised position cannot be told apart by splitting further.
  if (found < SForestQuadNode::MAX_LEAF || square.m_fX1 - square.m_fX0 <= FOREST_MIN_SQUARE)
  {
    node.m_LeafCount = std::uint8_t(found);
    nodes.push_back(node);
    return nodes.size() - 1;
  }
  const float mx = (square.m_fX0 + square.m_fX1) * 0.5f, mz = (square.m_fZ0 + square.m_fZ1) * 0.5f;
  const SSquare quadrants[4] = {{square.m_fX0, square.m_fZ0, mx, mz},
                                {square.m_fX0, mz, mx, square.m_fZ1},
                                {mx, mz, square.m_fX1, square.m_fZ1},
                                {mx, square.m_fZ0, square.m_fX1, mz}};
  for (const SSquare& quadrant : quadrants)
    if (const int child = buildNode(trees, count, quadrant, nodes); child >= 0)
      node.m_Children[node.m_ChildCount++] = std::int16_t(child);
  nodes.push_back(node);
  return nodes.size() - 1;
}
} // namespace

void buildForestQuadTree(const SForestTree* trees, int count, float size, CForestQuadTree& nodes)
{
  nodes.clear();
  buildNode(trees, count, SSquare{0.0f, 0.0f, size, size}, nodes);
}

void queryForestQuadTree(const CForestQuadTree& nodes, float minX, float minZ, float maxX, float maxZ,
                         CForestLeafList& leaves)
{
  if (nodes.empty())
    return;
  int pending[64];
  int top = 0;
  pending[top++] = nodes.size() - 1;
  while (top > 0)
  {
    const SForestQuadNode& node = nodes[pending[--top]];
    // The overlap test is strict: a node that only touches the rectangle along an edge is skipped
    // with its whole subtree.
    if (std::max(node.m_fMinX, minX) >= std::min(node.m_fMaxX, maxX) ||
        std::max(node.m_fMinZ, minZ) >= std::min(node.m_fMaxZ, maxZ))
      continue;
    if (node.m_LeafCount)
    {
      leaves.push_back(std::int16_t(&node - &nodes[0]));
      continue;
    }
    // Children in their order: pushed last first.
    for (int c = node.m_ChildCount - 1; c >= 0 && top < 64; --c)
      pending[top++] = node.m_Children[c];
  }
}

float forestTreeStrength(std::int16_t height, std::int16_t crown)
{
  const float h = float(height) / 32.0f, w = float(crown) / 32.0f;
  if (h <= 0.0f)
    return 0.0f;
  // Height 480 and crown 384 give h = 15 and w = 12, both factors 0.6, s = 0.36 and a strength
  // near 0.13; a height up to 12 or a crown up to half the height gives 0.
  const float s = std::clamp((h - 12.0f) * 0.2f, 0.0f, 1.0f) * std::clamp(2.0f * w / h - 1.0f, 0.0f, 1.0f);
  const float clamped = std::clamp(s, 0.0f, 1.0f);
  return clamped * clamped;
}

Math::Matrix<3, float> forestBendMatrix(float direction, float tilt)
{
  Math::Matrix<3, float> bend = Math::Matrix<3, float>::identity();
  if (direction == 0.0f && tilt == 0.0f)
    return bend;
  const float c = std::cos(-direction), s = std::sin(-direction);
  const float cp = std::cos(tilt), sp = std::sin(tilt);
  const Math::Matrix<3, float> ry{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
  const Math::Matrix<3, float> rz{{{cp, -sp, 0}, {sp, cp, 0}, {0, 0, 1}}};
  // Turning back by the transpose leaves a pure lean: row 1 is (cos direction × sin tilt, cos
  // tilt, sin direction × sin tilt), which stepTree reads as the up axis.
  return Math::multiply(Math::multiply(ry, rz), Math::transpose(ry));
}
} // namespace SimulationSystem
