#pragma once
// A sparse directed graph of indexed nodes and edges, each owned by pointer and stored at its
// index, with one adjacency list per node of the edges that leave it. Nodes and edges join only
// at the end of their vectors (or replace an entry already there), so indices stay dense.
#include <cstdint>
#include <vector>

namespace common
{
template <class T>
class CGraphNode
{
public:
  explicit CGraphNode(std::int32_t index = -1) : m_iIndex(index) {}
  virtual ~CGraphNode() = default;
  std::int32_t getIndex() const { return m_iIndex; }
  void setIndex(std::int32_t index) { m_iIndex = index; }

protected:
  // -1 marks an absent node.
  std::int32_t m_iIndex;
};

template <class T>
struct CGraphEdge
{
  std::int32_t m_iFrom = -1;
  std::int32_t m_iTo = -1;
  std::int32_t m_iIndex = -1;
  T m_Cost = T(0);
};

template <class Node, class Edge>
class CPathGraph
{
public:
  using CEdgeList = std::vector<Edge*>;

  CPathGraph() = default;
  CPathGraph(const CPathGraph&) = delete;
  CPathGraph& operator=(const CPathGraph&) = delete;
  // The containers only: clear() deletes what they hold.
  virtual ~CPathGraph() = default;

  virtual void clear()
  {
    m_iNextNode = m_iNextEdge = 0;
    for (Edge* edge : m_Edges)
      delete edge;
    for (Node* node : m_Nodes)
      delete node;
    m_Nodes.clear();
    m_Edges.clear();
    m_Lists.clear();
  }
  virtual void removeEdges()
  {
    for (Edge* edge : m_Edges)
      delete edge;
    forgetEdges();
  }
  virtual void reset()
  {
    m_iNextNode = m_iNextEdge = 0;
    m_Nodes.clear();
    m_Edges.clear();
    m_Lists.clear();
  }
  virtual void forgetEdges()
  {
    for (CEdgeList& list : m_Lists)
      list.clear();
    m_Edges.clear();
  }
  virtual Node* getNode(std::int32_t index) const { return m_Nodes[std::size_t(index)]; }
  virtual Edge* getEdge(std::int32_t index) const { return m_Edges[std::size_t(index)]; }
  virtual Edge* findEdge(std::int32_t from, std::int32_t to) const
  {
    for (Edge* edge : m_Lists[std::size_t(from)])
      if (edge->m_iTo == to)
        return edge;
    return nullptr;
  }
  virtual const CEdgeList& getEdgeList(std::int32_t index) const { return m_Lists[std::size_t(index)]; }
  virtual std::int32_t getNextNodeIndex() const { return m_iNextNode; }
  virtual std::int32_t getNextEdgeIndex() const { return m_iNextEdge; }
  // Stores the node at its index: over an entry already there, or appended when the index is the
  // next one (which it then returns); any other index adds nothing.
  virtual std::int32_t addNode(Node* node)
  {
    const std::int32_t index = node->getIndex();
    if (index >= 0 && index < std::int32_t(m_Nodes.size()))
    {
      m_Nodes[std::size_t(index)] = node;
      return m_iNextNode;
    }
    if (index != m_iNextNode)
      return m_iNextNode;
    m_Nodes.push_back(node);
    m_Lists.emplace_back();
    return m_iNextNode++;
  }
  // Nothing when an end is absent or the index is neither taken nor the next one.
  virtual void addEdge(Edge* edge)
  {
    if (!isNodePresent(edge->m_iFrom) || !isNodePresent(edge->m_iTo))
      return;
    const std::int32_t index = edge->m_iIndex;
    if (index >= 0 && index < std::int32_t(m_Edges.size()))
      m_Edges[std::size_t(index)] = edge;
    else if (index == m_iNextEdge)
    {
      m_Edges.push_back(edge);
      ++m_iNextEdge;
    }
    else
      return;
    m_Lists[std::size_t(edge->m_iFrom)].push_back(edge);
  }
  virtual bool isEmpty() const { return m_Nodes.empty(); }
  virtual bool isNodePresent(std::int32_t index) const
  {
    return index >= 0 && index < std::int32_t(m_Nodes.size()) && m_Nodes[std::size_t(index)] &&
           m_Nodes[std::size_t(index)]->getIndex() != -1;
  }
  virtual bool isEdgePresent(std::int32_t index) const
  {
    return index >= 0 && index < std::int32_t(m_Edges.size()) && m_Edges[std::size_t(index)] &&
           m_Edges[std::size_t(index)]->m_iIndex != -1;
  }
  virtual bool isLinked(std::int32_t from, std::int32_t to) const
  {
    return isNodePresent(from) && isNodePresent(to) && findEdge(from, to);
  }
  virtual bool isUnlinked(std::int32_t from, std::int32_t to) const { return !isLinked(from, to); }
  virtual std::int32_t getNodeCount() const { return std::int32_t(m_Nodes.size()); }
  virtual std::int32_t getEdgeCount() const { return std::int32_t(m_Edges.size()); }
  virtual std::int32_t getEdgeListSize(std::int32_t index) const
  {
    return std::int32_t(m_Lists[std::size_t(index)].size());
  }
  virtual void reserve(std::int32_t nodes, std::int32_t edges)
  {
    m_Nodes.reserve(std::size_t(nodes));
    m_Lists.reserve(std::size_t(nodes));
    m_Edges.reserve(std::size_t(edges));
  }
  virtual std::int32_t getReverseEdgeIndex(std::int32_t index) const
  {
    const Edge* edge = getEdge(index);
    const Edge* back = findEdge(edge->m_iTo, edge->m_iFrom);
    return back ? back->m_iIndex : -1;
  }

protected:
  std::vector<Node*> m_Nodes;
  std::vector<Edge*> m_Edges;
  std::vector<CEdgeList> m_Lists;
  std::int32_t m_iNextNode = 0;
  std::int32_t m_iNextEdge = 0;
};
} // namespace common
