/*
 * Answers requests locally: sendRequest picks a branch by the action text and builds a record
 * itself, runs the log parser as a child process or calls the career library. It returns true even
 * when the reply holds only a failure status, so callers must read the reply. What has to last
 * between requests, such as the user folder, the held log parts and the campaign table, sits in
 * the shared context. A login sets the folder name that the final log chunk later uses to save the
 * flight log.
 */
#include "online/QAVProxyOffline.h"

#include "interfaces/career/CareerProcessor.h"
#include "interfaces/common/TextHelpers.h"
#include "online/BigInt.h"
#include "platform/Process.h"
#include "platform/WinTime.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace NetConsoleSpace
{
namespace
{

constexpr int CAREER_ANSWER_SIZE = 261120;
constexpr int CAREER_WORK_SIZE = 32768;

// A program that did not start and one that ran without finishing in time are kept apart, because
// the caller answers them with different statuses.
enum ESpawn
{
  SPAWN_FAILED,
  SPAWN_FINISHED,
  SPAWN_TIMED_OUT,
};

// Runs the program with its arguments in `folder`, without a shell, for at most timeoutMs.
ESpawn runProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                  int timeoutMs)
{
  // Tells a failed start from a quick exit: a successful execv closes the child's write end and
  // the parent reads 0 bytes, while a failed chdir or execv sends its errno through the pipe.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0)
    return SPAWN_FAILED;
  // Built before the fork, since allocating memory in the child of a multithreaded process can
  // deadlock. execv needs the closing null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = ::fork();
  if (child == 0)
  {
    // _exit ends the copied process without running the parent's exit handlers or flushing its
    // buffered output a second time.
    int error = 0;
    if (::chdir(folder.c_str()) == 0)
      ::execv(program.c_str(), argv.data());
    error = errno;
    [[maybe_unused]] ssize_t ignored = ::write(report[1], &error, sizeof(error));
    ::_exit(127);
  }
  ::close(report[1]);
  // The parent's own write end is closed before this read; left open, the pipe would never report
  // its end and the read would block.
  int error = 0;
  bool started = child > 0 && ::read(report[0], &error, sizeof(error)) == 0; // closed by a successful exec
  ::close(report[0]);
  if (child < 0)
    return SPAWN_FAILED;
  std::uint64_t deadline = GetTickCount64() + std::uint64_t(timeoutMs);
  // Polls so that the deadline can be noticed. After SIGKILL the second waitpid collects the
  // child, which would otherwise remain as a zombie.
  while (::waitpid(child, nullptr, WNOHANG) == 0)
  {
    if (GetTickCount64() >= deadline)
    {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      return SPAWN_TIMED_OUT;
    }
    Sleep(10);
  }
  // The exit code is not looked at; the caller judges the run by its result file.
  return started ? SPAWN_FINISHED : SPAWN_FAILED;
}

std::string sessionText()
{
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 16; ++i)
    text += digits[InetService::codecRand() & 15];
  return text;
}

// The login names a folder under FlightLogs/: it may not lead out of it.
std::string safeFolderName(std::string name)
{
  // "../x" becomes ".._x", a single plain name, so only a name that is exactly "." or ".." still
  // needs replacing.
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\\', '_');
  if (name == "." || name == "..")
    name = "_";
  return name;
}

// Lets two spellings of one campaign folder compare equal, such as "Data\A" and "data/a".
std::string normalisedPath(std::string path)
{
  std::replace(path.begin(), path.end(), '\\', '/');
  return lowerAscii(path);
}

} // namespace

CQAVProxyOffline::~CQAVProxyOffline()
{
  for (CBaseQavProxy* proxy : m_vList)
    delete proxy;
}

// The flags are ignored, as there is no host to probe. init and uninit are not tied to this
// object, so closing one offline proxy acts on the library for the others too.
bool CQAVProxyOffline::open(bool, bool, bool)
{
  CareerProcessor::init("", "", "", "CAREER/cp.db", nullptr, true, 0xffff);
  return true;
}

void CQAVProxyOffline::close()
{
  CareerProcessor::uninit();
}

// Offers one child proxy, so the list-then-candidate steps of the online route work here as well.
// This object owns the child, which takes over the context of this moment; setContext must
// therefore come first.
const std::vector<CBaseQavProxy*>& CQAVProxyOffline::getProxyList()
{
  if (m_vList.empty())
  {
    auto* proxy = new CQAVProxyOffline();
    proxy->setContext(m_pContext);
    m_vList.push_back(proxy);
  }
  return m_vList;
}

bool CQAVProxyOffline::sendRequest(const std::string& action, const std::string& body, std::string& reply,
                                   const std::string& logPath)
{
  SUVarValues values(body);
  if (action == "MASTER/LOGIN")
    reply = login(values);
  else if (action == "MASTER/GETPERSONAGES")
  {
    SUVarValues answer;
    answer.set("STATUS", 1);
    answer.set("personageCount", 0);
    reply = answer.getString();
  }
  else if (action == "MASTER/SENDSTATOFFLINE")
  {
    reply = runOfflineLogParser(values, logPath);
    if (m_pContext)
    {
      // Done whatever status the parser gave, so a part without statistics still reaches the saved
      // log.
      holdLogPart(*m_pContext, logPath, values.getInt("logPartId"));
      if (values.getBool("finalChunk"))
      {
        // Only the final chunk completes the log. advanceCampaign reads the statistics in `reply`,
        // so the parser has to run before it.
        saveFlightLog(logPath);
        advanceCampaign(reply);
      }
    }
  }
  else if (action == "DATA/CHECKMISSIONCRC")
  {
    values.set("crcOk", 1);
    values.set("STATUS", 1);
    reply = values.getString();
  }
  else if (action == "DATA/GETCAMPAIGNS")
  {
    SUVarValues answer;
    answer.set("STATUS", 1);
    answer.set("list", m_pContext ? m_pContext->campaigns.getString() : std::string());
    reply = answer.getString();
  }
  else if (isCareerAction(action))
  {
    // strnlen bounds the copy in case the answer fills the buffer without a closing zero. When
    // doAction returns 0, `reply` stays as the caller passed it.
    std::vector<char> answer(CAREER_ANSWER_SIZE, '\0'), work(CAREER_WORK_SIZE, '\0');
    if (CareerProcessor::doAction(action.c_str(), body.c_str(), answer.data(), CAREER_ANSWER_SIZE, work.data(),
                                  CAREER_WORK_SIZE) != 0)
      reply.assign(answer.data(), strnlen(answer.data(), answer.size()));
  }
  else
    reply = statusRecord(PROXY_STATUS_UNKNOWN_ACTION);
  return true;
}

std::string CQAVProxyOffline::login(const SUVarValues& body)
{
  std::string user = body.getText("login");
  if (m_pContext)
    m_pContext->userFolder = safeFolderName(user + "_" + body.getText("stId"));
  SUVarValues answer;
  answer.set("STATUS", 1);
  answer.set("userId", user);
  answer.set("sessionId", sessionText());
  answer.set("list", SUVarValuesTable().getString());
  answer.set("packList", SUVarValuesTable().getString());
  return answer.getString();
}

std::string CQAVProxyOffline::runOfflineLogParser(const SUVarValues& body, const std::string& logPath)
{
  std::error_code ignored;
  // A result left by an earlier run would pass for this part's statistics.
  std::filesystem::remove(PARSER_RESULT, ignored);
  // The path starts from the current folder because the child changes into the parser folder
  // before execv. The log path gets "../" for the same reason: "logs/a.txt" is passed as
  // "../logs/a.txt".
  std::string program = GetCurrentFolder() + "/" + PARSER_FOLDER + "/" + PARSER_PROGRAM;
  std::vector<std::string> arguments = {"-f", "-p" + std::to_string(body.getInt("logPartId")), "../" + logPath};
  ESpawn run = runProgram(program, arguments, PARSER_FOLDER, PARSER_TIMEOUT_MS);
  if (run == SPAWN_FAILED)
    return statusRecord(PROXY_STATUS_PARSER_NOT_STARTED);
  std::ifstream file(PARSER_RESULT, std::ios::binary);
  // A timed-out run counts as no result even if a file exists, since the killed program may have
  // left it half written.
  if (run == SPAWN_TIMED_OUT || !file)
    return statusRecord(PROXY_STATUS_PARSER_NO_RESULT);
  std::ostringstream text;
  text << file.rdbuf();
  file.close();
  std::filesystem::remove(PARSER_RESULT, ignored);
  return SUVarValues(text.str()).getString();
}

void CQAVProxyOffline::saveFlightLog(const std::string& logPath)
{
  if (!m_pContext)
    return;
  std::string folder = "FlightLogs/" + m_pContext->userFolder + "/";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::string path = logPath;
  std::replace(path.begin(), path.end(), '\\', '/');
  // The bracketed part is cut from the file name: "logs/mission[3].txt" is saved as "mission.txt".
  // A name without both brackets, or a first "[" that lies in a folder name, saves nothing.
  std::size_t open = path.find('['), close = path.find(']'), slash = path.rfind('/');
  if (open == std::string::npos || close == std::string::npos)
    return;
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (nameStart > open)
    return;
  writeHeldLog(*m_pContext, folder + path.substr(nameStart, open - nameStart) + path.substr(close + 1));
}

void CQAVProxyOffline::advanceCampaign(const std::string& answer)
{
  SUVarValues values(answer);
  if (values.getInt("STATUS") != 1 || !m_pContext)
    return;
  std::string mission = values.getText("missionName");
  std::size_t cut = std::string::npos;
  // Finds the last separator but stops before index 0, so the folder part is never empty.
  for (std::size_t i = mission.size(); i-- > 1;)
    if (mission[i] == '/' || mission[i] == '\\')
    {
      cut = i;
      break;
    }
  if (cut == std::string::npos)
    return;
  std::string folder = normalisedPath(mission.substr(0, cut));
  // atoi reads the leading digits of the file name: "Camp/03.mission" gives folder "camp" and
  // number 3.
  int number = std::atoi(mission.c_str() + cut + 1);

  SUVarValuesTable players(values.getText("players")), coalitions(values.getText("coalitions"));
  if (players.empty() || !players[0].has("coalition") || coalitions.empty())
    return;
  std::string coalition = players[0].getText("coalition");
  // The first player's coalition selects the row whose result counts for the campaign.
  auto found = std::find_if(coalitions.rows().begin(), coalitions.rows().end(),
                            [&](const SUVarValues& row) { return row.getText("id") == coalition; });
  if (found == coalitions.rows().end())
    return;
  int result = found->getInt("missionResult");

  for (SUVarValues& campaign : m_pContext->campaigns.rows())
  {
    if (normalisedPath(campaign.getText("path")) != folder)
      continue;
    // Progress never goes back: a higher mission number is taken over with its result, and the
    // same number changes state only from 0, or from 2 to 1. At mission 3 with state 2, result 1
    // for mission 3 gives state 1, while a report for mission 2 changes nothing.
    int current = campaign.getInt("mission"), state = campaign.getInt("state");
    if (current < number)
    {
      campaign.set("mission", number);
      campaign.set("state", result);
    }
    else if (current == number && (state == 0 || (state == 2 && result == 1)))
      campaign.set("state", result);
    return;
  }
}

} // namespace NetConsoleSpace
