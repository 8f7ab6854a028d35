/*
 * Builds one check box per entry of the SDS switch table and ties each box to the element of
 * m_Switches with the same index.
 */
#include "app/window/AdvancedSettingsDlg.h"

#include "platform/DataExchange.h"
#include "platform/MessageBox.h"

CAdvancedSettingsDlg::CAdvancedSettingsDlg() : CDialog(IDD_ADVANCED_SETTINGS)
{
  setWindowText("Difficulty settings");
  for (int i = 0; i < SDS_SWITCH_COUNT; ++i)
    createItem<CButton>(sdsSwitchInfo(i).m_iControl, BS_AUTOCHECKBOX).setText(sdsSwitchInfo(i).m_pCaption);
  createItem<CButton>(IDOK).setText("OK");
  createItem<CButton>(IDCANCEL).setText("Cancel");
}

void CAdvancedSettingsDlg::loadFromSDS(const CFGREADER& reader)
{
  readSdsSwitches(reader, m_Switches);
  // updateData(false) copies the members into the boxes, so an open dialog shows the newly read
  // values.
  if (isModal())
    updateData(false);
}

void CAdvancedSettingsDlg::DoDataExchange(CDataExchange& dx)
{
  for (int i = 0; i < SDS_SWITCH_COUNT; ++i)
    DDX_Check(dx, sdsSwitchInfo(i).m_iControl, m_Switches[std::size_t(i)]);
}
