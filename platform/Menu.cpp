/*
 * Keeps a tree of menu items, each popup owning a child menu, and searches it depth first by
 * command id.
 */
#include "platform/Menu.h"

void CMenu::appendItem(UINT id, const std::string& text)
{
  SItem item;
  item.m_uId = id;
  item.m_sText = text;
  m_Items.push_back(std::move(item));
}

void CMenu::appendSeparator()
{
  SItem item;
  item.m_bSeparator = true;
  m_Items.push_back(std::move(item));
}

CMenu& CMenu::appendPopup(const std::string& text)
{
  SItem item;
  item.m_sText = text;
  item.m_pPopup = std::make_unique<CMenu>();
  m_Items.push_back(std::move(item));
  // The child menu lives on the heap, so this reference stays valid when later appends make
  // m_Items move its elements.
  return *m_Items.back().m_pPopup;
}

const CMenu::SItem* CMenu::findCommand(UINT id) const
{
  for (const SItem& item : m_Items)
  {
    if (item.m_pPopup)
    {
      if (const SItem* found = item.m_pPopup->findCommand(id))
        return found;
    }
    else if (!item.m_bSeparator && item.m_uId == id)
      return &item;
  }
  return nullptr;
}
