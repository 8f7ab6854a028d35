#pragma once
// The process-wide library of collision templates (one per object file path, as spelled) and
// of the live objects made from them.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Collision
{
class CAnimatedObject;
class CAnimatedObjectTemplate;
class CConvex;
class IOutliner;

class CAnimationLibrary
{
public:
  static CAnimationLibrary& instance();

  // prototype makes the nodes of a template built now; a template in the library is reused
  // whatever prototype later callers pass, and keeps its outliner unless that one was forgotten.
  // An object file that cannot be read or holds no usable part gives null, logged once: the path
  // is remembered as failed until clear().
  CAnimatedObject* createAnimatedObject(IOutliner* outliner, const std::string& path, const CConvex& prototype);
  CAnimatedObjectTemplate* getTemplate(IOutliner* outliner, const std::string& path, const CConvex& prototype);
  // The outliner is going: its templates fall back to the empty outliner until a caller with an
  // outliner of its own asks for them (templates outlive the world that first built them).
  void forgetOutliner(IOutliner* outliner);
  // false, deleting nothing, when the object is not in the library. Found by its address, so a
  // release costs the same however many objects live.
  bool releaseObject(CAnimatedObject* object);
  // Live objects first: they refer to their templates.
  void clear();

  int getTemplateCount() const;
  int getObjectCount() const;

private:
  CAnimationLibrary();
  ~CAnimationLibrary();
  CAnimatedObjectTemplate* findOrBuild(IOutliner* outliner, const std::string& path, const CConvex& prototype);

  std::map<std::string, std::unique_ptr<CAnimatedObjectTemplate>> m_Templates;
  std::set<std::string> m_Failed;
  std::unordered_map<const CAnimatedObject*, std::unique_ptr<CAnimatedObject>> m_Objects;
  mutable std::mutex m_Lock;
};
} // namespace Collision
