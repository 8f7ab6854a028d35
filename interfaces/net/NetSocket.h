#pragma once
// Thin IPv4 socket helpers of the network library.
#include <netinet/in.h>

#include <string>

namespace NetSocket
{
// "host:port", ":port" (loopback) or "host" (default port); false on a malformed text.
bool parseAddress(const std::string& text, int defaultPort, std::string& host, int& port);
// IPv4 address of host; empty host and "localhost" are loopback.
bool resolve(const std::string& host, int port, sockaddr_in& out);
// Listening TCP socket (non-blocking) on ip:port (empty ip = any); port 0 picks a free one.
int listenTcp(const std::string& ip, int port, int& boundPort);
// Bound UDP socket (non-blocking) on ip:port.
int bindUdp(const std::string& ip, int port, int& boundPort);
// Connected non-blocking TCP socket from bindIp (empty: any), or -1 after timeoutMs.
int connectTcp(const sockaddr_in& to, int timeoutMs, const std::string& bindIp = "");
bool setNonBlocking(int fd);
void setNoDelay(int fd);
// Lets the kernel notice a peer machine that vanished without closing (about a minute).
void setKeepAlive(int fd);
// Waits until fd is readable; false on timeout or error.
bool waitReadable(int fd, int timeoutMs);
// Writes all bytes to a blocking or non-blocking socket within timeoutMs.
bool sendAll(int fd, const void* data, std::size_t size, int timeoutMs);
void closeSocket(int& fd);
// First non-loopback IPv4 address of this machine, else "127.0.0.1".
std::string primaryAddress();
std::string toText(const sockaddr_in& address);
} // namespace NetSocket
