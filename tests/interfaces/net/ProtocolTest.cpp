/*
 * Exercises the protocol code on bytes and objects built in the test, without connecting to a hub,
 * from the bottom layer up: header bits, stream frames, packet bodies, proofs, packet buffers and
 * then objects with their channels. The object tests hand packets straight to receive or parse, or
 * catch what is sent in a recording sender. Objects reach their controller through the shared
 * depot CGNetPacketDepot::sm_p, so a test that sends or reads errors installs its controller
 * before it builds the object, and lets the object go before it calls forget.
 */
#include "fuzz/ParseAll.h"
#include "interfaces/net/NetAuth.h"
#include "interfaces/net/NetObject.h"
#include "interfaces/net/NetObjectController.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetPacketDepot.h"
#include "interfaces/net/NetProtocol.h"
#include "peer/TestObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(NetHeader, LayoutAsReceiversReadIt)
{
  // The low 10 bits of a gid are the creator's index, the 22 above them the sequence; both values
  // here have bits set near the top of their field, so a field cut short would show.
  std::uint32_t gid = (0x2ABCDEu << 10) | 0x155;
  SNetPacketHeader header = SNetPacketHeader::make(gid, 0xDEADBEEF, 5, NETMODE_STATE);
  header.setLength(0x0102);
  header.setSerial(0x0304);
  // Little-endian throughout. The first word, 0x0D55, is index 0x155 with the mode from bit 10 up.
  // The next four bytes, 0x016ABCDE, are sequence 0x2ABCDE plus slot 5 above its 22 bits (5 << 22
  // is 0x01400000). Type id, length and serial follow.
  const std::uint8_t expected[14] = {0x55, 0x0D, 0xDE, 0xBC, 0x6A, 0x01, 0xEF, 0xBE, 0xAD, 0xDE, 0x02, 0x01, 0x04, 0x03};
  EXPECT_EQ(0, std::memcmp(expected, header.m_Bytes, 14));

  // What a receiver that holds no such object reads: index, sequence, type id.
  const std::uint8_t* b = header.m_Bytes;
  std::uint64_t first8 = 0;
  // Put together byte by byte, so the check does not depend on the byte order or alignment rules
  // of the machine.
  for (int i = 0; i < 8; ++i)
    first8 |= std::uint64_t(b[i]) << (8 * i);
  EXPECT_EQ(0x155u, (b[0] | (b[1] << 8)) & 0x3FF);
  EXPECT_EQ(0x2ABCDEu, (first8 >> 16) & 0x3FFFFF);
  EXPECT_EQ(0xDEADBEEFu, std::uint32_t(b[6] | (b[7] << 8) | (b[8] << 16) | (std::uint32_t(b[9]) << 24)));
  EXPECT_EQ(gid, header.getGid());
  EXPECT_EQ(5, header.getSlot());
  EXPECT_EQ(NETMODE_STATE, header.getMode());
}

TEST(NetFrames, SplitStreamAndLimits)
{
  std::vector<std::uint8_t> stream;
  encodeU32(stream, NETMSG_DELETE, 0x11223344);
  encodeU16(stream, NETMSG_PEER_LEFT, 7);
  // The length prefix counts the body alone: one type byte and four value bytes make 5, so the
  // whole frame takes 9 bytes.
  EXPECT_EQ((std::vector<std::uint8_t>{5, 0, 0, 0, NETMSG_DELETE, 0x44, 0x33, 0x22, 0x11}),
            std::vector<std::uint8_t>(stream.begin(), stream.begin() + 9));
  CNetFrameBuffer frames;
  const std::uint8_t* body = nullptr;
  std::size_t size = 0;
  // One byte per push splits both the length prefix and the body at each possible place.
  for (std::uint8_t byte : stream)
    frames.push(&byte, 1);
  ASSERT_TRUE(frames.next(body, size));
  EXPECT_EQ(5u, size);
  ASSERT_TRUE(frames.next(body, size));
  EXPECT_EQ(NETMSG_PEER_LEFT, body[0]);
  EXPECT_FALSE(frames.next(body, size));
  EXPECT_FALSE(frames.failed());

  struct
  {
    std::uint32_t length;
    bool fails;
  } cases[] = {{0, true}, {NET_MAX_FRAME, false}, {NET_MAX_FRAME + 1, true}, {0xFFFFFFFF, true}};
  // Just the length prefix is pushed, so next has no frame to give in any case. failed tells the
  // two reasons apart: NET_MAX_FRAME is still allowed and waits for its body, while 0 and anything
  // larger can never become a frame.
  for (const auto& c : cases)
  {
    CNetFrameBuffer broken;
    std::vector<std::uint8_t> head;
    CNetWriter(head).u32(c.length);
    broken.push(head.data(), head.size());
    EXPECT_FALSE(broken.next(body, size));
    EXPECT_EQ(c.fails, broken.failed()) << c.length;
  }
}

TEST(NetFrames, PacketDecoderChecksEveryLength)
{
  std::uint8_t payload[3] = {1, 2, 3};
  SNetPacketFrame frame{9, SNetPacketHeader::make(1u << 10 | 2, 7, 1, NETMODE_FREQUENT), payload, 3};
  std::vector<std::uint8_t> body;
  encodePacketBody(body, frame, true);
  // Two bytes of target, the 14-byte header and the payload: 19 in all.
  ASSERT_EQ(2 + 14 + 3u, body.size());
  SNetPacketFrame decoded;
  CNetReader good(body.data(), body.size());
  ASSERT_TRUE(decodePacketBody(good, decoded, true));
  EXPECT_EQ(9, decoded.m_uTarget);
  EXPECT_EQ(3u, decoded.m_uSize);
  EXPECT_EQ(0, std::memcmp(payload, decoded.m_pPayload, 3));

  // One payload byte is missing, 18 instead of 19, and the body must be refused rather than read
  // past its end.
  std::vector<std::uint8_t> shorter(body.begin(), body.end() - 1);
  CNetReader cut(shorter.data(), shorter.size());
  EXPECT_FALSE(decodePacketBody(cut, decoded, true));
  // Index 3 is the header's second byte, after the two target bytes. The mask 0xE3 clears bits 2
  // to 4 there, bits 10 to 12 of the word, and keeps the index bits below them; mode 0 must not
  // decode.
  std::vector<std::uint8_t> badMode = body;
  badMode[3] &= 0xE3; // mode bits of the first header word cleared
  CNetReader zeroMode(badMode.data(), badMode.size());
  EXPECT_FALSE(decodePacketBody(zeroMode, decoded, true));
}

TEST(NetAuth, HmacAndProofs)
{
  // Keyed hash of nonce || purpose, checked against a published HMAC-SHA-256 vector.
  const std::string nonce = "what do ya want ";
  std::uint8_t proof[32];
  // The space at the end of the nonce counts: nonce and purpose join without a separator to "what
  // do ya want for nothing?", the message of the vector.
  ASSERT_TRUE(NetAuth::makeProof("Jefe", reinterpret_cast<const std::uint8_t*>(nonce.data()), nonce.size(),
                                 "for nothing?", proof));
  const std::uint8_t expected[32] = {0x5b, 0xdc, 0xc1, 0x46, 0xbf, 0x60, 0x75, 0x4e, 0x6a, 0x04, 0x24,
                                     0x26, 0x08, 0x95, 0x75, 0xc7, 0x5a, 0x00, 0x3f, 0x08, 0x9d, 0x27,
                                     0x39, 0x83, 0x9d, 0xec, 0x58, 0xb9, 0x64, 0xec, 0x38, 0x43};
  EXPECT_EQ(0, std::memcmp(expected, proof, 32));
  EXPECT_TRUE(NetAuth::checkProof("Jefe", reinterpret_cast<const std::uint8_t*>(nonce.data()), nonce.size(),
                                  "for nothing?", proof));
  // A key that differs in the case of one letter must not verify.
  EXPECT_FALSE(NetAuth::checkProof("jefe", reinterpret_cast<const std::uint8_t*>(nonce.data()), nonce.size(),
                                   "for nothing?", proof));
  EXPECT_EQ(32u, NetAuth::processSecret().size());
}

TEST(NetPacket, TakeFailsWithoutReadingWhenShort)
{
  CNetPacket packet;
  EXPECT_FALSE(packet.add(1, "x")); // not open
  packet.open();
  std::uint32_t value = 0xAABBCCDD;
  ASSERT_TRUE(packet.add(4, &value));
  ASSERT_TRUE(packet.insert(2, "hi"));
  packet.close();
  // Four bytes from add and two from insert; close has put the same number into the header.
  EXPECT_EQ(6, packet.size());
  EXPECT_EQ(6, packet.header().getLength());
  std::uint32_t read = 0;
  ASSERT_TRUE(packet.take(4, &read));
  EXPECT_EQ(value, read);
  std::uint32_t untouched = 7;
  // Two bytes are left and four are asked for. The failed take must neither write to its target
  // nor use up the rest, hence the 7 and the 2 checked below.
  EXPECT_FALSE(packet.take(4, &untouched));
  EXPECT_EQ(7u, untouched);
  EXPECT_EQ(2, packet.remaining());
  std::vector<std::uint8_t> big(NET_MAX_PACKET);
  // Opening again empties the packet; with the old 6 bytes still in it, a payload of
  // NET_MAX_PACKET would not fit.
  packet.open();
  EXPECT_TRUE(packet.add(int(big.size()), big.data()));
  EXPECT_FALSE(packet.add(1, big.data()));
}

TEST(NetObject, SlotsFollowRegistrationAndNewestPositionWins)
{
  std::vector<std::pair<int, std::uint32_t>> got;
  CTestObject object(7u << 10 | 3, [&](unsigned, int slot, std::uint32_t value) { got.emplace_back(slot, value); });
  EXPECT_EQ(3, object.getChannelCount());
  EXPECT_EQ(3, object.getMyIndex());
  EXPECT_FALSE(object.isAttached()); // no client in this test
  EXPECT_FALSE(object.sendValue(1, 1));

  // Feeds the object a 4-byte packet as if it had come from the wire; the serial is set by hand to
  // play out the order of arrival.
  auto deliver = [&](int slot, int mode, std::uint16_t serial, std::uint32_t value) {
    SNetPacketHeader header = SNetPacketHeader::make(object.getGid(), CTestObject::TYPE_ID, slot, mode);
    header.setSerial(serial);
    CNetPacket packet(header, reinterpret_cast<const std::uint8_t*>(&value), 4);
    return object.receive(&packet);
  };
  // receive returns true for the late packet as well: it belongs to a valid channel and is merely
  // not passed on. The list compared below shows the drop, as it lacks 99.
  EXPECT_TRUE(deliver(0, NETMODE_POSITION, 10, 100));
  EXPECT_TRUE(deliver(0, NETMODE_POSITION, 9, 99));     // older: dropped
  // Serials wrap at 16 bits, so age goes by distance: 0x8000 - 10 is 32758, still below half the
  // range and thus newer, while 9 - 10 wraps to 65535 and is older.
  EXPECT_TRUE(deliver(0, NETMODE_POSITION, 0x8000, 101)); // newer across half the range
  EXPECT_TRUE(deliver(2, NETMODE_MESSAGE, 1, 200));
  EXPECT_FALSE(deliver(3, NETMODE_STATE, 1, 300)); // no such channel
  EXPECT_EQ((std::vector<std::pair<int, std::uint32_t>>{{0, 100}, {0, 101}, {2, 200}}), got);

  // Mode 5 is no valid mode and gives a header with mode 0; a header of that kind has no packet
  // behind it.
  CNetObject bad(1, 1);
  EXPECT_EQ(0, bad.init(5, false, 0, false, nullptr, nullptr).getMode());
  EXPECT_EQ(nullptr, bad.getPacket(bad.init(0, false, 0, false, nullptr, nullptr)));
}

namespace
{
// Owned by net index 3: a state channel, a message channel of its owner and one open to every peer.
class CSenderRuleObject : public CNetObject
{
public:
  CSenderRuleObject() : CNetObject(7u << 10 | 3, 1)
  {
    // Slots are numbered in the order of the init calls, so this list fixes them: 0 is the state
    // channel, 1 and 2 are message channels. The tests below rely on these numbers.
    for (int mode : {NETMODE_STATE, NETMODE_MESSAGE, NETMODE_MESSAGE})
    {
      auto* handler = new TCFunctor1<CSenderRuleObject, bool, CNetPacket*>(this, &CSenderRuleObject::onPacket);
      makeHandlerList().push_back(TCSmart<THandler>(handler));
      m_Headers.push_back(init(mode, false, 0, false, handler, nullptr));
    }
  }
  const SNetPacketHeader& header(int slot) const { return m_Headers[std::size_t(slot)]; }
  // Counts the packets that got as far as the handler, so a test can tell a drop from a delivery.
  int m_iTaken = 0;

private:
  bool onPacket(CNetPacket*)
  {
    ++m_iTaken;
    return true;
  }
  std::vector<SNetPacketHeader> m_Headers;
};
} // namespace

// A packet about an object reaches its handler only from a peer that may act for it; the others
// are dropped and counted.
TEST(NetObject, OnlyTheOwnerSendsOnItsChannelsUnlessOneIsOpenedToPeers)
{
  CSenderRuleObject object;
  EXPECT_FALSE(object.openToPeers(object.header(0))); // a state channel stays its owner's
  // Opens slot 2 alone; slot 1 has the same mode and stays closed, which makes the two comparable
  // in the cases below.
  EXPECT_TRUE(object.openToPeers(object.header(2)));
  const struct
  {
    int slot;
    int mode;
    std::uint16_t sender; // the serial field: the hub's stamp on a message
    bool taken;
  } cases[] = {
    {0, NETMODE_STATE, 0, true},    // a state packet's sender is the creator in its header
    {0, NETMODE_MESSAGE, 1, false}, // a message forged onto the state channel
    {0, NETMODE_MESSAGE, 3, true},
    {1, NETMODE_MESSAGE, 3, true},
    {1, NETMODE_MESSAGE, 1, false}, // through another peer's object
    {1, NETMODE_MESSAGE, 0, false}, // the host too acts only for its own objects
    {2, NETMODE_MESSAGE, 1, true},
  };
  for (const auto& c : cases)
  {
    SNetPacketHeader header = SNetPacketHeader::make(object.getGid(), 1, c.slot, c.mode);
    header.setSerial(c.sender);
    const std::uint32_t value = 0;
    CNetPacket packet(header, reinterpret_cast<const std::uint8_t*>(&value), 4);
    const int taken = object.m_iTaken;
    // The depot and its counter are shared beyond this object, so the test compares with the value
    // read just before each delivery instead of a fixed total.
    const std::uint64_t dropped = CGNetPacketDepot::sm_p->getForeignDropped();
    EXPECT_EQ(c.taken, object.receive(&packet)) << c.slot << " " << c.sender;
    EXPECT_EQ(c.taken ? taken + 1 : taken, object.m_iTaken) << c.slot << " " << c.sender;
    EXPECT_EQ(c.taken ? dropped : dropped + 1, CGNetPacketDepot::sm_p->getForeignDropped());
  }
}

namespace
{
// Stands in for the connection below a controller: it accepts each packet and keeps the header
// with a copy of the payload, in the order sent. Target and timeout are not recorded, and a delete
// is accepted without a trace, so m_Sent holds packets alone.
class CRecordingSender : public INetPacketSender
{
public:
  bool queuePacket(const SNetPacketHeader& header, const std::uint8_t* payload, std::size_t size, std::uint16_t,
                   int) override
  {
    m_Sent.push_back({header, std::vector<std::uint8_t>(payload, payload + size)});
    return true;
  }
  bool queueDelete(std::uint32_t) override { return true; }
  std::vector<std::pair<SNetPacketHeader, std::vector<std::uint8_t>>> m_Sent;
};
} // namespace

// A payload built outside the channel's packet goes out under that packet's header: the serial
// counts on from the packet's own sends, the length is the payload's, and the packet keeps its
// content; a foreign packet or an oversized payload sends nothing.
TEST(NetObject, SendsAPayloadOfItsOwnUnderTheChannelsHeader)
{
  CRecordingSender sender;
  CNetObjectController controller(&sender);
  // Must come before the object is built, or the object would find no controller to attach to. The
  // inner block then ends the object's life while controller and sender still exist.
  CGNetPacketDepot::sm_p->init(nullptr, &controller);
  {
    CSenderRuleObject object;
    ASSERT_TRUE(object.isAttached());
    CNetPacket* packet = object.getPacket(object.header(0));
    packet->open();
    ASSERT_TRUE(packet->add(2, "ab"));
    packet->close();
    ASSERT_TRUE(object.send(packet, NET_TARGET_ALL, 500));
    const std::uint8_t payload[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(object.send(packet, payload, sizeof(payload), NET_TARGET_ALL, 500));
    std::vector<std::uint8_t> big(NET_MAX_PACKET + 1);
    EXPECT_FALSE(object.send(packet, big.data(), big.size(), NET_TARGET_ALL, 500));
    // Carries the very header of slot 0 but is not the packet the object keeps for that slot, so a
    // matching header is not enough to send.
    CNetPacket foreign(object.header(0));
    EXPECT_FALSE(object.send(&foreign, payload, sizeof(payload), NET_TARGET_ALL, 500));
    // Also proves that neither refused send reached the sender; serials 1 and 2 belong to the two
    // that did.
    ASSERT_EQ(2u, sender.m_Sent.size());
    EXPECT_EQ(1, sender.m_Sent[0].first.getSerial());
    EXPECT_EQ(2, sender.m_Sent[1].first.getSerial());
    EXPECT_EQ(5, sender.m_Sent[1].first.getLength());
    EXPECT_EQ(std::vector<std::uint8_t>(payload, payload + 5), sender.m_Sent[1].second);
    EXPECT_EQ(object.header(0).getSlot(), sender.m_Sent[1].first.getSlot());
    // The 5-byte payload went out with length 5, yet the channel's packet still holds its own two
    // bytes.
    EXPECT_EQ(2, packet->size());
    EXPECT_EQ(0, std::memcmp(packet->data(), "ab", 2));
  }
  // The depot outlives this test, so the local controller is taken out of it before going out of
  // scope.
  CGNetPacketDepot::sm_p->forget(&controller);
}

// 500 packets of channels the object does not have, from one peer as fast as they come: the
// first is reported at once, then at most one line a second says how many more there were.
TEST(NetObject, PacketsOfChannelsAnObjectLacksAreReportedOnceASecond)
{
  CRecordingSender sender;
  CNetObjectController controller(&sender);
  CGNetPacketDepot::sm_p->init(nullptr, &controller);
  {
    CSenderRuleObject object;
    ASSERT_TRUE(object.isAttached());
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::string> lines;
    for (int i = 0; i < 500; ++i)
    {
      // Slots run from 3 to 32 and the object has 0 to 2. Changing the slot with each packet shows
      // that the limit is not kept per channel, where each new number would earn a line of its
      // own.
      SNetPacketHeader header = SNetPacketHeader::make(object.getGid(), 1, 3 + i % 30, NETMODE_STATE);
      CNetPacket packet(header);
      EXPECT_FALSE(object.parse(&packet));
      // Asked after each packet. A line must be handed out just once, since one returned again
      // would be counted again and break the limit below.
      std::string line = controller.getError();
      if (!line.empty())
        lines.push_back(line);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ASSERT_FALSE(lines.empty());
    // The number is the gid in hex: 7 << 10 is 0x1c00, plus index 3. Channel 3 is the slot of the
    // first packet.
    EXPECT_EQ(lines[0], "Network object #1c03 has no channel 3");
    // One line at once and one for each second that passed: after 0.2 seconds the bound is 1.2, so
    // a single line; after 2.5 seconds up to three.
    EXPECT_LE(double(lines.size()), 1.0 + seconds);
  }
  CGNetPacketDepot::sm_p->forget(&controller);
}

TEST(NetCorpus, ParsersSurviveTheCorpus)
{
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(NET_CORPUS_DIR))
  {
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // No result is checked: the test passes when each input is parsed without a crash.
    netParseAll(data.data(), data.size());
    ++files;
  }
  // Without a minimum, an empty corpus directory would pass with nothing parsed.
  EXPECT_GE(files, 5);
}
