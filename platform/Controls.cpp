/*
 * Implements the state changes of the dialog controls on plain vectors and strings. Entries and
 * rows are addressed by index, so inserting or deleting in a list box or list view also moves the
 * stored selection or mark to keep it on the same entry. Indices out of range give an error value
 * or an empty result, while inserts and scrolling clamp them. The log view additionally echoes
 * appended text and trims its oldest lines.
 */
#include "platform/Controls.h"

#include <algorithm>
#include <strings.h>

namespace
{
// An empty prefix matches any text.
bool beginsWithNoCase(const std::string& text, const std::string& prefix)
{
  return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}
} // namespace

// A radio button stays checked when clicked again, and a push button has no state to change.
void CButton::click()
{
  if (m_iStyle == BS_AUTOCHECKBOX)
    m_iCheck = m_iCheck == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  else if (m_iStyle == BS_AUTORADIOBUTTON)
    m_iCheck = BST_CHECKED;
}

int CListBox::addString(const std::string& text)
{
  auto at = m_Texts.end();
  // upper_bound places a text behind those equal to it without regard to case: adding "bob" to
  // "apple", "Bob" returns index 2.
  if (m_bSorted)
    at = std::upper_bound(m_Texts.begin(), m_Texts.end(), text,
                          [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
  int index = int(at - m_Texts.begin());
  m_Texts.insert(at, text);
  // An entry inserted at or before the selected one pushes it down by one. With nothing selected
  // the value is -1 and never reaches index.
  if (m_iSelection >= index)
    ++m_iSelection;
  return index;
}

int CListBox::deleteString(int index)
{
  if (index < 0 || index >= getCount())
    return LB_ERR;
  m_Texts.erase(m_Texts.begin() + index);
  if (m_iSelection == index)
    m_iSelection = LB_ERR;
  else if (m_iSelection > index)
    --m_iSelection;
  return getCount();
}

void CListBox::resetContent()
{
  m_Texts.clear();
  m_iSelection = LB_ERR;
}

std::string CListBox::getText(int index) const
{
  return index >= 0 && index < getCount() ? m_Texts[std::size_t(index)] : std::string();
}

// Clearing with -1 also returns LB_ERR, so that result alone does not tell a cleared selection
// from a refused index, which leaves the selection as it was.
int CListBox::setCurSel(int index)
{
  if (index >= getCount() || index < -1)
    return LB_ERR;
  m_iSelection = index < 0 ? LB_ERR : index;
  return index < 0 ? LB_ERR : index;
}

int CComboBox::addString(const std::string& text)
{
  m_Texts.push_back(text);
  return getCount() - 1;
}

// Unlike in the list box, any index out of range clears the selection.
int CComboBox::setCurSel(int index)
{
  m_iSelection = index >= 0 && index < getCount() ? index : CB_ERR;
  return m_iSelection;
}

// Without a match the previous selection stays, and so does the text that getText returns.
int CComboBox::selectString(const std::string& text)
{
  for (int i = 0; i < getCount(); ++i)
    if (beginsWithNoCase(m_Texts[std::size_t(i)], text))
      return m_iSelection = i;
  return CB_ERR;
}

std::string CComboBox::getText() const
{
  return m_iSelection >= 0 ? m_Texts[std::size_t(m_iSelection)] : std::string();
}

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
  // Deleting the marked row clears the mark; deleting one above it moves the mark up with its row.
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
  // Rows start with one text and grow on demand: setting sub-item 3 of a new row makes four texts,
  // with 1 and 2 empty.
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

// 0 stands both for an invalid row and for a row whose data was never set.
std::intptr_t CListCtrl::getItemData(int item) const
{
  return validRow(item) ? m_Rows[std::size_t(item)].m_iData : 0;
}

bool CListCtrl::setItemSelected(int item, bool selected)
{
  if (!validRow(item))
    return false;
  // Other rows keep their flag, so several can be selected at once. Deselecting leaves the mark
  // where it is.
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
  // A shorter text could leave the view beyond its end, so the first visible line is pulled back
  // to the last line at most.
  m_iFirstVisible = std::min(m_iFirstVisible, getLineCount() - 1);
}

std::string CRichEditCtrl::getText() const
{
  return m_sText;
}

void CRichEditCtrl::appendText(const std::string& text)
{
  m_sText += text;
  // Trimming affects only the stored text; the echo below still writes all of the new text and
  // flushes it so that it shows at once.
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
  // With a limit of 800, nothing happens up to 900 lines; at 901 the oldest 101 go and 800 remain.
  int drop = getLineCount() - m_iLineLimit;
  std::size_t cut = 0;
  // Each pass moves cut just past one more newline. The limit is at least 1, so drop never exceeds
  // the number of newlines and find succeeds.
  for (int i = 0; i < drop; ++i)
    cut = m_sText.find('\n', cut) + 1;
  m_sText.erase(0, cut);
  // Moves the view up by the dropped lines so it keeps showing the same text, or the new first
  // line if that text is gone.
  m_iFirstVisible = std::max(0, m_iFirstVisible - drop);
}
