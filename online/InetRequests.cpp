// The request operations of the online-services thread: one inbox message becomes one
// web-service action and one result record.
#include "interfaces/common/UVarValues.h"
#include "online/InetServiceThread.h"
#include "online/BaseQavProxy.h"

#include <cstring>

namespace InetService
{

// Picks the branch of serveRequest. The standard, personages and with-file kinds share its default
// branch, so a new kind that is not given its own case is parsed and sent like a standard request.
enum ERequestKind
{
  RK_STANDARD,
  RK_LOGIN,
  RK_PERSONAGES,  // adds userId
  RK_WITH_FILE,   // log path from fileName
  RK_APPEND_AWARDS,
  RK_SET_AWARDS,
  RK_APPEND_PROFESSIONS,
  RK_SET_PROFESSIONS,
  RK_CHECK_VERSION, // empty body
  RK_QUEUE_PINGS,
  RK_CLEAR_PINGS,
  RK_PRECONNECT,
  RK_UPLOAD,
};

// Ties an inbox type to the state held while it is served, the action to call and the request
// number put in the result. Login, pre-connect and upload do not read the action and number from
// their row: login(), preconnect() and uploadStatistics() carry their own, so a change to either
// has to be made in both places.
struct CInetServiceThread::SRequestRow
{
  int m_iType;
  int m_iState;
  const char* m_pAction;
  int m_iRequest;
  bool m_bOnlineOnly;
  ERequestKind m_eKind;
};

namespace
{

using SRow = CInetServiceThread::SRequestRow;

constexpr bool ONLINE = true;
constexpr bool ANY = false;

} // namespace

// Searches the table by type and gives null for negative types and for gaps such as 19 or 22.
// acceptRequest drops a message whose type has no row.
const CInetServiceThread::SRequestRow* CInetServiceThread::rowForType(int type)
{
  // States begin at 4 because 0 to 3 are the thread's own idle, ready, stopped and teardown
  // states. Each state must occur once, since rowForState returns the first match. Types and
  // states do not run in step: type 14 has state 19 while type 16 has state 18.
  static const SRequestRow rows[] = {
    {0, 4, "MASTER/LOGIN", 1, ANY, RK_LOGIN},
    {1, 5, "MASTER/GETPERSONAGES", 4, ANY, RK_PERSONAGES},
    {2, 6, "MASTER/CREATEPERSONAGE", 5, ONLINE, RK_STANDARD},
    {3, 7, "MASTER/DELETEPERSONAGE", 7, ONLINE, RK_STANDARD},
    {4, 8, "MASTER/SETCURRENTPERSONAGE", 8, ONLINE, RK_STANDARD},
    {5, 9, "MASTER/GETPERSONAGESTAT", 9, ONLINE, RK_STANDARD},
    {6, 10, "SCG/TEST", 3, ANY, RK_STANDARD},
    {7, 11, "DATA/CHECKMISSIONCRC", 6, ANY, RK_STANDARD},
    {8, 12, "SCG/GETCAREERS", 12, ANY, RK_STANDARD},
    {9, 13, "SCG/GETPLANES", 13, ONLINE, RK_STANDARD},
    {10, 14, "SCG/GETSQUADS", 14, ONLINE, RK_STANDARD},
    {11, 15, "SCG/GETPOSSIBLECAMPAIGNYEARS", 15, ONLINE, RK_STANDARD},
    {12, 16, "SCG/STARTCAREER", 16, ANY, RK_STANDARD},
    {13, 17, "SCG/DELETECAREER", 17, ANY, RK_STANDARD},
    {14, 19, "SCG/GETCAREERSETTINGS", 19, ANY, RK_STANDARD},
    {15, 20, "SCG/SETCAREERSETTINGS", 20, ANY, RK_STANDARD},
    {16, 18, "SCG/STARTNEXTCAMPAIGN", 18, ONLINE, RK_STANDARD},
    {17, 44, "MASTER/SENDSTAT", 10, ANY, RK_WITH_FILE},
    {18, 45, "MASTER/SENDSTATOFFLINE", 11, ANY, RK_WITH_FILE},
    {21, 28, "ONLINE/GETSERVERLIST", 38, ONLINE, RK_STANDARD},
    {25, 23, "DATA/GETSERVERMISSIONSETTINGS", 23, ONLINE, RK_STANDARD},
    {26, 24, "DATA/SETSERVERMISSIONSETTINGS", 24, ONLINE, RK_STANDARD},
    {27, 32, "DATA/GETCAMPAIGNMISSIONSETTINGS", 42, ONLINE, RK_STANDARD},
    {28, 33, "DATA/SETCAMPAIGNMISSIONSETTINGS", 43, ONLINE, RK_STANDARD},
    {29, 25, "DATA/GETTRACKSETTINGS", 26, ONLINE, RK_STANDARD},
    {30, 26, "DATA/SETTRACKSETTINGS", 27, ONLINE, RK_STANDARD},
    {31, 34, "DATA/GETLASTPLANE", 34, ONLINE, RK_STANDARD},
    {32, 35, "DATA/SETLASTPLANE", 35, ONLINE, RK_STANDARD},
    {33, 36, "", 0, ONLINE, RK_APPEND_AWARDS},
    {34, 37, "DATA/GETAWARDS", 28, ONLINE, RK_STANDARD},
    {35, 38, "DATA/SETAWARDS", 29, ONLINE, RK_SET_AWARDS},
    {36, 39, "", 0, ONLINE, RK_APPEND_PROFESSIONS},
    {37, 40, "DATA/GETPROFESSIONS", 30, ONLINE, RK_STANDARD},
    {38, 41, "DATA/SETPROFESSIONS", 31, ONLINE, RK_SET_PROFESSIONS},
    {39, 42, "DATA/GETPROFILEGUIDATA", 32, ONLINE, RK_STANDARD},
    {40, 43, "DATA/SETPROFILEGUIDATA", 33, ONLINE, RK_STANDARD},
    {41, 21, "DATA/GETSINGLEMISSIONSETTINGS", 21, ONLINE, RK_STANDARD},
    {42, 22, "DATA/SETSINGLEMISSIONSETTINGS", 22, ONLINE, RK_STANDARD},
    {43, 46, "DATA/GETCAMPAIGNS", 44, ANY, RK_STANDARD},
    {44, 47, "ONLINE/REGISTERONPROXY", 45, ONLINE, RK_STANDARD},
    {45, 48, "ONLINE/NOTIFYSERVER", 46, ONLINE, RK_STANDARD},
    {46, 49, "ONLINE/KEEPALIVESERVER", 47, ONLINE, RK_STANDARD},
    {47, 50, "ONLINE/UNREGISTERONPROXY", 48, ONLINE, RK_STANDARD},
    {48, 51, "DATA/GETNEWSERVERDATA", 49, ONLINE, RK_STANDARD},
    {49, 52, "DATA/SETNEWSERVERDATA", 50, ONLINE, RK_STANDARD},
    {50, 53, "", 0, ONLINE, RK_QUEUE_PINGS},
    {51, 54, "", 0, ONLINE, RK_CLEAR_PINGS},
    {52, 58, "DATA/CHECKVERSION", 51, ONLINE, RK_CHECK_VERSION},
    {53, 55, "ONLINE/GETCLIENTBANSTATE", 52, ONLINE, RK_STANDARD},
    {54, 56, "ONLINE/GETSERVERBANSTATE", 53, ONLINE, RK_STANDARD},
    {55, 57, "ONLINE/GETONSERVERBANSTATE", 54, ONLINE, RK_STANDARD},
    {56, 59, "ONLINE/SENDBANLIST", 55, ONLINE, RK_STANDARD},
    {57, 60, "ONLINE/PRECONNECTSERVER", 56, ONLINE, RK_PRECONNECT},
    {58, 61, "", 57, ANY, RK_UPLOAD},
    {59, 62, "ONLINE/SENDUSERBANLIST", 58, ONLINE, RK_STANDARD},
    {60, 63, "ONLINE/UNBANALL", 59, ONLINE, RK_STANDARD},
    {61, 64, "ONLINE/LOGCRASH", 60, ANY, RK_STANDARD},
    {62, 65, "DATA/GETPLANESDATA", 61, ONLINE, RK_STANDARD},
    {63, 66, "MASTER/REPORTSTABLE", 62, ANY, RK_WITH_FILE},
  };
  if (type < 0)
    return nullptr;
  for (const SRequestRow& row : rows)
    if (row.m_iType == type)
      return &row;
  return nullptr;
}

const CInetServiceThread::SRequestRow* CInetServiceThread::rowForState(int state)
{
  // The bound 63 is the highest type in the table and must grow with it. A row beyond it would be
  // accepted by type but not found again by state, so dispatch would not serve it and the service
  // would stay in that state until a reset or stop.
  for (int type = 0; type <= 63; ++type)
    if (const SRequestRow* row = rowForType(type); row && row->m_iState == state)
      return row;
  return nullptr;
}

bool CInetServiceThread::isOnlineOnly(const SRequestRow& row)
{
  return row.m_bOnlineOnly;
}

int CInetServiceThread::stateOf(const SRequestRow& row)
{
  return row.m_iState;
}

// The text ends at the first zero byte or at the message length, whichever comes first. Binary
// data behind the zero, such as the handle of a pre-connect message, is therefore left out.
std::string CInetServiceThread::workText() const
{
  const char* text = reinterpret_cast<const char*>(m_pWork.get());
  return std::string(text, strnlen(text, m_uWorkLength));
}

// Runs on the service thread, called from dispatch, and returns when the action is finished. Each
// branch must reach endRequest at the bottom, which sets the state back to ready; a return from
// inside the switch would block later requests. The append and clear kinds leave no result record.
void CInetServiceThread::serveRequest(const SRequestRow& row)
{
  SUVarValues parameters;
  switch (row.m_eKind)
  {
  case RK_LOGIN:
    login();
    break;
  case RK_PRECONNECT:
    preconnect();
    break;
  case RK_UPLOAD:
    uploadStatistics();
    break;
  case RK_QUEUE_PINGS:
    queueServerPings();
    break;
  case RK_CLEAR_PINGS:
    m_ServerPings.clear();
    break;
  case RK_APPEND_AWARDS:
    // Pieces are joined without a separator, so the sender may cut the text anywhere: "ab"
    // followed by "cd" becomes "abcd". They stay in the member until the matching set request
    // sends them.
    m_sAwards += workText();
    break;
  case RK_APPEND_PROFESSIONS:
    m_sProfessions += workText();
    break;
  case RK_CHECK_VERSION:
    performRequest(row.m_iRequest, row.m_pAction, parameters, nullptr, std::string());
    break;
  case RK_SET_AWARDS:
  case RK_SET_PROFESSIONS:
  {
    // The set request's own payload is not read; only the pieces gathered by earlier append
    // messages are sent.
    std::string& pieces = row.m_eKind == RK_SET_AWARDS ? m_sAwards : m_sProfessions;
    parameters.parse(pieces.c_str());
    parameters.set("sessionId", m_sSessionId);
    pieces.clear(); // the next piecewise text starts afresh
    performRequest(row.m_iRequest, row.m_pAction, parameters, nullptr, std::string());
    break;
  }
  default:
  {
    parameters.parse(workText().c_str());
    // Set after the parse, so the session of the last successful login goes out with the caller's
    // own parameters.
    parameters.set("sessionId", m_sSessionId);
    if (row.m_eKind == RK_PERSONAGES)
      parameters.set("userId", m_sUserId);
    // The file name is only read here, not removed, so it also remains among the parameters. For
    // the other kinds the path is empty.
    std::string logPath = row.m_eKind == RK_WITH_FILE ? parameters.getText("fileName") : std::string();
    performRequest(row.m_iRequest, row.m_pAction, parameters, nullptr, logPath);
    break;
  }
  }
  endRequest();
}

// Adds exactly one result record per call, whatever the outcome. When a proxy was found, the raw
// text is also copied to answer, even after a failure; without a proxy, answer is left untouched,
// so callers pass in an empty string and check STATUS themselves.
void CInetServiceThread::performRequest(int request, const std::string& action, const SUVarValues& parameters,
                                        std::string* answer, const std::string& logPath)
{
  NetConsoleSpace::CBaseQavProxy* proxy = selectProxy(action);
  SInetResult record;
  record.m_iRequest = request;
  if (!proxy)
  {
    record.m_iResult = MIS_REQUEST_FAILED;
    record.m_iCode = INET_CODE_NO_PROXY;
    addResult(record);
    return;
  }
  std::string text;
  if (proxy->sendRequest(action, parameters.getString(), text, logPath))
  {
    SUVarValues values(text);
    int status = values.getInt("STATUS");
    // The presence of STATUS is tested before its number is used, so an answer without it gets a
    // code of its own. Otherwise 1 is success, -1 an expired login, and another number becomes the
    // failure code: STATUS 5 gives MIS_REQUEST_FAILED with code 5.
    if (!values.has("STATUS"))
    {
      record.m_iResult = MIS_REQUEST_FAILED;
      record.m_iCode = INET_CODE_NO_STATUS;
    }
    else if (status == 1)
    {
      record.m_vData.assign(text.begin(), text.end());
      // The added zero lets the reader use the data as a C string, and the length counts it: an
      // answer of 8 characters gives m_iLength 9.
      record.m_vData.push_back(0);
      record.m_iLength = std::int32_t(record.m_vData.size());
    }
    else if (status == -1)
      record.m_iResult = MIS_LOGIN_EXPIRED;
    else
    {
      record.m_iResult = MIS_REQUEST_FAILED;
      record.m_iCode = status;
    }
  }
  else
  {
    record.m_iResult = MIS_REQUEST_FAILED;
    record.m_iCode = INET_CODE_NO_ANSWER;
  }
  if (answer)
    *answer = text;
  addResult(record);
}

// Sends the caller's parameters without a session id, as this request is what obtains one. A
// failed login leaves the earlier user and session ids in place.
void CInetServiceThread::login()
{
  SUVarValues parameters(workText());
  std::string answer;
  performRequest(1, "MASTER/LOGIN", parameters, &answer, std::string());
  SUVarValues values(answer);
  if (values.has("STATUS") && values.getInt("STATUS") == 1)
  {
    // The result record is already visible to its reader at this point. A request posted in reply
    // still gets the new ids, because the same thread serves it only after this method has
    // returned.
    m_sUserId = values.getText("userId");
    m_sSessionId = values.getText("sessionId");
  }
}

void CInetServiceThread::preconnect()
{
  std::string text = workText();
  SPreconnectData* record = nullptr;
  std::uint32_t handle = 0;
  // The payload is the text, a zero byte and a four-byte handle. With 10 characters of text the
  // handle starts at offset 11 and the message must be at least 15 bytes long; a shorter one is
  // still sent, but no record is filled.
  if (text.size() + 1 + sizeof(handle) <= m_uWorkLength)
  {
    // Copied bytewise because the offset depends on the text length and may not be aligned.
    std::memcpy(&handle, m_pWork.get() + text.size() + 1, sizeof(handle));
    // Posters register from their own threads, so the map needs the lock. Its scope ends before
    // the web request, which keeps a slow answer from holding up registerPreconnect.
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_PreconnectLock);
    auto found = m_Preconnects.find(handle);
    if (found != m_Preconnects.end())
    {
      record = found->second;
      // Removing the entry claims the record for this request; a second message with the same
      // handle finds nothing.
      m_Preconnects.erase(found);
    }
  }
  SUVarValues parameters(text);
  parameters.set("sessionId", m_sSessionId);
  std::string answer;
  performRequest(56, "ONLINE/PRECONNECTSERVER", parameters, &answer, std::string());
  if (!record)
    return;
  SUVarValues values(answer);
  if (values.getInt("STATUS") == 1)
  {
    // Cuts the value to the field and ends it with a zero: the 64-byte password field takes at
    // most 63 characters.
    auto copyText = [&](char* field, std::size_t size, const char* key) {
      std::string value = values.getText(key);
      std::size_t count = std::min(value.size(), size - 1);
      std::memcpy(field, value.data(), count);
      field[count] = '\0';
    };
    record->missionCrc = values.getInt("missionCrc");
    copyText(record->fullMissionName, sizeof(record->fullMissionName), "fullMissionName");
    copyText(record->missionFlags, sizeof(record->missionFlags), "missionFlags");
    copyText(record->password, sizeof(record->password), "password");
    record->missionPostMissionTime = values.getInt("missionPostMissionTime");
    record->dogfightMode = values.getBool("dogfightMode");
    record->preset = std::int16_t(values.getInt("preset"));
    record->ip = values.getText("ip");
    record->port = values.getInt("port");
    record->downloaderPort = values.getInt("downloaderPort");
    record->serverState = std::int16_t(values.getInt("serverState"));
    record->serverData = values.getText("serverData");
  }
  record->status = values.getInt("STATUS");
  // A server state of 1 overrides the answer's own status, so STATUS 1 together with serverState 1
  // is reported as 14.
  if (record->serverState == 1)
    record->status = 14;
  // The release store makes the plain fields written above visible to a poster that sees true. It
  // must stay the last access, since the poster may then discard the record.
  record->done.store(true, std::memory_order_release);
}

// The payload wraps another request: MS_ACTION names it, MS_DATA holds its parameters and MS_FILE
// the file path. Unlike performRequest, this puts data in the record on failure too, with
// MS_ACTION added so that the reader can tell which upload it belongs to.
void CInetServiceThread::uploadStatistics()
{
  SUVarValues payload(workText());
  std::string action = payload.getText("MS_ACTION");
  NetConsoleSpace::CBaseQavProxy* proxy = selectProxy(action);
  SUVarValues answer;
  // These defaults stand until an answer replaces them, so without a proxy the reader gets STATUS
  // 2 in the data and code 2 in the record.
  answer.set("STATUS", 2);
  SInetResult record;
  record.m_iResult = MIS_REQUEST_FAILED;
  record.m_iCode = INET_CODE_NO_PROXY;
  record.m_iRequest = 57;
  if (proxy)
  {
    SUVarValues parameters(payload.getText("MS_DATA"));
    parameters.set("sessionId", m_sSessionId);
    std::string text;
    if (proxy->sendRequest(action, parameters.getString(), text, payload.getText("MS_FILE")))
    {
      answer.parse(text.c_str());
      if (answer.has("STATUS"))
      {
        int status = answer.getInt("STATUS");
        // Success and an expired login carry code 0; another status is kept as the code, so 7
        // gives MIS_REQUEST_FAILED with code 7.
        record.m_iResult = status == 1 ? MIS_REQUEST_SUCCESS : status == -1 ? MIS_LOGIN_EXPIRED : MIS_REQUEST_FAILED;
        record.m_iCode = status == 1 || status == -1 ? 0 : status;
      }
    }
  }
  answer.set("MS_ACTION", action);
  std::string text = answer.getString();
  record.m_vData.assign(text.begin(), text.end());
  record.m_vData.push_back(0);
  record.m_iLength = std::int32_t(record.m_vData.size());
  addResult(record);
}

} // namespace InetService
