#pragma once
// A menu of commands: items with ids and texts, separators and popups. Nothing is drawn; the
// dialog runs the command of an item when it is chosen (CDialog::postCommand).
#include "platform/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class CMenu
{
public:
  struct SItem
  {
    UINT m_uId = 0;
    std::string m_sText;
    bool m_bSeparator = false;
    std::unique_ptr<CMenu> m_pPopup;
  };

  void appendItem(UINT id, const std::string& text);
  void appendSeparator();
  // Appends a popup and returns it for filling.
  CMenu& appendPopup(const std::string& text);

  const std::vector<SItem>& getItems() const { return m_Items; }
  // Searches popups too; nullptr when no item has the id.
  const SItem* findCommand(UINT id) const;

private:
  std::vector<SItem> m_Items;
};
