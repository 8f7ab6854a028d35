/*
 * Turns a collision object file into a forest of convex nodes and hands out the animations that go
 * with it. The constructor does the loading in a fixed order: default animation, nodes and their
 * links, a check that may refuse the object, then the names of keyframe files from the companion
 * text file. Keyframe files themselves are read only when getAnimation() first asks for them, and
 * are cached under a lock. The template owns its nodes and cached animations; the root list and
 * the name table only point at the same nodes.
 */
#include "collision/AnimatedObjectTemplate.h"

#include "collision/Convex.h"
#include "collision/NameKey.h"
#include "collision/Outliner.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/TextHelpers.h"
#include "interfaces/core/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Collision
{
namespace
{
const char* const PLACE = "Collision::CAnimatedObjectTemplate";

bool isBlockNamed(const CFGREADER* block, const char* kind)
{
  return block && strcasecmp(block->GetName(), kind) == 0;
}

// Coordinates past this are no model's but a broken file's, and would swamp every sum in float.
constexpr float MAX_COORDINATE = 1e6f;

// Faces naming a vertex the node has not read yet collapse onto other vertices; vertices that are
// no numbers, or huge ones, make every query on the node meaningless.
std::string indexFault(const CFGREADER& block)
{
  static const SCFGList s_Keys("vertex:4;face:4");
  int vertices = 0;
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    // Id 0 is a vertex line and the other known id a face line; short lines and indices out of
    // range are passed over.
    const int id = block.GetVarID(i, s_Keys);
    const CFGVARIABLE* line = block.GetVar(i);
    if (id < 0 || line->valueCount() < 4)
      continue;
    const int index = line->getInt(0);
    if (index < 0 || index > CConvex::MAX_INDEX)
      continue;
    if (id == 0)
    {
      vertices = std::max(vertices, index + 1);
      continue;
    }
    for (int k = 1; k <= 3; ++k)
      if (line->getInt(k) < 0 || line->getInt(k) >= vertices)
        return "face " + std::to_string(index) + " names vertex " + std::to_string(line->getInt(k)) +
               ", not among the " + std::to_string(vertices) + " read before it";
  }
  return {};
}

std::string vertexFault(const CConvex& node)
{
  const auto& vertices = node.getVertices();
  for (std::size_t i = 0; i < vertices.size(); ++i)
    for (int k = 0; k < 3; ++k)
      if (!(std::fabs(vertices[i][k]) <= MAX_COORDINATE))
        return "vertex " + std::to_string(i) + " is not a number within 1e6";
  return {};
}

bool hasArea(const CConvex& node)
{
  const auto& faces = node.getFaces();
  return std::any_of(faces.begin(), faces.end(), [](const SConvexFace& f) { return f.m_fArea > 0.0f; });
}

// Parent of each slot as the links were accepted; −1 for none.
bool isAncestor(const std::vector<int>& parents, int candidate, int node)
{
  // Starts at the node itself and climbs to its root; it ends because links that would close a
  // cycle are never entered in parents.
  for (int at = node; at >= 0; at = parents[std::size_t(at)])
    if (at == candidate)
      return true;
  return false;
}
} // namespace

std::string CAnimatedObjectTemplate::companionPath(const std::string& path)
{
  std::size_t slash = path.find_last_of("/\\");
  std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "a.b/model" becomes "a.b/model.txt", while
  // "a/model.x" becomes "a/model.txt".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path + ".txt";
  return path.substr(0, dot) + ".txt";
}

std::uint32_t CAnimatedObjectTemplate::animationKey(const std::string& name)
{
  // readKeyframeNames() files its entries under this key, so getAnimation() finds a file only by a
  // key made the same way.
  return std::uint32_t(nameKey(correctFileName(name)));
}

CAnimatedObjectTemplate::CAnimatedObjectTemplate(IOutliner* outliner, const CConvex& prototype,
                                                 const std::string& path)
  : m_sFileName(path)
  , m_pOutliner(outliner ? outliner : &CEmptyOutliner::instance())
{
  CFGHandle reader = CCFGPool::inst()->getConfig(path);
  m_Companion = CCFGPool::inst()->getConfig(companionPath(path));
  if (!reader || !reader->IsLoaded())
  {
    CGlobalError::ms_pErr->message(PLACE, "Collision object file not found: %s", path.c_str());
    return;
  }
  // Provisional: checkShape() takes it back if the object has no usable part.
  m_bLoaded = true;
  // Must come before buildNodes(), which binds this animation to the nodes.
  m_DefaultAnimation.load(*reader, m_Companion.get());
  buildNodes(*reader, prototype);
  checkShape();
  readKeyframeNames();
}

void CAnimatedObjectTemplate::checkShape()
{
  auto any = [](const std::vector<CConvex*>& nodes, bool (*test)(const CConvex&)) {
    return std::any_of(nodes.begin(), nodes.end(), [test](const CConvex* n) { return test(*n); });
  };
  auto faces = [](const CConvex& n) { return n.hasFaces(); };
  // A vertex that is no number spoils the whole object; a stray index only its face.
  const bool usable = m_bSoundVertices && any(m_Nodes, hasArea);
  // A usable object can still carry a fault, such as one stray face index; it is reported below
  // but stays loaded.
  if (usable && m_sFault.empty())
    return;
  std::string what = m_sFault;
  if (what.empty() && m_Nodes.empty() && m_EmptyNodes.empty())
    what = "no objects";
  else if (what.empty())
    what = any(m_Nodes, faces) || any(m_EmptyNodes, faces) ? "only faces without area" : "no faces";
  // A body without a usable part would silently have no collision at all.
  if (!usable)
  {
    what += m_bSoundVertices ? "; no usable part, refused" : "; refused";
    m_bLoaded = false;
  }
  CGlobalError::ms_pErr->message(PLACE, "Broken collision object file %s: %s", m_sFileName.c_str(), what.c_str());
}

void CAnimatedObjectTemplate::setOutliner(IOutliner* outliner)
{
  // Release order lets a thread that loads the pointer with acquire also see the outliner's
  // contents. The previous outliner is not deleted.
  m_pOutliner.store(outliner ? outliner : &CEmptyOutliner::instance(), std::memory_order_release);
}

bool CAnimatedObjectTemplate::hasEmptyOutliner() const
{
  return getOutliner() == &CEmptyOutliner::instance();
}

CAnimatedObjectTemplate::~CAnimatedObjectTemplate()
{
  for (CConvex* node : m_Nodes)
    delete node;
  for (CConvex* node : m_EmptyNodes)
    delete node;
  // The default animation is a member and never enters the cache, so it is not deleted here.
  for (int i = m_AnimationCache.size() - 1; i >= 0; --i)
    delete m_AnimationCache.valueAt(i);
}

void CAnimatedObjectTemplate::buildNodes(const CFGREADER& reader, const CConvex& prototype)
{
  // The count is cut to 16 bits signed and negatives become 0: 40000 turns into -25536 and so
  // gives no objects.
  int count = std::max(0, int(std::int16_t(reader.GetVarInt("allobjects", 0))));
  std::vector<CConvex*> slots(std::size_t(count), nullptr);
  std::vector<std::vector<int>> children{std::size_t(count)};
  std::vector<std::vector<int>> requested{std::size_t(count)};
  for (int b = 0; b < reader.GetAllBlocks(); ++b)
  {
    const CFGREADER* block = reader.GetBlock(b);
    if (!isBlockNamed(block, "object"))
      continue;
    int index = std::atoi(block->GetParam());
    // The first block with a given index wins; later duplicates and indices outside the count are
    // skipped.
    if (index < 0 || index >= count || slots[std::size_t(index)])
      continue;
    slots[std::size_t(index)] = prototype.create(this, block);
    if (m_sFault.empty())
    {
      const std::string vertices = vertexFault(*slots[std::size_t(index)]);
      m_bSoundVertices = vertices.empty();
      const std::string fault = vertices.empty() ? indexFault(*block) : vertices;
      if (!fault.empty())
        m_sFault = "object \"" + slots[std::size_t(index)]->getName() + "\": " + fault;
    }
    // Children are only noted here, since a child's block may come later in the file.
    for (int n = 1; const CFGVARIABLE* line = block->GetVarN("childid", n); ++n)
    {
      int child = line->getInt();
      if (line->valueCount() > 0 && child >= 0 && child < count)
        requested[std::size_t(index)].push_back(child);
    }
  }

  // Links to undefined objects, self-links, second parents and cycles would make baking and
  // updates run twice or without end: they are dropped.
  std::vector<int> parents(std::size_t(count), -1);
  for (int node = 0; node < count; ++node)
    for (int child : requested[std::size_t(node)])
    {
      // The tests run in this order so that isAncestor() sees only existing, parentless children.
      // If 0 lists 1 and 1 lists 0, the first link is accepted; for the second, climbing from 1
      // reaches 0, so it is dropped as a cycle. A child listed twice fails as a second parent.
      const char* fault = nullptr;
      if (!slots[std::size_t(child)])
        fault = "names no object";
      else if (child == node)
        fault = "names the object itself";
      else if (parents[std::size_t(child)] >= 0)
        fault = "gives a second parent";
      else if (isAncestor(parents, child, node))
        fault = "closes a cycle";
      if (fault)
      {
        CGlobalError::ms_pErr->message(PLACE, "%s: childid %d of object %d %s, link dropped", m_sFileName.c_str(),
                                       child, node, fault);
        continue;
      }
      parents[std::size_t(child)] = node;
      children[std::size_t(node)].push_back(child);
    }

  for (int i = 0; i < int(slots.size());)
  {
    if (!slots[std::size_t(i)] || slots[std::size_t(i)]->hasVertices())
    {
      ++i;
      continue;
    }
    // Nodes without vertices leave the forest but are kept for ownership. Later slots move down
    // one, so i stays put and larger child indices drop by one: with slot 1 empty, a list {1, 2}
    // becomes {1}, meaning the old 2. The removed node's own child list goes too, so its children
    // become roots.
    m_EmptyNodes.push_back(slots[std::size_t(i)]);
    slots.erase(slots.begin() + i);
    children.erase(children.begin() + i);
    for (auto& list : children)
    {
      std::erase(list, i);
      for (int& entry : list)
        if (entry > i)
          --entry;
    }
  }

  // Links are made only now, when the indices no longer shift.
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i])
      for (int child : children[i])
        slots[i]->addChild(slots[std::size_t(child)]);

  for (CConvex* node : slots)
    if (node)
      m_Nodes.push_back(node);
  for (CConvex* node : m_Nodes)
  {
    if (!node->getParent())
      m_Roots.push_back(node);
    // Radius about the object's origin that encloses each node's sphere: a centre 3 away with
    // radius 2 needs 5.
    if (node->hasVertices())
      m_fRadius = std::max(m_fRadius, Math::vectorLength3f(node->getCentre()) + node->getRadius());
  }

  const Math::Matrix4f identity = Math::Matrix4f::identity();
  for (CConvex* root : m_Roots)
    root->bakeFrame(identity);
  // Empty nodes hang under no root, so each is baked on its own.
  for (CConvex* node : m_EmptyNodes)
    node->bakeFrame(identity);
  m_DefaultAnimation.bindNodes(*this);

  for (std::size_t i = 0; i < m_Nodes.size(); ++i)
  {
    CConvex* node = m_Nodes[i];
    // The index is the position in m_Nodes; CAnimatedObject uses it to pick the matching instance.
    node->setIndex(int(i));
    auto& bucket = m_ByName[node->getNameKey()];
    // Different names may share a key and so a bucket; of nodes with the same name only the first
    // can be found.
    if (std::none_of(bucket.begin(), bucket.end(), [node](CConvex* n) { return n->getName() == node->getName(); }))
      bucket.push_back(node);
  }
}

void CAnimatedObjectTemplate::readKeyframeNames()
{
  const CFGREADER* companion = m_Companion.get();
  if (!companion)
    return;
  auto readLines = [this](const CFGREADER& scope) {
    // Value 0 is the animation name and value 1 its file; lines without a file are ignored. A
    // later line with the same key replaces the earlier, so group entries override those outside
    // groups.
    for (int n = 1; const CFGVARIABLE* line = scope.GetVarN("keyframes", n); ++n)
      if (line->valueCount() >= 2 && *line->text(1))
        m_KeyframeFiles[animationKey(line->text(0))] = correctFileName(line->text(1));
  };
  readLines(*companion);
  for (int n = 1; const CFGREADER* group = companion->GetBlock("kfgroup", n); ++n)
    readLines(*group);
}

const CConvex* CAnimatedObjectTemplate::findNode(const std::string& name) const
{
  auto bucket = m_ByName.find(nameKey(name));
  if (bucket == m_ByName.end())
    return nullptr;
  // Keys can collide, so the full name decides.
  for (const CConvex* node : bucket->second)
    if (node->getName() == name)
      return node;
  return nullptr;
}

const CAnimation* CAnimatedObjectTemplate::getAnimation(std::uint32_t key)
{
  // Held through loading, so two threads asking for the same key cannot load it twice or change
  // the cache together.
  std::lock_guard lock(m_AnimationLock);
  int cached = m_AnimationCache.find(key);
  if (cached >= 0)
    return m_AnimationCache.valueAt(cached);
  auto file = m_KeyframeFiles.find(key);
  // A key without a file gets the default animation and is not cached.
  if (file == m_KeyframeFiles.end())
    return &m_DefaultAnimation;
  CFGHandle reader = CCFGPool::inst()->getConfig(file->second);
  // A missing file is reported, but an animation is still created and cached, so the message comes
  // once per key.
  if (!reader->IsLoaded())
    CGlobalError::ms_pErr->message(PLACE, "%s: keyframe file not found: %s", m_sFileName.c_str(),
                                   file->second.c_str());
  auto* animation = new CAnimation;
  animation->load(*reader, m_Companion.get());
  animation->bindNodes(*this);
  m_AnimationCache.insert(key, animation);
  return animation;
}
} // namespace Collision
