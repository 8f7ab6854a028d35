#pragma once
// Headless stand-ins of the dialog controls: nothing is drawn, every control keeps its state so
// the program and its tests can read it back.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A window of the dialog: id, text and enable flag.
class CWnd
{
public:
  explicit CWnd(int id = 0) : m_iId(id) {}
  virtual ~CWnd() = default;

  int getId() const { return m_iId; }
  void setId(int id) { m_iId = id; }
  virtual void setText(const std::string& text) { m_sText = text; }
  virtual std::string getText() const { return m_sText; }
  void enable(bool enable) { m_bEnabled = enable; }
  bool isEnabled() const { return m_bEnabled; }

protected:
  int m_iId;
  std::string m_sText;
  bool m_bEnabled = true;
};

class CStatic : public CWnd
{
public:
  using CWnd::CWnd;
};

class CEdit : public CWnd
{
public:
  using CWnd::CWnd;
  void setReadOnly(bool readOnly) { m_bReadOnly = readOnly; }
  bool isReadOnly() const { return m_bReadOnly; }

private:
  bool m_bReadOnly = false;
};

constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

constexpr int BS_PUSHBUTTON = 0;
constexpr int BS_AUTOCHECKBOX = 3;
constexpr int BS_AUTORADIOBUTTON = 9;

// Push button, check box or radio button. A click on a check box toggles it and one on a radio
// button sets it (the dialog clears the other radio buttons of its group).
class CButton : public CWnd
{
public:
  explicit CButton(int id = 0, int style = BS_PUSHBUTTON, int group = 0) : CWnd(id), m_iStyle(style), m_iGroup(group) {}
  void setCheck(int check) { m_iCheck = check; }
  int getCheck() const { return m_iCheck; }
  int getStyle() const { return m_iStyle; }
  int getGroup() const { return m_iGroup; }
  void click();

private:
  int m_iCheck = BST_UNCHECKED;
  int m_iStyle;
  int m_iGroup;
};

constexpr int LB_ERR = -1;

// A list box of texts, kept sorted when built so; one selected entry or none.
class CListBox : public CWnd
{
public:
  explicit CListBox(int id = 0, bool sorted = false) : CWnd(id), m_bSorted(sorted) {}
  // Appends (or, sorted, inserts in order, as the case-insensitive comparison places it); returns
  // the index.
  int addString(const std::string& text);
  // Returns the count left, LB_ERR for an index outside the list.
  int deleteString(int index);
  void resetContent();
  int getCount() const { return int(m_Texts.size()); }
  using CWnd::getText;
  std::string getText(int index) const;
  // LB_ERR when nothing is selected.
  int getCurSel() const { return m_iSelection; }
  // -1 clears the selection; LB_ERR for an index outside the list.
  int setCurSel(int index);

private:
  std::vector<std::string> m_Texts;
  bool m_bSorted;
  int m_iSelection = LB_ERR;
};

constexpr int CB_ERR = -1;

// A drop-down list: the text is that of the selected entry.
class CComboBox : public CWnd
{
public:
  using CWnd::CWnd;
  int addString(const std::string& text);
  int getCount() const { return int(m_Texts.size()); }
  int getCurSel() const { return m_iSelection; }
  int setCurSel(int index);
  // Selects the first entry that begins with text (case-insensitive); CB_ERR when none does.
  int selectString(const std::string& text);
  void setText(const std::string& text) override { selectString(text); }
  std::string getText() const override;

private:
  std::vector<std::string> m_Texts;
  int m_iSelection = CB_ERR;
};

constexpr int LVCFMT_LEFT = 0;
constexpr std::uint32_t LVS_EX_FULLROWSELECT = 0x20;

// Report-style list view: columns, rows with item data and sub-item texts, a selection and a
// selection mark (the row last chosen, which stays when the selection is cleared).
class CListCtrl : public CWnd
{
public:
  using CWnd::CWnd;

  struct SColumn
  {
    std::string m_sHeading;
    int m_iFormat = LVCFMT_LEFT;
    int m_iWidth = 0;
  };

  int insertColumn(int index, const std::string& heading, int format, int width);
  int getColumnCount() const { return int(m_Columns.size()); }
  const SColumn& getColumn(int index) const { return m_Columns[std::size_t(index)]; }
  void setExtendedStyle(std::uint32_t style) { m_uExtendedStyle = style; }
  std::uint32_t getExtendedStyle() const { return m_uExtendedStyle; }

  // Inserts a row at index (clamped to the row count); returns its index.
  int insertItem(int index, const std::string& text);
  bool deleteItem(int index);
  void deleteAllItems();
  int getItemCount() const { return int(m_Rows.size()); }
  bool setItemText(int item, int subItem, const std::string& text);
  std::string getItemText(int item, int subItem) const;
  bool setItemData(int item, std::intptr_t data);
  std::intptr_t getItemData(int item) const;

  bool setItemSelected(int item, bool selected);
  bool isItemSelected(int item) const;
  int getSelectedCount() const;
  // -1 when no row is marked.
  int getSelectionMark() const { return m_iSelectionMark; }
  void setSelectionMark(int item) { m_iSelectionMark = item; }

private:
  struct SRow
  {
    std::vector<std::string> m_Texts;
    std::intptr_t m_iData = 0;
    bool m_bSelected = false;
  };
  bool validRow(int item) const { return item >= 0 && item < int(m_Rows.size()); }

  std::vector<SColumn> m_Columns;
  std::vector<SRow> m_Rows;
  std::uint32_t m_uExtendedStyle = 0;
  int m_iSelectionMark = -1;
};

// The log view: a text of lines; appended text is echoed to a stream (standard output by
// default) so a terminal shows the log as it grows.
class CRichEditCtrl : public CWnd
{
public:
  using CWnd::CWnd;

  void setText(const std::string& text) override;
  std::string getText() const override;
  // Appends text to the view and echoes it.
  void appendText(const std::string& text);
  int getLineCount() const;
  int getFirstVisibleLine() const { return m_iFirstVisible; }
  // Scrolls by lines (negative: back), kept inside the text.
  void lineScroll(int lines);
  // nullptr silences the echo.
  void setEcho(std::FILE* stream) { m_pEcho = stream; }
  // Keeps about the last lines of the text (0: all); a server left running for weeks must not
  // hold its whole log in memory.
  void setLineLimit(int lines) { m_iLineLimit = lines; }

private:
  void dropOldLines();

  std::FILE* m_pEcho = stdout;
  int m_iLineLimit = 0;
  int m_iFirstVisible = 0;
};
