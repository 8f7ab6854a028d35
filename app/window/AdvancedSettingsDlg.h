#pragma once
// The difficulty dialog: the 27 switches of an SDS, one check box each.
#include "app/settings/SdsFile.h"
#include "platform/Dialog.h"

#include <array>

class CFGREADER;

constexpr UINT IDD_ADVANCED_SETTINGS = 132;

class CAdvancedSettingsDlg : public CDialog
{
public:
  // Every switch 0.
  CAdvancedSettingsDlg();
  // Each switch from its key, with its default when the key is missing.
  void loadFromSDS(const CFGREADER& reader);

  // Indexed by ESdsSwitch.
  std::array<bool, SDS_SWITCH_COUNT> m_Switches{};

protected:
  void DoDataExchange(CDataExchange& dx) override;
};
