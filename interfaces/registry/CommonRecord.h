#pragma once
// Settings records and the settings tree.
//
// CCommonRecord<T> (T = int, float, double, std::string) is a typed value of startup.cfg
// addressed by a backslash path such as "network\\tcp_port". On its first get() it is bound to
// the tree of g_pCommonSettings: the loaded text record at that path is replaced by a typed
// record holding the parsed value, or, when the path is missing, a typed record holding the
// caller's default is inserted. Every later reader of the path gets that record's value, so the
// first default wins. A path is to be read with one type only: when the tree holds a typed
// record of another T at the path, binding gives none and get() returns the record's own value
// (its default).
#include "interfaces/registry/CommonSettings.h"

#include <string>

class CFGREADER;

template <class T>
class CCommonRecord : public CBaseRecord
{
public:
  // Copies the path and lower-cases it; the value text follows the family table; loaded flag 0.
  CCommonRecord(const char* path, const T& def);
  ~CCommonRecord() override;
  CCommonRecord(const CCommonRecord&) = delete;
  CCommonRecord& operator=(const CCommonRecord&) = delete;

  // The current value (Algorithms, step 1): without a settings store 0 or the empty text.
  T get();
  // The value this record holds itself (its default, or the parsed value of a tree record).
  const T& ownValue() const { return *m_pValue; }
  // The typed record of the tree this record reads, null until the first get().
  CCommonRecord<T>* bound() const { return m_pBound; }

  CCommonRecord<T>* m_pBound = nullptr;
  T* m_pValue = nullptr;
};

extern template class CCommonRecord<int>;
extern template class CCommonRecord<float>;
extern template class CCommonRecord<double>;
extern template class CCommonRecord<std::string>;

// Binding (Algorithms, step 2): the typed record of the tree for the path below block, or null.
// Called with the store's lock held.
CCommonRecord<int>* bindIntRecord(CConfigBlock* block, const std::string& path, CCommonRecord<int>* caller);
CCommonRecord<float>* bindFloatRecord(CConfigBlock* block, const std::string& path, CCommonRecord<float>* caller);
CCommonRecord<double>* bindDoubleRecord(CConfigBlock* block, const std::string& path, CCommonRecord<double>* caller);
CCommonRecord<std::string>* bindStringRecord(CConfigBlock* block, const std::string& path,
                                             CCommonRecord<std::string>* caller);

// SDS before setting (Algorithms, step 3): the SDS key's value when the reader has the key,
// otherwise the setting at path (with its default).
int getIntSetting(const CFGREADER* reader, const char* sdsKey, const char* path, int def);
std::string getStringSetting(const CFGREADER* reader, const char* sdsKey, const char* path, const char* def = nullptr);

// Keys read by the window and dialogs of the server application, with their defaults.
namespace SettingsKeys
{
inline constexpr const char* kDownloaderPort = "network\\downloader_port";
inline constexpr int kDownloaderPortDefault = 28100;
inline constexpr const char* kUdpPort = "network\\udp_port";
inline constexpr int kUdpPortDefault = 28000;
inline constexpr const char* kTcpPort = "network\\tcp_port";
inline constexpr int kTcpPortDefault = 28000;
inline constexpr const char* kClientIp = "network\\client_ip";
inline constexpr const char* kClientIpDefault = "";
inline constexpr const char* kRconStart = "system\\rcon_start";
inline constexpr int kRconStartDefault = 0;
inline constexpr const char* kRconIp = "system\\rcon_ip";
inline constexpr const char* kRconIpDefault = "127.0.0.1";
inline constexpr const char* kRconPort = "system\\rcon_port";
inline constexpr int kRconPortDefault = 8991;
inline constexpr const char* kAccountLogin = "account\\login";
inline constexpr const char* kAccountLoginDefault = "";
inline constexpr const char* kAccountPassword = "account\\password";
inline constexpr const char* kAccountPasswordDefault = "";
} // namespace SettingsKeys
