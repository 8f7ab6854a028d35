/*
 * Builds the game's compiler by merging the mathematics and game registries into its own and
 * installing the game's extern prototypes. Sources are read through the package stream, while
 * their stamps come from the loose file that the package manager finds.
 */
#include "script/game/ScriptCompiler.h"

#include "interfaces/common/PackageManager.h"
#include "script/game/GameObjExtern.h"
#include "script/game/GameTypes.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/MathRegistry.h"

#include <cstdio>

namespace SimulationSystem
{
CScriptCompiler::CScriptCompiler() : CExpCompiler("exp.log")
{
  registry()->mergeFrom(mathRegistry());
  registry()->mergeFrom(gameTypesRegistry());
  // What replacePrototype returns is owned here and deleted at once.
  delete replacePrototype(new CGameObjExternFunc(this, SHashedName{}, -1));
  delete replacePrototype(new CGameObjExternVar(this, SHashedName{}, -1));
}

CScriptCompiler::~CScriptCompiler() = default;

std::istream* CScriptCompiler::openSource(const std::string& path)
{
  auto* stream = new istream_pack;
  stream->open(path.c_str());
  if (stream->fail())
  {
    // On failure nothing is handed out; on success the caller receives the raw stream.
    delete stream;
    return nullptr;
  }
  return stream;
}

std::uint32_t CScriptCompiler::sourceStamp(const std::string& path)
{
  CPackageFile* file = PACKMAN->open(path);
  if (!file)
    return 0;
  // Loose files only: the package manager here has no archives to stamp instead.
  const std::string stamped = file->getPath();
  // The path was copied into a string first, so it outlives the file object.
  delete file;
  return diskSourceStamp(stamped);
}

void CScriptCompiler::message(const std::string& text, bool error)
{
  if (!error)
    return;
  std::fputs(text.c_str(), stderr);
  std::fputs("\n", stderr);
}
} // namespace SimulationSystem
