/*
 * Rewrites script paths purely as text, without asking the file system. An absolute path is
 * normalised, joined to the base unless it has a drive, cleared of dot segments and then
 * lower-cased. Normalising comes first because the later steps recognise only backslashes as
 * separators.
 */
#include "script/compiler/ScriptPath.h"

#include <cctype>

namespace
{
void lowerCase(std::string& text)
{
  for (char& c : text)
    c = char(std::tolower(static_cast<unsigned char>(c)));
}

// Removes "." segments and folds "name\.." pairs, left to right; the last segment is left as is.
void resolveDotSegments(std::string& path)
{
  // Start of the segment being looked at; the text before it is settled.
  std::size_t p = 0;
  for (;;)
  {
    const std::size_t slash = path.find('\\', p);
    if (slash == std::string::npos)
      return;
    const std::string segment = path.substr(p, slash - p);
    if (segment == ".")
    {
      path.erase(p, slash + 1 - p);
      continue;
    }
    if (segment == ".." && p >= 2)
    {
      // A drive root has no parent, so "c:\..\x" becomes "c:\x".
      if (path[p - 2] == ':')
      {
        path.erase(p, slash + 1 - p);
        continue;
      }
      const std::size_t before = path.rfind('\\', p - 2);
      const std::size_t previous = before == std::string::npos ? 0 : before + 1;
      // A ".." that was kept cannot be folded away by the next one: "..\..\x" stays as it is.
      if (path.compare(previous, p - 1 - previous, "..") == 0)
      {
        p = slash + 1;
        continue;
      }
      // For "a\b\..\c", previous is 2 and slash is 6, so "b\..\" goes and "a\c" remains.
      path.erase(previous, slash + 1 - previous);
      p = previous;
      continue;
    }
    p = slash + 1;
  }
}
} // namespace

void normalizeScriptPath(std::string& path, bool lower)
{
  for (char& c : path)
    if (c == '/')
      c = '\\';
  std::string collapsed;
  collapsed.reserve(path.size());
  for (char c : path)
    if (c != '\\' || collapsed.empty() || collapsed.back() != '\\')
      collapsed.push_back(c);
  path.swap(collapsed);
  if (lower)
    lowerCase(path);
  if (!path.empty() && path[0] == '\\')
    path.erase(0, 1);
}

std::string makeAbsoluteScriptPath(const std::string& baseDirectory, const std::string& path)
{
  std::string result = path;
  normalizeScriptPath(result, false);
  if (!(result.size() >= 2 && result[1] == ':'))
    result = baseDirectory + result;
  resolveDotSegments(result);
  lowerCase(result);
  return result;
}

std::string makeRelativeScriptPath(const std::string& basePath, const std::string& path)
{
  // With base "c:\a\b\x" and path "c:\a\d\y", the first 5 characters agree, the path is cut to
  // "d\y", and the one backslash left in the base adds one "..\", giving "..\d\y".
  std::size_t common = 0;
  while (common < basePath.size() && common < path.size() && basePath[common] == path[common])
    ++common;
  std::string result = path;
  const std::size_t cut = path.rfind('\\', common);
  if (cut != std::string::npos)
    result.erase(0, cut + 1);
  for (std::size_t i = common; i < basePath.size(); ++i)
    if (basePath[i] == '\\')
      result.insert(0, "..\\");
  return result;
}
