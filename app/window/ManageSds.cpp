#include "app/window/ManageSds.h"

#include "app/window/KalvexDlg.h"
#include "app/window/SettingsDialog.h"
#include "interfaces/common/CfgReader.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <cstdio>
#include <filesystem>

int manageSds(const std::string& path)
{
  // A file that is there but unreadable would be replaced by defaults: keep it instead.
  std::error_code error;
  if (std::filesystem::exists(path, error))
  {
    CFGREADER reader(path.c_str());
    if (!reader.IsLoaded())
    {
      std::fprintf(stderr, "!!! ERROR: cannot read SDS '%s': %s; nothing written\n", path.c_str(),
                   reader.GetLoadError().c_str());
      return 1;
    }
  }
  std::string warning = loadStartupFile();
  if (!warning.empty())
    std::fprintf(stderr, "%s\n", warning.c_str());
  TStockMissionMap stock;
  loadGameStockMissions(stock);
  SNetworkDefaults defaults = readNetworkDefaults();

  CSettingsDialog dialog(&stock, &defaults);
  // The user's part: Load with the file, then Save and Close, which writes to the loaded path.
  clearFileDialogAnswers();
  queueFileDialogAnswer(path);
  setDialogDriver(IDD_SETTINGS, [](CDialog& settings) {
    settings.clickButton(IDC_LOAD);
    settings.clickButton(IDOK);
  });
  dialog.doModal();
  setDialogDriver(IDD_SETTINGS, nullptr);
  if (!dialog.hasWrittenFile())
    return 1;
  std::printf("%s\n", dialog.getSDSPath().c_str());
  return 0;
}
