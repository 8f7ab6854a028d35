/*
 * Checks the object that owns the remote console: when a start request creates, keeps, replaces or
 * refuses one, and which log line each outcome leaves. The requests come either as a settings
 * struct through startFromSettings or as separate values through startRemoteConsole, and console()
 * is null after a failure. Reading the settings from a configuration file is tested apart from the
 * host. Ports are mostly 0, so the system picks a free one and the tests ask the console for it.
 */
#include "app/console/RemoteConsole.h"
#include "app/console/RemoteConsoleHost.h"
#include "interfaces/common/CfgReader.h"
#include "tests/app/console/ConsoleClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace NetConsoleSpace;
using ConsoleTest::CClient;

namespace
{
class RemoteConsoleHost : public ::testing::Test
{
protected:
  // The host's callbacks reach m_uNow and m_Log through this. Both are declared before m_Host, so
  // they are built before it and destroyed after it.
  std::atomic<std::uint32_t> m_uNow{1000};
  std::vector<std::string> m_Log;
  CRemoteConsoleHost m_Host{[this](const std::string& line) { m_Log.push_back(line); },
                            [this] { return m_uNow.load(); }};
};
} // namespace

TEST_F(RemoteConsoleHost, StartsIgnoresAndRestarts)
{
  // Default settings leave the service off, without any log line.
  SRemoteConsoleSettings settings;
  EXPECT_EQ(m_Host.startFromSettings(settings), RCSTART_DISABLED);
  EXPECT_EQ(m_Host.console(), nullptr);
  EXPECT_TRUE(m_Log.empty());

  settings.m_iStart = 1;
  settings.m_iPort = 0; // the system picks a free one
  settings.m_sLogin = "admin";
  settings.m_sPassword = "pw";
  ASSERT_EQ(m_Host.startFromSettings(settings), RCSTART_STARTED);
  CRemoteConsole* first = m_Host.console();
  ASSERT_NE(first, nullptr);
  // The start line names the port the system picked, not the 0 asked for.
  ASSERT_NE(first->getListenPort(), 0);
  EXPECT_EQ(m_Log.back(), "Remote Console service started on 127.0.0.1 port " + std::to_string(first->getListenPort()) + "\n");

  // The same settings again keep the running console, which the unchanged pointer shows.
  EXPECT_EQ(m_Host.startFromSettings(settings), RCSTART_IGNORED);
  EXPECT_EQ(m_Host.console(), first);
  EXPECT_EQ(m_Log.back(), "NOTICE: Ignoring Remote Console start request, because already started.");

  // Only the password differs: a new console.
  settings.m_sPassword = "pw2";
  ASSERT_EQ(m_Host.startFromSettings(settings), RCSTART_STARTED);
  // Guards the index below: with fewer than two lines, size() - 2 would wrap round to a huge
  // number.
  ASSERT_GE(m_Log.size(), 2u);
  EXPECT_EQ(m_Log[m_Log.size() - 2], "NOTICE: Got new settings for Remote Console, restarting.");
  EXPECT_EQ(m_Log.back(),
            "Remote Console service started on 127.0.0.1 port " + std::to_string(m_Host.console()->getListenPort()) + "\n");

  // The credentials are in place from the first connection on.
  CClient client;
  ASSERT_TRUE(client.connectTo(m_Host.console()->getListenPort()));
  EXPECT_EQ(client.command("auth admin pw2"), "STATUS=1");
}

TEST_F(RemoteConsoleHost, FailureLeavesNoConsole)
{
  // Holds a loopback port for the whole test, so the host's bind to the same one must fail.
  CRemoteConsole other;
  other.setCredentials("a", "b");
  ASSERT_TRUE(other.startService("127.0.0.1", 0));
  const int taken = other.getListenPort();
  EXPECT_EQ(m_Host.startRemoteConsole("127.0.0.1", "admin", "pw", taken), RCSTART_FAILED);
  EXPECT_EQ(m_Host.console(), nullptr);
  EXPECT_EQ(m_Log.back(), "Failed to start Remote Console service on 127.0.0.1 port " + std::to_string(taken) +
                            ": bind: Address already in use\n");
  EXPECT_EQ(m_Host.startRemoteConsole("no address", "admin", "pw", 0), RCSTART_FAILED);
  EXPECT_EQ(m_Log.back(), "Failed to start Remote Console service on no address port 0: 'no address' is not an IPv4 address\n");
  // A port that does not fit 16 bits is not wrapped into another one.
  EXPECT_EQ(m_Host.startRemoteConsole("127.0.0.1", "admin", "pw", 70000 + taken), RCSTART_FAILED);
  EXPECT_EQ(m_Log.back(), "Failed to start Remote Console service on 127.0.0.1 port " + std::to_string(70000 + taken) +
                            ": port " + std::to_string(70000 + taken) + " is outside 0..65535\n");
  // An address that is not this machine's.
  EXPECT_EQ(m_Host.startRemoteConsole("192.0.2.1", "admin", "pw", 0), RCSTART_FAILED);
  EXPECT_EQ(m_Log.back(), "Failed to start Remote Console service on 192.0.2.1 port 0: bind: Cannot assign requested address\n");
  // A later start with good settings works, even though the remembered ones never ran.
  EXPECT_EQ(m_Host.startRemoteConsole("127.0.0.1", "admin", "pw", 0), RCSTART_STARTED);
  EXPECT_NE(m_Host.console(), nullptr);
}

TEST(RemoteConsoleSettings, ReadFromTheSdsWithDefaults)
{
  // Without a reader the defaults apply, and the port's key is the one of the common settings
  // instead of RconPort.
  SRemoteConsoleSettings none = readRemoteConsoleSettings(nullptr);
  EXPECT_EQ(none.m_iStart, 0);
  EXPECT_EQ(none.m_sAddress, "127.0.0.1");
  EXPECT_EQ(none.m_iPort, 8991);
  EXPECT_EQ(none.m_sPortKey, "system\\rcon_port");

  // A writable array, because mkstemp replaces the six X in place.
  char path[] = "/tmp/console_sds_XXXXXX";
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = "RconStart = 1\nRconIP = \"127.0.0.1\"\nRconPort = 8992\n"
                           "RconLogin = \"admin\"\nRconPassword = \"two words\"\n";
  ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
  ::close(fd);
  CFGREADER reader(path);
  SRemoteConsoleSettings sds = readRemoteConsoleSettings(&reader);
  ::unlink(path);
  EXPECT_EQ(sds.m_iStart, 1);
  EXPECT_EQ(sds.m_sAddress, "127.0.0.1");
  EXPECT_EQ(sds.m_iPort, 8992);
  // The key follows the source of the port, so a later complaint can name the entry the operator
  // has to change.
  EXPECT_EQ(sds.m_sPortKey, "RconPort");
  EXPECT_EQ(sds.m_sLogin, "admin");
  EXPECT_EQ(sds.m_sPassword, "two words");
}

TEST_F(RemoteConsoleHost, PortsThatDoNotFitAreRefusedNamingTheirKey)
{
  const struct
  {
    int m_iPort;
    const char* m_pKey;
  } cases[] = {{70000, "RconPort"}, {-1, "RconPort"}, {65536, "system\\rcon_port"}};
  for (const auto& c : cases)
  {
    SRemoteConsoleSettings settings;
    settings.m_iStart = 1;
    settings.m_iPort = c.m_iPort;
    settings.m_sPortKey = c.m_pKey;
    // Through the settings the refusal quotes key and value, while startRemoteConsole reports the
    // address and the port.
    EXPECT_EQ(m_Host.startFromSettings(settings), RCSTART_FAILED);
    EXPECT_EQ(m_Host.console(), nullptr);
    EXPECT_EQ(m_Log.back(), "!!! ERROR: Remote Console not started: " + std::string(c.m_pKey) + " = " +
                              std::to_string(c.m_iPort) + " is not a port (1..65535, or 0 for a free one)");
  }
}
