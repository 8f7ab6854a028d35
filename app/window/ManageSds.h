#pragma once
#include <string>

// File > Manage SDS without a screen: the settings dialog loads path (a missing file gives every
// key its default) and saves it to path in full. Prints the path and returns 0; returns 1 when
// the file cannot be written, or is there but cannot be read (it is then left as it was).
int manageSds(const std::string& path);
