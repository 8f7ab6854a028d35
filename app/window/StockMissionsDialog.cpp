/*
 * Lets the user build a list of stock missions from two list boxes. m_Picked and the rotation list
 * run in parallel, row for row, so each change must be made to both at the same position. The
 * caller reads the pairs through getPicked() after the dialog ends.
 */
#include "app/window/StockMissionsDialog.h"

#include "platform/MessageBox.h"

CStockMissionsDialog::CStockMissionsDialog(const TStockMissionMap* stock, std::vector<TPickedMission> picked)
  : CDialog(IDD_STOCK_MISSIONS), m_pStockMissions(stock), m_Picked(std::move(picked)),
    m_StockList(createItem<CListBox>(IDC_STOCK_LIST, true)), m_RotationList(createItem<CListBox>(IDC_STOCK_ROTATION))
{
  setWindowText("Manage stock missions");
  createItem<CButton>(IDC_STOCK_ADD).setText(">>");
  createItem<CButton>(IDC_STOCK_REMOVE).setText("<<");
  createItem<CButton>(IDOK).setText("OK");
}

BOOL CStockMissionsDialog::OnInitDialog()
{
  CDialog::OnInitDialog();
  // Both lists are emptied first, so opening the dialog again does not double their rows.
  m_StockList.resetContent();
  if (m_pStockMissions)
    for (const auto& [key, mission] : *m_pStockMissions)
      m_StockList.addString(mission.m_sName);
  m_RotationList.resetContent();
  for (const TPickedMission& pick : m_Picked)
    m_RotationList.addString(pick.second);
  return TRUE;
}

bool CStockMissionsDialog::OnCommand(UINT id)
{
  if (id == UINT(IDC_STOCK_ADD))
    OnAdd();
  else if (id == UINT(IDC_STOCK_REMOVE))
    OnRemove();
  else
    return CDialog::OnCommand(id);
  return true;
}

void CStockMissionsDialog::OnAdd()
{
  int selected = m_StockList.getCurSel();
  if (selected < 0)
    return;
  std::string text = m_StockList.getText(selected);
  m_RotationList.addString(text);
  m_Picked.emplace_back(-1, text);
}

void CStockMissionsDialog::OnRemove()
{
  int selected = m_RotationList.getCurSel();
  if (selected < 0)
    return;
  m_RotationList.deleteString(selected);
  // The row number serves as the position in m_Picked; the other pairs keep their original
  // rotation indexes.
  m_Picked.erase(m_Picked.begin() + selected);
}
