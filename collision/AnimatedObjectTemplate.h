#pragma once
// The parsed, shared hierarchy of one collision object file, with its animations.
#include "base/QuickVectorMap.h"
#include "collision/Animation.h"
#include "interfaces/common/CfgReader.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Collision
{
class CConvex;
class IOutliner;

class CAnimatedObjectTemplate
{
public:
  // outliner null: the empty outliner. prototype makes the nodes (its class is theirs).
  CAnimatedObjectTemplate(IOutliner* outliner, const CConvex& prototype, const std::string& path);
  ~CAnimatedObjectTemplate();
  CAnimatedObjectTemplate(const CAnimatedObjectTemplate&) = delete;
  CAnimatedObjectTemplate& operator=(const CAnimatedObjectTemplate&) = delete;

  // Whether the object file was read.
  bool isLoaded() const { return m_bLoaded; }
  const CConvex* findNode(const std::string& name) const;
  // Never null: the default animation for keys without a keyframes line.
  const CAnimation* getAnimation(std::uint32_t key);

  const std::vector<CConvex*>& getNodes() const { return m_Nodes; }
  const std::vector<CConvex*>& getRoots() const { return m_Roots; }
  int getEmptyNodeCount() const { return int(m_EmptyNodes.size()); }
  // Marker nodes without vertices, in file order, each in its own frame.
  const std::vector<CConvex*>& getEmptyNodes() const { return m_EmptyNodes; }
  const std::string& getFileName() const { return m_sFileName; }
  IOutliner* getOutliner() const { return m_pOutliner.load(std::memory_order_acquire); }
  // Templates outlive worlds: a world that goes hands its templates to the empty outliner, and the
  // next world that asks for one takes it over.
  void setOutliner(IOutliner* outliner);
  bool hasEmptyOutliner() const;
  const CAnimation& getDefaultAnimation() const { return m_DefaultAnimation; }
  float getRadius() const { return m_fRadius; }

  // The companion path: everything from the last "." replaced by ".txt".
  static std::string companionPath(const std::string& path);
  // Low 32 bits of the FNV-1a key of a corrected animation name.
  static std::uint32_t animationKey(const std::string& name);

private:
  // One line naming the file and its first fault; a shape with no usable part is not loaded.
  void checkShape();
  void buildNodes(const CFGREADER& reader, const CConvex& prototype);
  void readKeyframeNames();

  std::vector<CConvex*> m_Nodes;
  std::vector<CConvex*> m_EmptyNodes;
  std::vector<CConvex*> m_Roots;
  std::unordered_map<std::uint64_t, std::vector<CConvex*>> m_ByName;
  std::string m_sFileName;
  // The first fault met while reading the nodes, with the node's name; empty when none.
  std::string m_sFault;
  bool m_bSoundVertices = true;
  std::atomic<IOutliner*> m_pOutliner;
  CAnimation m_DefaultAnimation;
  float m_fRadius = 0.0f;
  bool m_bLoaded = false;
  CQuickVectorMap<std::uint32_t, CAnimation*, 3, 16, nullptr> m_AnimationCache;
  // Bodies sharing the template may select animations on different workers.
  std::mutex m_AnimationLock;
  std::map<std::uint32_t, std::string> m_KeyframeFiles;
  CFGHandle m_Companion;
};
} // namespace Collision
