#pragma once
// Server-name rules: decodeUpperName, checkServerName and the stop-word list.
#include <string>
#include <vector>

class CFGREADER;

// Upper-cases one 16-bit unit with a fixed table that does not depend on the process locale:
// ASCII a-z, Latin-1 (à-þ except ÷, and ÿ), Latin Extended-A pairs, basic Greek and basic
// Cyrillic map to their capitals; every other unit is kept. (The name rules accept only A-Z, so
// only the ASCII part decides whether a name passes; the rest keeps stop words comparable.)
char16_t upperUnit(char16_t unit);

// Decodes a UTF-8 text of 1-, 2- and 3-byte sequences into 16-bit units (the following bytes are
// used without checking their top bits) and upper-cases them with upperUnit. An empty text gives
// an empty result and success; a lead byte 0x80-0xBF or 0xF0-0xFF, or a sequence cut by the end
// of the text, fails.
bool decodeUpperName(const std::string& text, std::u16string& out);

// The message of the first failing rule for the SDS key "ServerName" of reader, or an empty text
// when the name is accepted. Rules in their order: "Empty server name", "Failed to decode
// ServerName string", "Server name violates rule 6)", "Server name violates rule 1) or rule 2)",
// "Server name violates rule 4) or rule 5)", "Server name violates rule 7)", "Server name
// violates rule 3)".
std::string checkServerName(const std::vector<std::u16string>& stopWords, const CFGREADER& reader);
// The same on a name text.
std::string checkServerNameText(const std::vector<std::u16string>& stopWords, const std::string& name);

// The stop words (CKalvexDlg::loadStopWords): reads "LuaScripts/stopwords.cfg" through PACKMAN
// (else "data/LuaScripts/stopwords.cfg"); each line of 1 to 1023 bytes that decodes is appended
// upper-cased. The list is left as it was when neither file opens. Returns the words appended.
std::size_t loadStopWordList(std::vector<std::u16string>& words, const char* name = "LuaScripts/stopwords.cfg");
