#pragma once

#include <string>

// Script paths use backslashes as separators, whatever the host system uses.

// Slashes to backslashes, doubled backslashes collapsed, optionally lower-cased, and one leading
// backslash removed.
void normalizeScriptPath(std::string& path, bool lowerCase);

// The lower-cased canonical form of an include path: joined to the base directory (which ends in a
// backslash) unless it starts with a drive, with "." and ".." segments resolved.
std::string makeAbsoluteScriptPath(const std::string& baseDirectory, const std::string& path);

// The path relative to the directory of the base path.
std::string makeRelativeScriptPath(const std::string& basePath, const std::string& path);
