/*
 * Hands out one shared template per path and owns the live objects made from it. The public calls
 * on the library take m_Lock and work on the same containers; findOrBuild tries the built
 * templates, then the failed paths, and only then reads the file. Objects are made on a pointer to
 * their template, so templates must outlast them.
 */
#include "collision/AnimationLibrary.h"

#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"

#include <algorithm>

namespace Collision
{
CAnimationLibrary::CAnimationLibrary() = default;
CAnimationLibrary::~CAnimationLibrary() = default;

CAnimationLibrary& CAnimationLibrary::instance()
{
  // Never destroyed: bodies may release their objects during static destruction.
  static CAnimationLibrary* s_Library = new CAnimationLibrary;
  return *s_Library;
}

// The caller must hold m_Lock, which one thread cannot take twice. Building under it makes other
// threads wait, so a path is not built twice at once.
CAnimatedObjectTemplate* CAnimationLibrary::findOrBuild(IOutliner* outliner, const std::string& path,
                                                        const CConvex& prototype)
{
  auto found = m_Templates.find(path);
  if (found != m_Templates.end())
  {
    if (outliner && found->second->hasEmptyOutliner())
      found->second->setOutliner(outliner);
    return found->second.get();
  }
  // Ground meshes and blocks ask for their model at every gathering: a bad file is read and
  // logged once.
  if (m_Failed.count(path))
    return nullptr;
  auto built = std::make_unique<CAnimatedObjectTemplate>(outliner, prototype, path);
  if (!built->isLoaded())
  {
    m_Failed.insert(path);
    return nullptr;
  }
  return m_Templates.emplace(path, std::move(built)).first->second.get();
}

CAnimatedObject* CAnimationLibrary::createAnimatedObject(IOutliner* outliner, const std::string& path,
                                                         const CConvex& prototype)
{
  std::lock_guard lock(m_Lock);
  CAnimatedObjectTemplate* objectTemplate = findOrBuild(outliner, path, prototype);
  if (!objectTemplate)
    return nullptr;
  auto made = std::make_unique<CAnimatedObject>(objectTemplate);
  CAnimatedObject* object = made.get();
  // The map owns the object; the raw pointer returned holds until releaseObject or clear.
  m_Objects.emplace(object, std::move(made));
  return object;
}

CAnimatedObjectTemplate* CAnimationLibrary::getTemplate(IOutliner* outliner, const std::string& path,
                                                        const CConvex& prototype)
{
  std::lock_guard lock(m_Lock);
  return findOrBuild(outliner, path, prototype);
}

void CAnimationLibrary::forgetOutliner(IOutliner* outliner)
{
  std::lock_guard lock(m_Lock);
  for (auto& [path, objectTemplate] : m_Templates)
    if (objectTemplate->getOutliner() == outliner)
      objectTemplate->setOutliner(nullptr);
}

bool CAnimationLibrary::releaseObject(CAnimatedObject* object)
{
  std::lock_guard lock(m_Lock);
  // The object is destroyed while the lock is held, so its destructor must not call back into the
  // library.
  return m_Objects.erase(object) != 0;
}

void CAnimationLibrary::clear()
{
  std::lock_guard lock(m_Lock);
  m_Objects.clear();
  m_Templates.clear();
  m_Failed.clear();
}

int CAnimationLibrary::getTemplateCount() const
{
  std::lock_guard lock(m_Lock);
  return int(m_Templates.size());
}

int CAnimationLibrary::getObjectCount() const
{
  std::lock_guard lock(m_Lock);
  return int(m_Objects.size());
}
} // namespace Collision
