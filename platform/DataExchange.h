#pragma once
// Data exchange between a dialog's controls and its members, as DoDataExchange does it: with
// m_bSaveAndValidate the members take the control values, else the controls take the members'.
// After the first refused value the remaining exchanges are skipped.
#include <string>

class CDialog;

class CDataExchange
{
public:
  CDataExchange(CDialog& dialog, bool save) : m_Dialog(dialog), m_bSaveAndValidate(save) {}
  CDialog& m_Dialog;
  bool m_bSaveAndValidate;
  bool m_bFail = false;
};

void DDX_Text(CDataExchange& dx, int id, std::string& value);
// A text that is no whole decimal number is refused with "Please enter an integer.".
void DDX_Text(CDataExchange& dx, int id, int& value);
void DDX_Check(CDataExchange& dx, int id, int& value);
void DDX_Check(CDataExchange& dx, int id, bool& value);
// A drop-down list: the member is the selected entry's text.
void DDX_CBString(CDataExchange& dx, int id, std::string& value);

// Whether text is a whole decimal number that fits an int (blanks around it allowed).
bool parseDialogInt(const std::string& text, int& value);
