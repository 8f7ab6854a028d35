#pragma once
// Picks rotation entries from the stock mission list. The picked pairs are what the settings
// dialog merges back: (rotation index before the dialog, text), index -1 for an entry added here.
#include "app/settings/StockMission.h"
#include "platform/Dialog.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum EStockMissionsDialogId : int
{
  IDD_STOCK_MISSIONS = 133,
  IDC_STOCK_LIST = 1550,
  IDC_STOCK_ROTATION = 1026,
  IDC_STOCK_ADD = 1551,
  IDC_STOCK_REMOVE = 1552,
};

using TPickedMission = std::pair<std::int32_t, std::string>;

class CStockMissionsDialog : public CDialog
{
public:
  CStockMissionsDialog(const TStockMissionMap* stock, std::vector<TPickedMission> picked);

  void OnAdd();
  void OnRemove();
  const std::vector<TPickedMission>& getPicked() const { return m_Picked; }

protected:
  BOOL OnInitDialog() override;
  bool OnCommand(UINT id) override;

private:
  const TStockMissionMap* m_pStockMissions;
  std::vector<TPickedMission> m_Picked;
  CListBox& m_StockList;
  CListBox& m_RotationList;
};
