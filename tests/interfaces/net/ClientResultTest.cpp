// A client takes user-command results only for requests it made.
#include "RawPeer.h"
#include "interfaces/net/Client.h"
#include "interfaces/net/NetProtocol.h"
#include "interfaces/net/NetSocket.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

TEST(NetClientResult, ResultBeforeAnyRequestIsIgnored)
{
  // A hand-made hub: challenge, welcome, then a result nobody asked for.
  int boundPort = 0;
  int listener = NetSocket::listenTcp("127.0.0.1", 0, boundPort);
  ASSERT_GE(listener, 0);
  // The hub needs its own thread because connect waits for its challenge and welcome.
  std::thread hub([&] {
    SNetCmdFrame result;
    result.m_uSerial = 0;
    result.m_uId = 8;
    result.m_uFlag = 1;
    std::vector<std::uint8_t> unasked;
    encodeCmd(unasked, NETMSG_CMD_RESULT, result);
    int fd = acceptAsHandMadeHub(listener, 5, unasked);
    // Keeps the connection open for a while, so the client can read the result before the close.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    close(fd);
  });
  CClient client(SNetInfo("QAV Client", "", 28000));
  ASSERT_TRUE(client.connect((":" + std::to_string(boundPort)).c_str()));
  // Ends once recv reports the closed connection, or after about two seconds.
  for (int round = 0; round < 2000 && client.recv(0.0f); ++round)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(client.isConnected());
  // The thread uses the listener and locals by reference, so it is joined before the listener
  // closes.
  hub.join();
  close(listener);
}
