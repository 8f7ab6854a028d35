#pragma once
// Message boxes of a server nobody watches: the text goes to the log hook and to standard error,
// is kept for tests, and the box answers at once with its default button.
#include "platform/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONERROR = 0x00000010;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

struct SMessageBoxRecord
{
  std::string m_sText;
  std::string m_sCaption;
  UINT m_uType = MB_OK;
};

// Shows nothing and never blocks; returns the answer (IDOK unless a test set another).
int MessageBox(const std::string& text, const std::string& caption = std::string(), UINT type = MB_OK);

// The boxes shown since the last clear (the latest 256), oldest first.
std::vector<SMessageBoxRecord> messageBoxRecords();
void clearMessageBoxRecords();
// The answer the next boxes give.
void setMessageBoxAnswer(int answer);
// Where the box texts are logged besides standard error; an empty hook logs nowhere else.
void setMessageBoxLog(std::function<void(const std::string& line)> log);
// Silences standard error (tests).
void setMessageBoxQuiet(bool quiet);
