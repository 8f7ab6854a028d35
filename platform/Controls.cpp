#include "platform/Controls.h"

#include <algorithm>

int CListCtrl::insertColumn(int index, const std::string& heading, int format, int width)
{
  index = std::clamp(index, 0, int(m_Columns.size()));
  m_Columns.insert(m_Columns.begin() + index, SColumn{heading, format, width});
  return index;
}

int CListCtrl::insertItem(int index, const std::string& text)
{
  index = std::clamp(index, 0, int(m_Rows.size()));
  SRow row;
  row.m_Texts.push_back(text);
  m_Rows.insert(m_Rows.begin() + index, std::move(row));
  if (m_iSelectionMark >= index)
    ++m_iSelectionMark;
  return index;
}

bool CListCtrl::deleteItem(int index)
{
  if (!validRow(index))
    return false;
  m_Rows.erase(m_Rows.begin() + index);
  if (m_iSelectionMark == index)
    m_iSelectionMark = -1;
  else if (m_iSelectionMark > index)
    --m_iSelectionMark;
  return true;
}

void CListCtrl::deleteAllItems()
{
  m_Rows.clear();
  m_iSelectionMark = -1;
}

bool CListCtrl::setItemText(int item, int subItem, const std::string& text)
{
  if (!validRow(item) || subItem < 0)
    return false;
  auto& texts = m_Rows[std::size_t(item)].m_Texts;
  if (texts.size() <= std::size_t(subItem))
    texts.resize(std::size_t(subItem) + 1);
  texts[std::size_t(subItem)] = text;
  return true;
}

std::string CListCtrl::getItemText(int item, int subItem) const
{
  if (!validRow(item) || subItem < 0)
    return {};
  const auto& texts = m_Rows[std::size_t(item)].m_Texts;
  return std::size_t(subItem) < texts.size() ? texts[std::size_t(subItem)] : std::string();
}

bool CListCtrl::setItemData(int item, std::intptr_t data)
{
  if (!validRow(item))
    return false;
  m_Rows[std::size_t(item)].m_iData = data;
  return true;
}

std::intptr_t CListCtrl::getItemData(int item) const
{
  return validRow(item) ? m_Rows[std::size_t(item)].m_iData : 0;
}

bool CListCtrl::setItemSelected(int item, bool selected)
{
  if (!validRow(item))
    return false;
  m_Rows[std::size_t(item)].m_bSelected = selected;
  if (selected)
    m_iSelectionMark = item;
  return true;
}

bool CListCtrl::isItemSelected(int item) const
{
  return validRow(item) && m_Rows[std::size_t(item)].m_bSelected;
}

int CListCtrl::getSelectedCount() const
{
  return int(std::count_if(m_Rows.begin(), m_Rows.end(), [](const SRow& row) { return row.m_bSelected; }));
}

void CRichEditCtrl::setText(const std::string& text)
{
  m_sText = text;
  m_iFirstVisible = std::min(m_iFirstVisible, getLineCount() - 1);
}

std::string CRichEditCtrl::getText() const
{
  return m_sText;
}

void CRichEditCtrl::appendText(const std::string& text)
{
  m_sText += text;
  dropOldLines();
  if (m_pEcho && !text.empty())
  {
    std::fwrite(text.data(), 1, text.size(), m_pEcho);
    std::fflush(m_pEcho);
  }
}

int CRichEditCtrl::getLineCount() const
{
  // A rich edit always holds at least one (possibly empty) line.
  return 1 + int(std::count(m_sText.begin(), m_sText.end(), '\n'));
}

void CRichEditCtrl::lineScroll(int lines)
{
  m_iFirstVisible = std::clamp(m_iFirstVisible + lines, 0, getLineCount() - 1);
}

void CRichEditCtrl::dropOldLines()
{
  // Trims in steps of an eighth of the limit so that appending stays cheap.
  if (m_iLineLimit <= 0 || getLineCount() <= m_iLineLimit + m_iLineLimit / 8)
    return;
  int drop = getLineCount() - m_iLineLimit;
  std::size_t cut = 0;
  for (int i = 0; i < drop; ++i)
    cut = m_sText.find('\n', cut) + 1;
  m_sText.erase(0, cut);
  m_iFirstVisible = std::max(0, m_iFirstVisible - drop);
}
