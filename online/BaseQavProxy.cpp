/*
 * Holds what the proxies share: choosing the proxy class for a kind, recognising career actions,
 * splitting text, decoding answers and collecting flight-log parts. The functions keep no state of
 * their own; the collected log lives in the SProxyContext that the caller passes. Parts are
 * appended in call order, so part 0 has to come first and writeHeldLog last.
 */
#include "online/BaseQavProxy.h"

#include "online/CodecExports.h"
#include "online/QAVProxyOffline.h"
#include "online/QAVProxyOnline.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace NetConsoleSpace
{
namespace
{

const char* const CAREER_ACTIONS[] = {
  "CAREER/GETTVDS", "CAREER/GETRANDOMPILOTNAME", "CAREER/GETSQUADS", "CAREER/GETCAREERS", "CAREER/GETSTATE",
  "CAREER/MAKENEWCAREER", "CAREER/DELETECAREER", "CAREER/DELETEPROFILE", "CAREER/GETFUTUREDAYS",
  "CAREER/FORCENEXTDAY", "CAREER/NEXTDAY", "CAREER/SHEDULELONEPATROL", "CAREER/GETCALENDAR",
  "CAREER/GETDAYINFO", "CAREER/GETPILOTINFO", "CAREER/GETCURRENTPLANES", "CAREER/GETSQUADPLANES",
  "CAREER/GETEVENTS", "CAREER/GETSQUADRONINFO", "CAREER/GETMISSION", "CAREER/UPDATEMISSION",
  "CAREER/UPDATEMISSIONROUTE", "CAREER/AUTOMISSION", "CAREER/SUBMITLOG", "CAREER/REQUESTTRANSFER",
  "CAREER/GETSQUADPLACE", "CAREER/GETPILOTPLACE", "CAREER/INSERTTESTEVENTS", "CAREER/UNITTEST",
  "CAREER/GETCONFIG", "CAREER/UPDATECONFIG", "CAREER/FINISHPHASE", "CAREER/EXTENDCAREER",
  "CAREER/GETRANDOMNAMES",
};

constexpr std::size_t HOLD_PIECE = 2048;

} // namespace

CBaseQavProxy* createProxy(int kind, const std::string& host, const std::string& name, const std::string& port,
                           bool https)
{
  if (kind == 0 || kind == 2)
    return new CQAVProxyOnline(host, name, port, https);
  if (kind == 1)
    return new CQAVProxyOffline();
  return nullptr;
}

bool isCareerAction(const std::string& action)
{
  // Every listed name starts with this prefix, so other actions leave without a walk through the
  // list.
  if (action.rfind("CAREER/", 0) != 0)
    return false;
  for (const char* name : CAREER_ACTIONS)
    if (action == name)
      return true;
  return false;
}

std::vector<std::string> splitText(const std::string& text, char separator)
{
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start))
  {
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  // Only a trailing separator adds no empty piece: "a,,b," gives "a", "" and "b", and an empty
  // text gives no pieces.
  if (start < text.size())
    pieces.push_back(text.substr(start));
  return pieces;
}

std::string statusRecord(int status)
{
  SUVarValues record;
  record.set("STATUS", status);
  return record.getString();
}

void decodeReplyText(std::string& reply, const std::string& replyKey)
{
  // cSimpleDecode clears the first and last byte of its output before it reads the text, so the
  // output must not share the reply's storage.
  std::vector<char> out(reply.size() + 1, '\0');
  if (!reply.empty() && cSimpleDecode(replyKey.c_str(), reply.c_str(), out.data(), int(reply.size())) == 1)
    reply.assign(out.data(), strnlen(out.data(), reply.size())); // a decoded text without its zero stays bounded
  else
    reply = statusRecord(PROXY_STATUS_UNDECODABLE);
}

void holdLogPart(SProxyContext& context, const std::string& path, int logPartId)
{
  // The old log is dropped before the file is opened, so part 0 empties it even when its file
  // cannot be read.
  if (logPartId == 0)
    context.heldLog.Close(true);
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return;
  char piece[HOLD_PIECE];
  // The last read usually comes up short and fails, yet gcount() still tells what arrived. Without
  // that second test the tail would be lost: 5000 bytes go in as 2048, 2048 and 904.
  while (file.read(piece, sizeof(piece)) || file.gcount() > 0)
    context.heldLog.Write(piece, std::int32_t(file.gcount()));
}

bool writeHeldLog(const SProxyContext& context, const std::string& path)
{
  // Close-on-exec: the offline log parser is started from this process.
  std::FILE* file = std::fopen(path.c_str(), "wbe");
  if (!file)
    return false;
  const std::size_t size = context.heldLog.GetSize() > 0 ? std::size_t(context.heldLog.GetSize()) : 0;
  // An empty log counts as written and leaves an empty file behind.
  bool written = size == 0 || std::fwrite(context.heldLog.GetDataPointer(), 1, size, file) == size;
  // fclose stands first so that the file is closed even after a short write; its own result
  // matters because buffered bytes may fail only at this flush.
  return std::fclose(file) == 0 && written;
}

} // namespace NetConsoleSpace
