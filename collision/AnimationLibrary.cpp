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
  m_Objects.push_back(std::make_unique<CAnimatedObject>(objectTemplate));
  return m_Objects.back().get();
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
  auto found = std::find_if(m_Objects.begin(), m_Objects.end(), [object](const auto& o) { return o.get() == object; });
  if (found == m_Objects.end())
    return false;
  m_Objects.erase(found);
  return true;
}

void CAnimationLibrary::clear()
{
  std::lock_guard lock(m_Lock);
  while (!m_Objects.empty())
    m_Objects.erase(m_Objects.begin());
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
