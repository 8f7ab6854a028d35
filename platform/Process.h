#pragma once
// Process-wide facts and settings of the Windows API in POSIX terms.
#include <string>
#include <vector>

// Working folder; `\` in the path is taken as `/`.
std::string GetCurrentFolder();
bool SetCurrentFolder(const std::string& path);
// Full path of the running executable.
std::string GetExecutablePath();
// The command line: the arguments after the program name, each kept whole.
void SetCommandLineArgs(int argc, char** argv);
std::vector<std::string> GetCommandLineArgs();
// Writes to a closed socket must not end the process.
void IgnoreBrokenPipes();
// Converts a Windows-style relative path ("..\\..\\data") to this system's separators.
std::string ToNativePath(std::string path);
