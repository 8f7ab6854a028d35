/*
 * Turns network messages into bytes and back, with integers low byte first. A stream frame is a
 * 4-byte length, a type byte and the fields. Encoders append whole frames through CNetWriter;
 * received bytes collect in CNetFrameBuffer, which cuts out frame bodies for the decoders to read
 * with CNetReader. After a short read the reader stays failed and yields zeros, so a decoder can
 * read all its fields and test once at the end. Encoder and decoder of a message must keep the
 * same fields in the same order.
 */
#include "interfaces/net/NetProtocol.h"

#include <algorithm>

void CNetWriter::u16(std::uint16_t v)
{
  m_Out.push_back(std::uint8_t(v));
  m_Out.push_back(std::uint8_t(v >> 8));
}

void CNetWriter::u32(std::uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    m_Out.push_back(std::uint8_t(v >> (8 * i)));
}

void CNetWriter::u64(std::uint64_t v)
{
  for (int i = 0; i < 8; ++i)
    m_Out.push_back(std::uint8_t(v >> (8 * i)));
}

void CNetWriter::bytes(const void* data, std::size_t size)
{
  auto* p = static_cast<const std::uint8_t*>(data);
  if (size)
    m_Out.insert(m_Out.end(), p, p + size);
}

void CNetWriter::str(const std::string& text)
{
  // The length goes out as one byte, so NET_MAX_NAME must not pass 255. Longer text is cut without
  // notice.
  std::size_t size = std::min(text.size(), NET_MAX_NAME);
  u8(std::uint8_t(size));
  bytes(text.data(), size);
}

// Four zero bytes hold the place of the length, which is unknown until endFrame(). The start is
// returned as an offset because a pointer would not survive the growth of m_Out.
std::size_t CNetWriter::beginFrame(ENetMessage type)
{
  std::size_t start = m_Out.size();
  u32(0);
  u8(type);
  return start;
}

void CNetWriter::endFrame(std::size_t start)
{
  // The length leaves out its own four bytes but counts the type byte: a frame with one u16 has
  // length 3 and takes 7 bytes.
  std::uint32_t length = std::uint32_t(m_Out.size() - start - 4);
  for (int i = 0; i < 4; ++i)
    m_Out[start + i] = std::uint8_t(length >> (8 * i));
}

const std::uint8_t* CNetReader::skip(std::size_t size)
{
  // Comparing with the bytes left avoids the overflow that m_uPos + size could have. One failure
  // is final, so later fields are not read from the wrong place.
  if (!m_bOk || size > m_uSize - m_uPos)
  {
    m_bOk = false;
    return nullptr;
  }
  const std::uint8_t* at = m_pData + m_uPos;
  m_uPos += size;
  return at;
}

std::uint8_t CNetReader::u8()
{
  const std::uint8_t* p = skip(1);
  return p ? p[0] : 0;
}

std::uint16_t CNetReader::u16()
{
  const std::uint8_t* p = skip(2);
  // Bytes 0x34 0x12 give 0x1234.
  return p ? std::uint16_t(p[0] | (p[1] << 8)) : 0;
}

std::uint32_t CNetReader::u32()
{
  const std::uint8_t* p = skip(4);
  if (!p)
    return 0;
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= std::uint32_t(p[i]) << (8 * i);
  return v;
}

std::uint64_t CNetReader::u64()
{
  const std::uint8_t* p = skip(8);
  if (!p)
    return 0;
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i)
    v |= std::uint64_t(p[i]) << (8 * i);
  return v;
}

bool CNetReader::bytes(void* out, std::size_t size)
{
  const std::uint8_t* p = skip(size);
  // On a failed read, out keeps whatever the caller had there.
  if (p && size)
    std::copy(p, p + size, static_cast<std::uint8_t*>(out));
  return p != nullptr;
}

std::string CNetReader::str()
{
  std::size_t size = u8();
  const std::uint8_t* p = skip(size);
  // A failed read and an empty text both give an empty string; only the reader's state tells them
  // apart.
  return p ? std::string(reinterpret_cast<const char*>(p), size) : std::string();
}

void CNetFrameBuffer::push(const void* data, std::size_t size)
{
  if (m_bFailed || !size)
    return;
  // Drop what was already handed out before growing.
  if (m_uRead && (m_uRead == m_Data.size() || m_uRead > 65536))
  {
    // Waiting until everything is read, or more than 64 KB is, keeps the shifting of unread bytes
    // rare. Both this and the insert below can move the data, so a body from next() must be used
    // up before the next push.
    m_Data.erase(m_Data.begin(), m_Data.begin() + std::ptrdiff_t(m_uRead));
    m_uRead = 0;
  }
  auto* p = static_cast<const std::uint8_t*>(data);
  m_Data.insert(m_Data.end(), p, p + size);
}

bool CNetFrameBuffer::next(const std::uint8_t*& body, std::size_t& size)
{
  if (m_bFailed || m_Data.size() - m_uRead < 4)
    return false;
  const std::uint8_t* p = m_Data.data() + m_uRead;
  std::uint32_t length = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                         (std::uint32_t(p[3]) << 24);
  // A zero length lacks even the type byte, and an oversized one would keep the buffer growing
  // while it waits. The next frame's start cannot be found after either, so the failure is
  // lasting: push() ignores input and next() answers false.
  if (length == 0 || length > NET_MAX_FRAME)
  {
    m_bFailed = true;
    return false;
  }
  // m_uRead has not moved yet, so the length is simply read again on the next call. With length
  // 10, this waits until 14 bytes are there.
  if (m_Data.size() - m_uRead - 4 < length)
    return false;
  // The body points into the buffer and starts with the type byte, which the caller must read
  // before handing the rest to a decoder.
  body = p + 4;
  size = length;
  m_uRead += 4 + length;
  return true;
}

void encodeChallenge(std::vector<std::uint8_t>& out, const SNetChallenge& msg)
{
  CNetWriter w(out);
  std::size_t start = w.beginFrame(NETMSG_CHALLENGE);
  w.u16(msg.m_uVersion);
  w.u8(msg.m_uNeedPassword);
  w.bytes(msg.m_Nonce, NET_NONCE_SIZE);
  w.endFrame(start);
}

bool decodeChallenge(CNetReader& in, SNetChallenge& msg)
{
  msg.m_uVersion = in.u16();
  msg.m_uNeedPassword = in.u8();
  in.bytes(msg.m_Nonce, NET_NONCE_SIZE);
  return in.atEnd();
}

void encodeJoin(std::vector<std::uint8_t>& out, const SNetJoin& msg)
{
  CNetWriter w(out);
  std::size_t start = w.beginFrame(NETMSG_JOIN);
  w.u16(msg.m_uVersion);
  w.u8(msg.m_uFlags);
  w.bytes(msg.m_Proof, NET_PROOF_SIZE);
  w.bytes(msg.m_LocalProof, NET_PROOF_SIZE);
  w.str(msg.m_sName);
  w.endFrame(start);
}

bool decodeJoin(CNetReader& in, SNetJoin& msg)
{
  msg.m_uVersion = in.u16();
  msg.m_uFlags = in.u8();
  in.bytes(msg.m_Proof, NET_PROOF_SIZE);
  in.bytes(msg.m_LocalProof, NET_PROOF_SIZE);
  msg.m_sName = in.str();
  return in.atEnd();
}

void encodeWelcome(std::vector<std::uint8_t>& out, const SNetWelcome& msg)
{
  CNetWriter w(out);
  std::size_t start = w.beginFrame(NETMSG_WELCOME);
  w.u16(msg.m_uIndex);
  w.u64(msg.m_uToken);
  w.u16(msg.m_uUdpPort);
  w.endFrame(start);
}

bool decodeWelcome(CNetReader& in, SNetWelcome& msg)
{
  msg.m_uIndex = in.u16();
  msg.m_uToken = in.u64();
  msg.m_uUdpPort = in.u16();
  // The fields are already filled when this fails, so msg must not be used on false.
  return in.atEnd() && msg.m_uIndex < NET_MAX_INDEX;
}

void encodePacketBody(std::vector<std::uint8_t>& out, const SNetPacketFrame& msg, bool withTarget)
{
  CNetWriter w(out);
  // Nothing in the bytes tells whether a target is present, so both ends must agree on withTarget;
  // a mismatch shifts the header by two bytes.
  if (withTarget)
    w.u16(msg.m_uTarget);
  SNetPacketHeader header = msg.m_Header;
  // The length is set in a copy from m_uSize, so the caller's header may hold an outdated one.
  header.setLength(std::uint16_t(msg.m_uSize));
  w.bytes(header.m_Bytes, SNetPacketHeader::SIZE);
  w.bytes(msg.m_pPayload, msg.m_uSize);
}

bool decodePacketBody(CNetReader& in, SNetPacketFrame& msg, bool withTarget)
{
  if (withTarget)
    msg.m_uTarget = in.u16();
  if (!in.bytes(msg.m_Header.m_Bytes, SNetPacketHeader::SIZE))
    return false;
  msg.m_uSize = msg.m_Header.getLength();
  int mode = msg.m_Header.getMode();
  // The payload must fill the rest of the input exactly: a header length of 20 with 19 or 21 bytes
  // left is refused.
  if (msg.m_uSize > NET_MAX_PACKET || msg.m_uSize != in.remaining() || mode < NETMODE_FREQUENT ||
      mode > NETMODE_MESSAGE || msg.m_Header.getSlot() >= NET_MAX_CHANNELS)
    return false;
  // The payload is not copied; msg points into the input and must not outlive it.
  msg.m_pPayload = in.skip(msg.m_uSize);
  return in.atEnd();
}

void encodePacket(std::vector<std::uint8_t>& out, const SNetPacketFrame& msg, bool withTarget)
{
  CNetWriter w(out);
  std::size_t start = w.beginFrame(NETMSG_PACKET);
  // The body is appended by a second writer on the same vector, so it lands inside the frame begun
  // here.
  encodePacketBody(out, msg, withTarget);
  w.endFrame(start);
}

void encodeSmall(std::vector<std::uint8_t>& out, ENetMessage type)
{
  CNetWriter w(out);
  // The type byte is the whole body: length 1, five bytes in all.
  w.endFrame(w.beginFrame(type));
}

void encodeU8(std::vector<std::uint8_t>& out, ENetMessage type, std::uint8_t value)
{
  CNetWriter w(out);
  std::size_t start = w.beginFrame(type);
  w.u8(value);
  w.endFrame(start);
}

void encodeU16(std::vector<std::uint8_t>& out, ENetMessage type, std::uint16_t value)
{
  CNetWriter w(out);
  std::size_t start = w.beginFrame(type);
  w.u16(value);
  w.endFrame(start);
}

void encodeU32(std::vector<std::uint8_t>& out, ENetMessage type, std::uint32_t value)
{
  CNetWriter w(out);
  std::size_t start = w.beginFrame(type);
  w.u32(value);
  w.endFrame(start);
}

void encodeCmd(std::vector<std::uint8_t>& out, ENetMessage type, const SNetCmdFrame& msg)
{
  CNetWriter w(out);
  std::size_t start = w.beginFrame(type);
  // Each type writes only the fields it uses. A type not listed gives a frame without fields,
  // which decodeCmd() refuses.
  switch (type)
  {
  case NETMSG_CMD_REGISTER:
    w.u8(msg.m_uId);
    w.u8(msg.m_uFlag);
    w.str(msg.m_sName);
    break;
  case NETMSG_CMD_REQUEST:
    w.u32(msg.m_uSerial);
    w.u8(msg.m_uId);
    w.u8(msg.m_uFlag);
    w.bytes(msg.m_Proof, NET_PROOF_SIZE);
    break;
  case NETMSG_CMD_QUERY:
    w.u32(msg.m_uSerial);
    w.u16(msg.m_uPeer);
    w.u8(msg.m_uId);
    w.u8(msg.m_uFlag);
    w.bytes(msg.m_Proof, NET_PROOF_SIZE);
    w.bytes(msg.m_Nonce, NET_NONCE_SIZE);
    break;
  case NETMSG_CMD_ANSWER:
  case NETMSG_CMD_RESULT:
    w.u32(msg.m_uSerial);
    // An answer names the peer and a result does not; otherwise the two layouts are the same.
    if (type == NETMSG_CMD_ANSWER)
      w.u16(msg.m_uPeer);
    w.u8(msg.m_uId);
    w.u8(msg.m_uFlag);
    // m_uSize must fit this 16-bit field and stay within NET_MAX_BUFFER, or decodeCmd() cannot
    // accept the frame.
    w.u16(std::uint16_t(msg.m_uSize));
    w.bytes(msg.m_pData, msg.m_uSize);
    break;
  default:
    break;
  }
  w.endFrame(start);
}

bool decodeCmd(CNetReader& in, ENetMessage type, SNetCmdFrame& msg)
{
  switch (type)
  {
  case NETMSG_CMD_REGISTER:
    msg.m_uId = in.u8();
    msg.m_uFlag = in.u8();
    msg.m_sName = in.str();
    break;
  case NETMSG_CMD_REQUEST:
    msg.m_uSerial = in.u32();
    msg.m_uId = in.u8();
    msg.m_uFlag = in.u8();
    in.bytes(msg.m_Proof, NET_PROOF_SIZE);
    break;
  case NETMSG_CMD_QUERY:
    msg.m_uSerial = in.u32();
    msg.m_uPeer = in.u16();
    msg.m_uId = in.u8();
    msg.m_uFlag = in.u8();
    in.bytes(msg.m_Proof, NET_PROOF_SIZE);
    in.bytes(msg.m_Nonce, NET_NONCE_SIZE);
    break;
  case NETMSG_CMD_ANSWER:
  case NETMSG_CMD_RESULT:
  {
    msg.m_uSerial = in.u32();
    if (type == NETMSG_CMD_ANSWER)
      msg.m_uPeer = in.u16();
    msg.m_uId = in.u8();
    msg.m_uFlag = in.u8();
    msg.m_uSize = in.u16();
    if (msg.m_uSize > NET_MAX_BUFFER)
      return false;
    // The data stays in the input's buffer, so it lasts only as long as that does.
    msg.m_pData = in.skip(msg.m_uSize);
    break;
  }
  default:
    return false;
  }
  // The peer is tested for every type. Types that carry none leave m_uPeer as it came in, so msg
  // should be a fresh one.
  return in.atEnd() && msg.m_uPeer < NET_MAX_INDEX;
}

void encodePingTable(std::vector<std::uint8_t>& out, const std::vector<std::pair<std::uint16_t, std::uint16_t>>& table)
{
  CNetWriter w(out);
  std::size_t start = w.beginFrame(NETMSG_PING_TABLE);
  w.u16(std::uint16_t(table.size()));
  for (const auto& [index, ms] : table)
  {
    w.u16(index);
    w.u16(ms);
  }
  w.endFrame(start);
}

bool decodePingTable(CNetReader& in, std::vector<std::pair<std::uint16_t, std::uint16_t>>& table)
{
  std::size_t count = in.u16();
  // An entry takes four bytes, so a count of 3 needs exactly 12 bytes left. Testing this before
  // the loop keeps a false count from growing the table.
  if (!in.ok() || count > NET_MAX_INDEX || count * 4 != in.remaining())
    return false;
  table.clear();
  for (std::size_t i = 0; i < count; ++i)
  {
    std::uint16_t index = in.u16();
    std::uint16_t ms = in.u16();
    // Entries before the bad one are already in the table, so the caller must discard it on false.
    if (index >= NET_MAX_INDEX)
      return false;
    table.emplace_back(index, ms);
  }
  return in.atEnd();
}

void encodeUdpHeader(std::vector<std::uint8_t>& out, const SNetUdpHeader& header)
{
  // A datagram has no length in front; it starts with these 16 bytes: kind, a filler byte that the
  // decoder ignores, index, token and sequence.
  CNetWriter w(out);
  w.u8(header.m_uKind);
  w.u8(0);
  w.u16(header.m_uIndex);
  w.u64(header.m_uToken);
  w.u32(header.m_uSequence);
}

bool decodeUdpHeader(CNetReader& in, SNetUdpHeader& header)
{
  header.m_uKind = in.u8();
  in.u8();
  header.m_uIndex = in.u16();
  header.m_uToken = in.u64();
  header.m_uSequence = in.u32();
  // Tests ok() instead of atEnd(), because content may follow the header; the reader is left at
  // its first byte.
  return in.ok() && header.m_uIndex < NET_MAX_INDEX && header.m_uKind >= NETUDP_BIND &&
         header.m_uKind <= NETUDP_BIND_ECHO;
}
