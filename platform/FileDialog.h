#pragma once
// File choosers without a screen: each one answers with the next path its driver queued (the
// headless front end or a test), or Cancel when none is queued. The path is taken as given.
#include "platform/WinTypes.h"

#include <string>
#include <vector>

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

class CFileDialog
{
public:
  // filter: "Name|*.ext|Name|*.ext||".
  CFileDialog(bool open, const std::string& defaultExt, const std::string& fileName, DWORD flags,
              const std::string& filter);
  // IDOK with a path, IDCANCEL.
  int doModal();
  const std::string& getPathName() const { return m_sPath; }

private:
  bool m_bOpen;
  std::string m_sDefaultExt;
  DWORD m_uFlags;
  std::string m_sFilter;
  std::string m_sPath;
};

// The answer of the next chooser; an empty path is Cancel.
void queueFileDialogAnswer(const std::string& path);
void clearFileDialogAnswers();

struct SFileDialogRecord
{
  bool m_bOpen = true;
  std::string m_sDefaultExt;
  DWORD m_uFlags = 0;
  std::string m_sFilter;
};
// The choosers shown since the last clear, oldest first.
std::vector<SFileDialogRecord> fileDialogRecords();
void clearFileDialogRecords();
