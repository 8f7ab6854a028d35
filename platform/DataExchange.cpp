/*
 * Moves single values between a dialog's controls and the caller's variables, in the direction the
 * exchange object gives. An exchange changes nothing when its control is absent or an earlier one
 * failed; only the integer text exchange raises that failure.
 */
#include "platform/DataExchange.h"

#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/MessageBox.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

bool parseDialogInt(const std::string& text, int& value)
{
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  long parsed = std::strtol(begin, &end, 10);
  // Where long is wider than int, the INT_MIN and INT_MAX tests refuse 2147483648 instead of
  // truncating it; end == begin means no digits were found.
  if (end == begin || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
    return false;
  // strtol skips leading blanks itself, so only trailing ones are left: "12 " passes, "12a" and
  // "1.5" do not.
  while (*end == ' ' || *end == '\t')
    ++end;
  if (*end != '\0')
    return false;
  value = int(parsed);
  return true;
}

void DDX_Text(CDataExchange& dx, int id, std::string& value)
{
  CWnd* control = dx.m_Dialog.getDlgItem(id);
  if (dx.m_bFail || !control)
    return;
  if (dx.m_bSaveAndValidate)
    value = control->getText();
  else
    control->setText(value);
}

void DDX_Text(CDataExchange& dx, int id, int& value)
{
  CWnd* control = dx.m_Dialog.getDlgItem(id);
  if (dx.m_bFail || !control)
    return;
  if (!dx.m_bSaveAndValidate)
  {
    control->setText(std::to_string(value));
    return;
  }
  if (!parseDialogInt(control->getText(), value))
  {
    MessageBox("Please enter an integer.", "", MB_OK | MB_ICONWARNING);
    dx.m_bFail = true;
  }
}

void DDX_Check(CDataExchange& dx, int id, int& value)
{
  auto* button = dx.m_Dialog.getItem<CButton>(id);
  if (dx.m_bFail || !button)
    return;
  if (dx.m_bSaveAndValidate)
    value = button->getCheck();
  else
    button->setCheck(value);
}

void DDX_Check(CDataExchange& dx, int id, bool& value)
{
  // Starting from the member's value keeps it unchanged when the inner exchange is skipped.
  int check = value ? BST_CHECKED : BST_UNCHECKED;
  DDX_Check(dx, id, check);
  value = check == BST_CHECKED;
}

void DDX_CBString(CDataExchange& dx, int id, std::string& value)
{
  DDX_Text(dx, id, value);
}
