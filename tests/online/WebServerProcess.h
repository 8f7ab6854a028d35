#pragma once
// Runs tests/online/web_server.py on 127.0.0.1 for the length of a test.
#include "online/CodecExports.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class CWebServerProcess
{
public:
  // `scheme` "https" or "http"; `bodyKey` eight hexadecimal digits; with a codec library and a
  // key text it encodes its login answers as the web service does.
  CWebServerProcess(const std::string& scheme, const std::string& bodyKey, const std::string& codec = "",
                    const std::string& answerKey = "")
  {
    char folder[] = "/tmp/kalvex_web_XXXXXX";
    if (!::mkdtemp(folder))
      return;
    m_sFolder = folder;
    int input[2], output[2];
    if (::pipe(input) != 0 || ::pipe(output) != 0)
      return;
    std::string script = std::string(KALVEX_ONLINE_FIXTURES) + "/web_server.py";
    m_Pid = ::fork();
    if (m_Pid == 0)
    {
      ::dup2(input[0], 0);
      ::dup2(output[1], 1);
      ::close(input[1]);
      ::close(output[0]);
      const char* extra = codec.empty() ? nullptr : codec.c_str();
      ::execl(KALVEX_PYTHON, KALVEX_PYTHON, script.c_str(), folder, scheme.c_str(), bodyKey.c_str(), extra,
              answerKey.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    m_iInput = input[1];
    readPort(output[0]);
    ::close(output[0]);
  }

  ~CWebServerProcess()
  {
    if (m_iInput >= 0)
      ::close(m_iInput); // the server ends when its input closes
    if (m_Pid > 0)
    {
      for (int i = 0; i < 50 && ::waitpid(m_Pid, nullptr, WNOHANG) == 0; ++i)
        ::usleep(100000);
      if (::kill(m_Pid, 0) == 0)
      {
        ::kill(m_Pid, SIGKILL);
        ::waitpid(m_Pid, nullptr, 0);
      }
    }
    if (!m_sFolder.empty())
      std::filesystem::remove_all(m_sFolder);
  }

  int port() const { return m_iPort; }
  std::string portText() const { return std::to_string(m_iPort); }
  std::string file(const std::string& name) const { return m_sFolder + "/" + name; }
  const std::string& folder() const { return m_sFolder; }

private:
  void readPort(int fd)
  {
    std::string line;
    char c;
    pollfd wait{fd, POLLIN, 0};
    while (line.size() < 64 && ::poll(&wait, 1, 30000) == 1 && ::read(fd, &c, 1) == 1 && c != '\n')
      line += c;
    if (line.rfind("PORT ", 0) == 0)
      m_iPort = std::atoi(line.c_str() + 5);
  }

  pid_t m_Pid = -1;
  int m_iInput = -1;
  int m_iPort = 0;
  std::string m_sFolder;
};

#ifdef KALVEX_CODEC_LIBRARY
// A front end that encodes its login answers with a fresh key pair; replyKey takes the key with
// which the client decodes them.
inline CWebServerProcess* startEncodingWebServer(const std::string& scheme, const std::string& bodyKey,
                                                 std::string& replyKey)
{
  char key1[80], key2[80];
  cGenKeyPair(128, key1, sizeof(key1), key2, sizeof(key2));
  replyKey = key1;
  return new CWebServerProcess(scheme, bodyKey, KALVEX_CODEC_LIBRARY, key2);
}
#endif
