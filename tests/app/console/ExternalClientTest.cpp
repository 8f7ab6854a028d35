/*
 * Drives a running console with programs from outside the test process: socat sends raw bytes, a
 * Python script holds a whole session. The fixture starts the console first, each test skips when
 * its program is missing, and runShell hands back the printed text with the exit status. The port
 * travels to the program as text in the command line.
 */
#include "tests/app/console/ConsoleFixture.h"

#include <cstdio>
#include <cstdlib>

using namespace ConsoleTest;

namespace
{
bool hasProgram(const char* name)
{
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a shell command, and its exit status.
std::string runShell(const std::string& command, int& status)
{
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
  {
    status = -1;
    return out;
  }
  char buffer[512];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    out.append(buffer, got);
  status = ::pclose(pipe);
  return out;
}

std::string hex(const std::string& bytes)
{
  std::string out;
  char pair[3];
  for (unsigned char c : bytes)
  {
    std::snprintf(pair, sizeof(pair), "%02x", c);
    out += pair;
  }
  return out;
}

class ExternalClient : public ConsoleFixture
{
protected:
  void SetUp() override { startConsole("admin", "pw"); }
};
} // namespace

TEST_F(ExternalClient, SocatGetsTheFramedStatus)
{
  if (!hasProgram("socat"))
    GTEST_SKIP() << "socat is not installed";
  // Moves the test clock on by the five seconds the console asks between connections from one
  // address.
  m_uNow += 5000;
  int status = 0;
  // Octal 011 is the length 9, eight letters and the closing zero, low byte first. od -v prints
  // repeated rows in full.
  std::string out = runShell("printf '\\011\\000mystatus\\000' | socat -t1 - TCP:127.0.0.1:" + std::to_string(m_iPort) +
                               " | od -An -v -tx1 | tr -d ' \\n'",
                             status);
  EXPECT_EQ(status, 0);
  const std::string text = "authed=0&STATUS=1";
  // 17 characters and the zero make 18, so the expected hex starts with 1200.
  EXPECT_EQ(out, hex(std::string(1, char(text.size() + 1)) + '\0' + text + '\0'));
}

TEST_F(ExternalClient, PythonSession)
{
  if (!hasProgram("python3"))
    GTEST_SKIP() << "python3 is not installed";
  std::string here = __FILE__;
  const char* root = std::getenv("KALVEX_SOURCE_DIR");
  std::string script = root ? std::string(root) + "/tests/app/console/console_client.py"
                            : here.substr(0, here.rfind('/')) + "/console_client.py";
  m_uNow += 5000;
  int status = 0;
  std::string python = std::system("test -x /usr/bin/python3") == 0 ? "/usr/bin/python3" : "python3";
  // Joining error output to standard output puts a Python traceback into the failure message.
  std::string out = runShell(python + " '" + script + "' " + std::to_string(m_iPort) + " admin pw 2>&1", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "session ok\n");
}
