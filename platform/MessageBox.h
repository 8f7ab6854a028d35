#pragma once
// Message boxes of a server nobody watches: the text goes to the box log (standard error while
// there is none) and the box answers at once with its first button.
#include "platform/WinTypes.h"

#include <functional>
#include <string>

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONERROR = 0x00000010;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Shows nothing and never blocks; answers IDOK.
int MessageBox(const std::string& text, const std::string& caption = std::string(), UINT type = MB_OK);

// Where the box texts go, as "caption: text" (the text alone without a caption); an empty hook
// sends them to standard error again.
void setMessageBoxLog(std::function<void(const std::string& line)> log);
