#pragma once
// Wire format of the hub protocol.
//
// TCP frame: u32 body length (1..NET_MAX_FRAME), body = u8 message type + fields.
// UDP datagram: u8 kind, u8 0, u16 net index, u64 session token, u32 sequence number (data
// datagrams: a client counts each from 1 and the hub drops any not newer than the last it took;
// the hub counts per round, and a client drops any older than the last it took), then for data datagrams records
// of u16 length + packet body (the PACKET fields without the type byte), for the bind cookie and
// its echo the u64 cookie. An address is bound only after it has echoed the cookie sent to it.
// All values little-endian. Decoders check every length; a frame that breaks the limits
// closes that one connection.
#include "interfaces/net/NetTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint32_t NET_MAX_FRAME = 70000;
constexpr std::uint16_t NET_PROTOCOL_VERSION = 1;
constexpr std::size_t NET_NONCE_SIZE = 32;
constexpr std::size_t NET_PROOF_SIZE = 32;
constexpr std::size_t NET_UDP_HEADER = 16;
constexpr std::size_t NET_UDP_MAX = 1400;
constexpr std::size_t NET_MAX_NAME = 255;

enum ENetMessage : std::uint8_t
{
  NETMSG_CHALLENGE = 1, // hub: version, password flag, nonce
  NETMSG_JOIN,          // client: version, proof flags, proofs, name
  NETMSG_WELCOME,       // hub: index, token, udp port
  NETMSG_REFUSE,        // hub: reason
  NETMSG_ACTIVATE,      // client: start object traffic
  NETMSG_PACKET,        // client: target + header + payload; hub: header + payload
  NETMSG_DELETE,        // gid
  NETMSG_PEER_LEFT,     // hub: index
  NETMSG_KICKED,        // hub: reason
  NETMSG_PING,          // hub: serial
  NETMSG_PONG,          // client: serial
  NETMSG_PING_TABLE,    // hub: count, (index, ms)...
  NETMSG_CMD_REGISTER,  // client: id, password flag, name
  NETMSG_CMD_REQUEST,   // client: serial, id, proof flag, proof
  NETMSG_CMD_QUERY,     // hub to the registrant: serial, requester, id, proof flag, proof, nonce
  NETMSG_CMD_ANSWER,    // registrant: serial, requester, id, answered, data
  NETMSG_CMD_RESULT,    // hub to the requester: serial, id, answered, data
  NETMSG_RECV_LIMIT,    // client: bytes per second the hub may send it unreliably (0 = no limit)
  NETMSG_BYE,           // client leaves
  NETMSG_COUNT
};

enum ENetUdpKind : std::uint8_t
{
  NETUDP_BIND = 1,
  NETUDP_BIND_ACK,
  NETUDP_DATA,
  NETUDP_BIND_COOKIE, // hub: the cookie the address must echo
  NETUDP_BIND_ECHO,   // client: the cookie, from the address to bind
};

enum ENetRefuse : std::uint8_t
{
  NETREFUSE_VERSION = 1,
  NETREFUSE_PASSWORD,
  NETREFUSE_FULL,
  NETREFUSE_LOCAL_TAKEN,
  NETREFUSE_BUSY, // too many joins under way, from the address or overall
};

enum ENetKick : std::uint8_t
{
  NETKICK_ADMIN = 1,
  NETKICK_BEHIND,
  NETKICK_PROTOCOL,
  NETKICK_SHUTDOWN,
  NETKICK_FLOOD, // reliable traffic over the sender's budget
  NETKICK_OBJECTS, // kept naming new objects beyond its budget
};

// Appends little-endian fields to a byte vector.
class CNetWriter
{
public:
  explicit CNetWriter(std::vector<std::uint8_t>& out) : m_Out(out) {}

  void u8(std::uint8_t v) { m_Out.push_back(v); }
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  void u64(std::uint64_t v);
  void bytes(const void* data, std::size_t size);
  void str(const std::string& text); // u8 length + bytes, cut at NET_MAX_NAME

  // Starts a TCP frame of the given type; endFrame patches its length.
  std::size_t beginFrame(ENetMessage type);
  void endFrame(std::size_t start);

private:
  std::vector<std::uint8_t>& m_Out;
};

// Reads little-endian fields; any read past the end fails and latches.
class CNetReader
{
public:
  CNetReader(const std::uint8_t* data, std::size_t size) : m_pData(data), m_uSize(size) {}

  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  std::uint64_t u64();
  bool bytes(void* out, std::size_t size);
  const std::uint8_t* skip(std::size_t size);
  std::string str();

  bool ok() const { return m_bOk; }
  std::size_t remaining() const { return m_uSize - m_uPos; }
  bool atEnd() const { return m_bOk && m_uPos == m_uSize; }

private:
  const std::uint8_t* m_pData;
  std::size_t m_uSize;
  std::size_t m_uPos = 0;
  bool m_bOk = true;
};

// Splits a TCP byte stream into frame bodies.
class CNetFrameBuffer
{
public:
  // Appends received bytes.
  void push(const void* data, std::size_t size);
  // Next complete body (type byte first), valid until the next push or next call;
  // false when none is complete or the stream broke the limits (then failed() is true).
  bool next(const std::uint8_t*& body, std::size_t& size);
  bool failed() const { return m_bFailed; }
  std::size_t buffered() const { return m_Data.size() - m_uRead; }

private:
  std::vector<std::uint8_t> m_Data;
  std::size_t m_uRead = 0;
  bool m_bFailed = false;
};

struct SNetChallenge
{
  std::uint16_t m_uVersion = NET_PROTOCOL_VERSION;
  std::uint8_t m_uNeedPassword = 0;
  std::uint8_t m_Nonce[NET_NONCE_SIZE] = {};
};

enum ENetJoinFlags : std::uint8_t
{
  NETJOIN_PASSWORD = 1,
  NETJOIN_LOCAL = 2,
};

struct SNetJoin
{
  std::uint16_t m_uVersion = NET_PROTOCOL_VERSION;
  std::uint8_t m_uFlags = 0;
  std::uint8_t m_Proof[NET_PROOF_SIZE] = {};
  std::uint8_t m_LocalProof[NET_PROOF_SIZE] = {};
  std::string m_sName;
};

struct SNetWelcome
{
  std::uint16_t m_uIndex = 0;
  std::uint64_t m_uToken = 0;
  std::uint16_t m_uUdpPort = 0;
};

// An object packet as it travels; the payload points into the frame it came from.
struct SNetPacketFrame
{
  std::uint16_t m_uTarget = NET_TARGET_ALL; // only on the way to the hub
  SNetPacketHeader m_Header;
  const std::uint8_t* m_pPayload = nullptr;
  std::size_t m_uSize = 0;
};

struct SNetCmdFrame
{
  std::uint32_t m_uSerial = 0;
  std::uint16_t m_uPeer = 0; // requester
  std::uint8_t m_uId = 0;
  std::uint8_t m_uFlag = 0;  // password flag, proof flag or answered flag
  std::uint8_t m_Proof[NET_PROOF_SIZE] = {};
  std::uint8_t m_Nonce[NET_NONCE_SIZE] = {};
  std::string m_sName;
  const std::uint8_t* m_pData = nullptr;
  std::size_t m_uSize = 0;
};

struct SNetUdpHeader
{
  std::uint8_t m_uKind = 0;
  std::uint16_t m_uIndex = 0;
  std::uint64_t m_uToken = 0;
  std::uint32_t m_uSequence = 0;
};

// Whether sequence number a comes after b (serial number arithmetic: the counter may wrap).
inline bool isNewerSequence(std::uint32_t a, std::uint32_t b)
{
  return std::int32_t(a - b) > 0;
}

// Encoders append one whole frame; decoders take a frame body without its type byte.
void encodeChallenge(std::vector<std::uint8_t>& out, const SNetChallenge& msg);
bool decodeChallenge(CNetReader& in, SNetChallenge& msg);
void encodeJoin(std::vector<std::uint8_t>& out, const SNetJoin& msg);
bool decodeJoin(CNetReader& in, SNetJoin& msg);
void encodeWelcome(std::vector<std::uint8_t>& out, const SNetWelcome& msg);
bool decodeWelcome(CNetReader& in, SNetWelcome& msg);
// withTarget: the client's form (target first).
void encodePacketBody(std::vector<std::uint8_t>& out, const SNetPacketFrame& msg, bool withTarget);
bool decodePacketBody(CNetReader& in, SNetPacketFrame& msg, bool withTarget);
void encodePacket(std::vector<std::uint8_t>& out, const SNetPacketFrame& msg, bool withTarget);
void encodeSmall(std::vector<std::uint8_t>& out, ENetMessage type); // no fields
void encodeU8(std::vector<std::uint8_t>& out, ENetMessage type, std::uint8_t value);
void encodeU16(std::vector<std::uint8_t>& out, ENetMessage type, std::uint16_t value);
void encodeU32(std::vector<std::uint8_t>& out, ENetMessage type, std::uint32_t value);
void encodeCmd(std::vector<std::uint8_t>& out, ENetMessage type, const SNetCmdFrame& msg);
bool decodeCmd(CNetReader& in, ENetMessage type, SNetCmdFrame& msg);
void encodePingTable(std::vector<std::uint8_t>& out, const std::vector<std::pair<std::uint16_t, std::uint16_t>>& table);
bool decodePingTable(CNetReader& in, std::vector<std::pair<std::uint16_t, std::uint16_t>>& table);
void encodeUdpHeader(std::vector<std::uint8_t>& out, const SNetUdpHeader& header);
bool decodeUdpHeader(CNetReader& in, SNetUdpHeader& header);
