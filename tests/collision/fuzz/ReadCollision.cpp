/*
 * Splits one input into three texts, writes them as files into a scratch folder, and loads them
 * through the animation library by relative name. The load runs once for a plain and once for a
 * block convex prototype, and each object made is queried at rest and again after each of three
 * animations is set. The working directory, error sink, config pool and library are process-wide,
 * so they are set up before the loads and put back or emptied after them.
 */
#include "fuzz/ReadCollision.h"

#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/AnimationLibrary.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/core/Error.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace Collision;

namespace
{
// The object file, its companion and one keyframe file, in a folder of their own.
struct SFiles
{
  SFiles()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalvex_colfuzz_XXXXXX").string();
    // mkdtemp fills in the X's inside pattern itself and returns a pointer into it, so the name is
    // copied to m_Dir before pattern goes.
    const char* made = ::mkdtemp(pattern.data());
    m_Dir = made ? made : "";
  }
  ~SFiles()
  {
    std::error_code ignored;
    std::filesystem::remove_all(m_Dir, ignored);
  }
  std::string m_Dir;
};

// Returns the text up to the next separator and moves at past it. For "ab\n====\ncd" the calls
// give "ab" (at 8), "cd" (at 10, the size), then empty text, so missing files come out empty.
std::string piece(const std::string& text, std::size_t& at)
{
  static const std::string SEPARATOR = "\n====\n";
  const std::size_t end = text.find(SEPARATOR, at);
  std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  at = end == std::string::npos ? text.size() : end + SEPARATOR.size();
  return part;
}

void query(CAnimatedObject& object)
{
  const Math::Matrix4d placed = Math::Matrix4d::identity();
  object.updateLocalTransforms();
  object.applyAnimation(placed);
  for (int i = 0; i < object.getInstanceCount(); ++i)
  {
    CConvexInstance& part = *object.getInstance(i);
    part.setAnimationArgument(0, 0.5f);
    if (!part.isCollidable())
      continue;
    Math::Vector3d points[2], normals[2], closest;
    Math::Vector3f normal;
    part.intersectSegment({-50, 0.1, 0.2}, {50, 0.3, -0.1}, points, normals, 2, 0);
    part.sphereDistance({0.2, 0.1, 0.0}, 0.5f, closest, normal);
  }
  object.applyAnimation(placed);
  object.calcMassProperties();
}
} // namespace

bool readCollisionBytes(const std::uint8_t* data, std::size_t size)
{
  // One folder serves the whole process; each input overwrites the files of the one before.
  static SFiles s_Files;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  const std::string col = piece(text, at), companion = piece(text, at), keyframes = piece(text, at);
  const std::string dir = s_Files.m_Dir;
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // on disk before the load.
  std::ofstream(dir + "/shape.col", std::ios::binary) << col;
  std::ofstream(dir + "/shape.txt", std::ios::binary) << companion;
  std::ofstream(dir + "/anim.txt", std::ios::binary) << keyframes;

  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  CGlobalError::ms_pErr->setSink([](const std::string&, const std::string&) {});
  CCFGPool::inst()->free();
  CAnimationLibrary& library = CAnimationLibrary::instance();
  static const CConvex s_Plain;
  static const CBlockConvex s_Block;
  bool made = false;
  for (const CConvex* prototype : {static_cast<const CConvex*>(&s_Plain), static_cast<const CConvex*>(&s_Block)})
  {
    library.clear();
    CAnimatedObject* object = library.createAnimatedObject(nullptr, "shape.col", *prototype);
    if (!object)
      continue;
    made = true;
    query(*object);
    CAnimatedObjectTemplate* shape = library.getTemplate(nullptr, "shape.col", *prototype);
    for (const char* name : {"open", "anim", "fall"})
    {
      object->setAnimation(shape->getAnimation(CAnimatedObjectTemplate::animationKey(name)));
      for (int i = 0; i < object->getInstanceCount(); ++i)
        for (int argument = 0; argument < 4; ++argument)
          object->getInstance(i)->setAnimationArgumentById(argument, 0.7f);
      query(*object);
    }
  }
  library.clear();
  CCFGPool::inst()->free();
  CGlobalError::ms_pErr->setSink({});
  std::filesystem::current_path(previous);
  return made;
}
