/*
 * Checks a bit coder and the two array coders on top of it, one storing differences and one plain
 * values, both with run lengths. A coder opened without arguments writes, and one opened on bytes
 * reads. Some tests only encode and decode again, others read the stream field by field to pin its
 * layout. The last ones build the expected bytes with slow, plain code and demand the same bytes
 * from the packed writing paths. Random input comes from fixed seeds, so a failure can be
 * repeated.
 */
#include "recording/Encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
// The bytes are copied out before the coder goes out of scope. An empty vector may hand over a
// null pointer with its count of 0, which encode() has to accept.
template <class Coder, class T>
std::vector<std::uint8_t> encodeArray(const std::vector<T>& values)
{
  Coder coder;
  coder.open();
  EXPECT_TRUE(coder.encode(values.data(), std::uint32_t(values.size())));
  return std::vector<std::uint8_t>(coder.getData(), coder.getData() + coder.getDataSize());
}

// capacity is the room offered, not the count expected. The result is cut to what decode()
// reports, so a failed decode shows as an empty vector, and the 0x5A filling betrays an element
// that was counted but not written.
template <class Coder, class T>
std::vector<T> decodeArray(const std::vector<std::uint8_t>& bytes, std::uint32_t capacity)
{
  Coder coder;
  coder.open(bytes.data(), std::int32_t(bytes.size()));
  std::vector<T> out(capacity, T(0x5A));
  out.resize(coder.decode(out.data(), capacity));
  return out;
}

// Reads one element's sign, magnitude and run of a difference-coded stream.
struct SElement
{
  bool m_bDown;
  std::uint32_t m_uMagnitude;
  bool m_bRun;
  std::uint32_t m_uRun;
};

// Follows the order of the stream: direction bit, magnitude, run bit and, only when that is set,
// the run. A stored run r stands for r + 2 equal elements, because a single element has its run
// bit clear. The magnitude parameter must be the one of the element type, 3 for 8 bits and 4 for
// 16 bits in these tests.
SElement readElement(CCoder& coder, int magnitudeParameter)
{
  SElement element{};
  element.m_bDown = coder.readBit();
  EXPECT_TRUE(coder.read(element.m_uMagnitude, magnitudeParameter));
  element.m_bRun = coder.readBit();
  if (element.m_bRun)
  {
    EXPECT_TRUE(coder.read(element.m_uRun, 3));
  }
  return element;
}
} // namespace

TEST(Coder, BitsValuesAndCodesReadBackAndStopAtTheEnd)
{
  CCoder writer;
  writer.open();
  writer.writeBit(true);
  writer.writeValue(0xABC, 12);
  // With parameter 3 the codes change at multiples of 8: 7 >> 3 is 0 and 8 >> 3 is 1. 0xFFFFFFFF
  // has a quotient far too long to be written out as ones and needs the escape form.
  for (std::uint32_t value : {0u, 1u, 7u, 8u, 1000u, 0xFFFFFFFFu})
    EXPECT_TRUE(writer.write(value, 3));
  EXPECT_TRUE(writer.writeSigned(-5, 2));

  CCoder reader;
  ASSERT_TRUE(reader.open(writer.getData(), writer.getDataSize()));
  EXPECT_TRUE(reader.readBit());
  EXPECT_EQ(reader.readValue(12), 0xABCu);
  for (std::uint32_t expected : {0u, 1u, 7u, 8u, 1000u, 0xFFFFFFFFu})
  {
    std::uint32_t value = 0;
    EXPECT_TRUE(reader.read(value, 3));
    EXPECT_EQ(value, expected);
  }
  std::int32_t signedValue = 0;
  EXPECT_TRUE(reader.readSigned(signedValue, 2));
  EXPECT_EQ(signedValue, -5);
  // Reading up to the last field is no overrun yet; that takes a read beyond the last byte.
  EXPECT_FALSE(reader.isOverrun());
  // The padding of the last byte reads as zeros, then the bytes end.
  while (!reader.isOverrun())
    EXPECT_FALSE(reader.readBit());
  // After the end, read() reports failure, while readValue() has no way to do so and gives 0.
  std::uint32_t value = 0;
  EXPECT_FALSE(reader.read(value, 3));
  EXPECT_EQ(reader.readValue(8), 0u);
}

TEST(Coder, EmptyArrayCodesTheCountAlone)
{
  using CByteCoder = CEncoderFELICS<std::uint8_t, unsigned long>;
  std::vector<std::uint8_t> bytes = encodeArray<CByteCoder>(std::vector<std::uint8_t>{});
  CCoder reader;
  reader.open(bytes.data(), std::int32_t(bytes.size()));
  std::uint32_t count = 99;
  // The parameter of the count depends on the second template argument: 5 for unsigned long here,
  // 4 for unsigned short in the next test.
  EXPECT_TRUE(reader.read(count, 5));
  EXPECT_EQ(count, 0u);
  // A zero with parameter 5 is one stop bit and five low bits, six in all, so a single byte holds
  // it.
  EXPECT_EQ(bytes.size(), 1u);
  EXPECT_TRUE((decodeArray<CByteCoder, std::uint8_t>(bytes, 10).empty()));
  std::vector<std::uint8_t> rle = encodeArray<CEncoderRLE<std::uint8_t>>(std::vector<std::uint8_t>{});
  EXPECT_TRUE((decodeArray<CEncoderRLE<std::uint8_t>, std::uint8_t>(rle, 10).empty()));
}

TEST(Coder, LongRunIsCutAt257Elements)
{
  std::vector<std::uint16_t> values(300, 1234);
  std::vector<std::uint8_t> bytes = encodeArray<CEncoderFELICS<std::uint16_t, unsigned short>>(values);
  CCoder reader;
  reader.open(bytes.data(), std::int32_t(bytes.size()));
  std::uint32_t count = 0;
  ASSERT_TRUE(reader.read(count, 4));
  EXPECT_EQ(count, 300u);
  // The first difference is taken from 0, so it is the value 1234 itself. Run 255 covers 257
  // elements; the other 43 follow as a difference of 0 with run 41.
  SElement first = readElement(reader, 4);
  EXPECT_FALSE(first.m_bDown);
  EXPECT_EQ(first.m_uMagnitude, 1234u);
  EXPECT_TRUE(first.m_bRun);
  EXPECT_EQ(first.m_uRun, 255u);
  SElement second = readElement(reader, 4);
  EXPECT_EQ(second.m_uMagnitude, 0u);
  EXPECT_TRUE(second.m_bRun);
  EXPECT_EQ(second.m_uRun, 41u);
  EXPECT_EQ((decodeArray<CEncoderFELICS<std::uint16_t, unsigned short>, std::uint16_t>(bytes, 300)), values);
}

TEST(Coder, EightBitStepsTakeTheShorterWay)
{
  struct SCase
  {
    std::uint8_t m_From, m_To;
    bool m_bDown;
    std::uint32_t m_uMagnitude;
  };
  // Differences wrap at 256. From 250 to 5 is 11 up or 245 down, so up is coded; from 5 to 250 it
  // is the reverse. From 0 to 128 both ways are 128, and the tie goes up.
  for (const SCase& test : {SCase{250, 5, false, 11}, SCase{5, 250, true, 11}, SCase{0, 128, false, 128}})
  {
    std::vector<std::uint8_t> values{test.m_From, test.m_To};
    std::vector<std::uint8_t> bytes = encodeArray<CEncoderFELICS<std::uint8_t, unsigned long>>(values);
    CCoder reader;
    reader.open(bytes.data(), std::int32_t(bytes.size()));
    std::uint32_t count = 0;
    reader.read(count, 5);
    // Codes the step from 0 to m_From; it only has to be read past to reach the step under test.
    SElement first = readElement(reader, 3);
    EXPECT_FALSE(first.m_bRun) << int(test.m_From);
    SElement second = readElement(reader, 3);
    EXPECT_EQ(second.m_bDown, test.m_bDown) << int(test.m_From);
    EXPECT_EQ(second.m_uMagnitude, test.m_uMagnitude) << int(test.m_From);
    EXPECT_EQ((decodeArray<CEncoderFELICS<std::uint8_t, unsigned long>, std::uint8_t>(bytes, 2)), values);
  }
}

TEST(Coder, RunLengthWritesValuesRaw)
{
  std::vector<std::uint8_t> values{9, 9, 200};
  std::vector<std::uint8_t> bytes = encodeArray<CEncoderRLE<std::uint8_t>>(values);
  CCoder reader;
  reader.open(bytes.data(), std::int32_t(bytes.size()));
  // The stream holds the count with parameter 5, then for each group the plain value, a run bit
  // and perhaps a run. Here 9, 9 is one value with run 0, which stands for two elements, and 200
  // has its bit clear.
  std::uint32_t count = 0;
  reader.read(count, 5);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(reader.readValue(8), 9u);
  EXPECT_TRUE(reader.readBit());
  std::uint32_t run = 99;
  reader.read(run, 3);
  EXPECT_EQ(run, 0u);
  EXPECT_EQ(reader.readValue(8), 200u);
  EXPECT_FALSE(reader.readBit());
  CEncoderRLE<std::uint8_t> rle;
  // A coder that was never opened has no stream and gives a count of 0.
  EXPECT_EQ(rle.readCount(), 0u);
}

TEST(Coder, RunLengthCutsLongRunsAt257)
{
  std::vector<std::uint8_t> values(300, 7);
  std::vector<std::uint8_t> bytes = encodeArray<CEncoderRLE<std::uint8_t>>(values);
  CCoder reader;
  reader.open(bytes.data(), std::int32_t(bytes.size()));
  std::uint32_t count = 0;
  reader.read(count, 5);
  EXPECT_EQ(count, 300u);
  // Again 257 + 43 = 300. With no differences in this format, the second group has to repeat the
  // value 7 in full.
  for (std::uint32_t run : {255u, 41u})
  {
    EXPECT_EQ(reader.readValue(8), 7u);
    EXPECT_TRUE(reader.readBit());
    std::uint32_t c = 0;
    reader.read(c, 3);
    EXPECT_EQ(c, run);
  }
  EXPECT_EQ((decodeArray<CEncoderRLE<std::uint8_t>, std::uint8_t>(bytes, 300)), values);
}

TEST(Coder, ShortBufferStopsAtItsEnd)
{
  // The run of four 3s begins at index 2, so a capacity of 5 ends inside it. The decoder must
  // shorten the run, neither dropping it nor writing on past the room given.
  std::vector<std::uint16_t> values{1, 2, 3, 3, 3, 3, 4};
  std::vector<std::uint16_t> expected{1, 2, 3, 3, 3};
  std::vector<std::uint8_t> felics = encodeArray<CEncoderFELICS<std::uint16_t, unsigned long>>(values);
  EXPECT_EQ((decodeArray<CEncoderFELICS<std::uint16_t, unsigned long>, std::uint16_t>(felics, 5)), expected);
  std::vector<std::uint8_t> rle = encodeArray<CEncoderRLE<std::uint16_t>>(values);
  EXPECT_EQ((decodeArray<CEncoderRLE<std::uint16_t>, std::uint16_t>(rle, 5)), expected);
  // Exactly five stored: the sixth slot keeps what it held.
  CEncoderRLE<std::uint16_t> coder;
  coder.open(rle.data(), std::int32_t(rle.size()));
  std::uint16_t buffer[6] = {0, 0, 0, 0, 0, 77};
  EXPECT_EQ(coder.decode(buffer, 5), 5u);
  EXPECT_EQ(buffer[5], 77);
}

template <class T>
void roundTripRandom(std::mt19937& random)
{
  // Drawn as uint32_t for every T, because the standard does not allow this distribution for 8-bit
  // types; the cast below cuts the value to width.
  std::uniform_int_distribution<std::uint32_t> any;
  for (int round = 0; round < 20; ++round)
  {
    std::vector<T> values(random() % 400);
    // About a third of the elements repeat their neighbour. Independent random values of 16 or 32
    // bits would hardly ever form a run.
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i] = (i > 0 && random() % 3 == 0) ? values[i - 1] : T(any(random));
    auto count = std::uint32_t(values.size());
    using CLongCount = CEncoderFELICS<T, unsigned long>;
    using CShortCount = CEncoderFELICS<T, unsigned short>;
    EXPECT_EQ((decodeArray<CLongCount, T>(encodeArray<CLongCount>(values), count)), values);
    EXPECT_EQ((decodeArray<CShortCount, T>(encodeArray<CShortCount>(values), count)), values);
    EXPECT_EQ((decodeArray<CEncoderRLE<T>, T>(encodeArray<CEncoderRLE<T>>(values), count)), values);
  }
}

TEST(Coder, RandomArraysOfTheThreeWidthsRoundTrip)
{
  std::mt19937 random(23);
  roundTripRandom<std::uint8_t>(random);
  roundTripRandom<std::uint16_t>(random);
  roundTripRandom<std::uint32_t>(random);
}

TEST(Coder, TruncatedArrayDecodesToNothingWithinItsBytes)
{
  std::vector<std::uint32_t> values{5, 100000, 7, 7, 7, 0xFFFFFFF0u, 3};
  std::vector<std::uint8_t> felics = encodeArray<CEncoderFELICS<std::uint32_t, unsigned short>>(values);
  std::vector<std::uint8_t> rle = encodeArray<CEncoderRLE<std::uint32_t>>(values);
  // Tries every length short of the whole, down to no bytes at all. The capacity of 7 would hold
  // the full array, so a result of 0 comes from the missing bytes, and even one lost byte must not
  // yield a partial array.
  for (std::size_t keep = 0; keep < felics.size(); ++keep)
  {
    // A heap copy of exactly the kept bytes, so a read past them is caught by the sanitizer.
    std::vector<std::uint8_t> cut(felics.begin(), felics.begin() + std::ptrdiff_t(keep));
    EXPECT_EQ((decodeArray<CEncoderFELICS<std::uint32_t, unsigned short>, std::uint32_t>(cut, 7)).size(), 0u) << keep;
  }
  for (std::size_t keep = 0; keep < rle.size(); ++keep)
  {
    std::vector<std::uint8_t> cut(rle.begin(), rle.begin() + std::ptrdiff_t(keep));
    EXPECT_EQ((decodeArray<CEncoderRLE<std::uint32_t>, std::uint32_t>(cut, 7)).size(), 0u) << keep;
  }
}

// Runs of bits go in as whole words: every run, at every bit position and across word and
// buffer growth boundaries, lays down the same bytes as its bits written one at a time.
TEST(Coder, RunsOfBitsMatchTheBitAtATimeStream)
{
  std::mt19937 random(54);
  CCoder coder;
  std::vector<std::uint8_t> bits;
  // The second round is far shorter and writes over what the first left behind, so a stale bit
  // would show in the comparison.
  for (int round = 0; round < 2; ++round)
  {
    // The second round reuses the coder: a reopened buffer starts from zero bytes again.
    coder.open();
    bits.clear();
    std::int64_t position = 0;
    // The plain model of the stream: bit i of value goes to the next free bit, lowest bit of a
    // byte first, and every eighth bit opens a new zero byte. Value 5 in 3 bits at position 6 adds
    // 0x40 to one byte and 0x01 to the next. width may not exceed 64, as the shift would be
    // undefined beyond that.
    auto writeBits = [&bits, &position](std::uint64_t value, int width) {
      for (int i = 0; i < width; ++i, ++position)
      {
        if ((position & 7) == 0)
          bits.push_back(0);
        bits.back() |= std::uint8_t(((value >> i) & 1) << (position & 7));
      }
    };
    for (int i = 0; i < (round == 0 ? 3000 : 40); ++i)
    {
      // The random shift brings small values as well as large ones, so both short codes and long
      // ones occur.
      const std::uint32_t value = random() >> (random() % 32);
      switch (random() % 3)
      {
      case 0:
      {
        // The value is deliberately not masked: writeValue() must drop the bits above width just
        // as the model does. A width of 0 writes nothing.
        const int width = int(random() % 33);
        ASSERT_TRUE(coder.writeValue(value, width));
        writeBits(value, width);
        break;
      }
      case 1:
      {
        const int k = int(random() % 32);
        ASSERT_TRUE(coder.write(value, k));
        // A code is the quotient in ones, a zero and the low k bits: 13 with k = 2 has quotient 3
        // and low bits 01. From ESCAPE_ONES on, exactly that many ones are written with no zero
        // after them, then the value in all its 32 bits.
        const std::uint32_t quotient = value >> k;
        if (quotient >= std::uint32_t(CCoder::ESCAPE_ONES))
        {
          writeBits(~0ull, CCoder::ESCAPE_ONES);
          writeBits(value, 32);
        }
        else
        {
          writeBits(~0ull, int(quotient));
          writeBits(0, 1);
          writeBits(value, k);
        }
        break;
      }
      default:
        ASSERT_TRUE(coder.writeBit(value & 1));
        writeBits(value & 1, 1);
        break;
      }
      // A partly filled byte counts as a whole one at any time, without a closing call. Checking
      // after each field stops the test at the first one that goes wrong.
      ASSERT_EQ(coder.getDataSize(), std::int32_t(bits.size()));
    }
    EXPECT_EQ(std::vector<std::uint8_t>(coder.getData(), coder.getData() + coder.getDataSize()), bits);
  }
  // A reading coder writes nothing.
  ASSERT_TRUE(coder.open(bits.data(), std::int32_t(bits.size())));
  EXPECT_FALSE(coder.writeValue(1, 1));
  EXPECT_FALSE(coder.write(1, 1));
  // A coder opened for reading reports no written data, although it holds a stream.
  EXPECT_EQ(coder.getDataSize(), 0);
}

// The packer lays down what the coder's calls do, field for field, from any starting bit.
TEST(Coder, PackedFieldsMatchTheCodersCalls)
{
  std::mt19937 random(61);
  for (int round = 0; round < 40; ++round)
  {
    CCoder coder;
    coder.open();
    // Filled with 0xEE and not with zeros, so a byte the packer failed to set, or a bit it merely
    // ORed in, would show.
    std::vector<std::uint8_t> packed(4096 + CBitPacker::SLACK, 0xEE);
    CBitPacker packer(packed.data());
    for (int i = 0; i < 200; ++i)
    {
      const std::uint32_t value = random() >> (random() % 32);
      if (random() % 2)
      {
        const int k = int(random() % 32);
        ASSERT_TRUE(coder.write(value, k));
        packer.putRice(value, k);
      }
      else
      {
        const int width = int(random() % 33);
        // put() gets its value already cut to width. Width 32 is treated apart because shifting a
        // 32-bit 1 by 32 is undefined.
        const std::uint32_t low = width == 32 ? value : value & ((1u << width) - 1);
        ASSERT_TRUE(coder.writeValue(low, width));
        packer.put(low, width);
      }
    }
    const std::int64_t bits = packer.finish();
    // finish() returns a count of bits, which is rounded up to bytes to match the coder's size.
    ASSERT_EQ((bits + 7) / 8, coder.getDataSize());
    EXPECT_EQ(std::vector<std::uint8_t>(packed.begin(), packed.begin() + coder.getDataSize()),
              std::vector<std::uint8_t>(coder.getData(), coder.getData() + coder.getDataSize()));
  }
}

namespace
{
// The difference code written one field at a time through the coder's own calls.
template <class T, int CountParameter, int MagnitudeParameter>
std::vector<std::uint8_t> felicsFieldByField(const std::vector<T>& values, int leadingBits)
{
  CCoder coder;
  coder.open();
  // With leadingBits 0 this writes nothing; with 3 it puts the array off a byte boundary.
  coder.writeValue(0x5, leadingBits);
  coder.write(std::uint32_t(values.size()), CountParameter);
  T previous = 0;
  for (std::size_t i = 0; i < values.size();)
  {
    // The casts take both differences modulo the width of T. Without them narrow types would be
    // compared as signed ints: from 3 to 1 in 8 bits, up is 254 and down is 2, so down is coded.
    const T up = T(values[i] - previous);
    const T down = T(previous - values[i]);
    coder.writeBit(down < up);
    coder.write(down < up ? down : up, MagnitudeParameter);
    std::size_t j = i + 1;
    while (j < values.size() && values[j] == values[i])
      ++j;
    previous = values[i];
    coder.writeBit(j - i > 1);
    if (j - i == 1)
    {
      ++i;
      continue;
    }
    // At most 257 elements go into one group. Of 258 equal ones, r is 255 and one is left over; as
    // previous already holds its value, the next pass codes it as a difference of 0 without a run.
    const std::uint32_t r = std::min<std::uint32_t>(std::uint32_t(j - i - 2), 255);
    coder.write(r, 3);
    i += r + 2;
  }
  return std::vector<std::uint8_t>(coder.getData(), coder.getData() + coder.getDataSize());
}

template <class T>
void packedDifferencesMatch(std::mt19937& random)
{
  using CTrackCoder = CEncoderFELICS<T, unsigned short>;
  for (int round = 0; round < 30; ++round)
  {
    // Small steps, runs (some past 257) and now and then a jump to any value.
    std::vector<T> values(random() % 600);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
      const std::uint32_t pick = random() % 10;
      const T before = i > 0 ? values[i - 1] : T(0);
      // Of ten picks, four repeat the element before, four move it by -32 to +31, and two take any
      // value.
      values[i] = pick < 4 ? before : pick < 8 ? T(before + T(random() % 64) - T(32)) : T(random());
      // Now and then a stretch of up to 300 equal elements is laid down. The inner loop advances
      // the outer i, so the outer loop does not overwrite the stretch with new picks.
      if (random() % 50 == 0)
        for (std::size_t end = std::min(values.size(), i + 300); i + 1 < end; ++i)
          values[i + 1] = values[i];
    }
    const auto count = std::uint32_t(values.size());
    // Sized for the worst case of this count; afterwards the buffer is cut to the bytes that the
    // returned bit count needs.
    std::vector<std::uint8_t> packed(CTrackCoder::packBound(count));
    const std::int64_t bits = CTrackCoder::pack(values.data(), count, packed.data());
    packed.resize(std::size_t((bits + 7) / 8));
    EXPECT_EQ(packed, (felicsFieldByField<T, CTrackCoder::COUNT_PARAMETER, CTrackCoder::MAGNITUDE_PARAMETER>(values, 0)));
    // Through the coder, after three bits already written.
    CTrackCoder coder;
    coder.open();
    coder.writeValue(0x5, 3);
    // The array now starts at the fourth bit of a byte, so the packed fields must be joined to
    // bits already written without disturbing them.
    ASSERT_TRUE(coder.encode(values.data(), count));
    EXPECT_EQ(std::vector<std::uint8_t>(coder.getData(), coder.getData() + coder.getDataSize()),
              (felicsFieldByField<T, CTrackCoder::COUNT_PARAMETER, CTrackCoder::MAGNITUDE_PARAMETER>(values, 3)));
  }
}
} // namespace

TEST(Coder, PackedDifferenceCodesAreTheFieldByFieldBytes)
{
  // One generator serves all three widths in turn, so a change to the draws for one width also
  // changes the arrays of those after it.
  std::mt19937 random(71);
  packedDifferencesMatch<std::uint8_t>(random);
  packedDifferencesMatch<std::uint16_t>(random);
  packedDifferencesMatch<std::uint32_t>(random);
}
