#pragma once
// Bit coder (stand-in of common.dll's CCoder): a bit stream written into a growing buffer, or
// read from a caller's bytes without copying them.
//
// Bits are packed from the lowest bit of each byte up. write/read use a Rice code with
// parameter k: the quotient value >> k in unary (ones ended by a zero), then the k low bits; a
// quotient of ESCAPE_ONES or more is written as ESCAPE_ONES ones and the whole value in 32 bits,
// so no value costs more than ESCAPE_ONES + 32 bits. A read that would pass the last byte fails
// and marks the coder overrun; it never touches memory beyond the bytes given to open.
#include <cstdint>
#include <vector>

class CCoder
{
public:
  static constexpr int ESCAPE_ONES = 24;

  CCoder() = default;
  virtual ~CCoder() = default;

  CCoder(const CCoder&) = delete;
  CCoder& operator=(const CCoder&) = delete;

  // Without data: starts writing into an empty buffer. With data: starts reading those size
  // bytes (kept by the caller until close). False for a negative size.
  virtual bool open(const void* data = nullptr, std::int32_t size = 0);
  virtual void close();
  virtual bool write(std::uint32_t value, int k);
  virtual bool read(std::uint32_t& value, int k);
  // Zigzag form of a signed value through write and read.
  virtual bool writeSigned(std::int32_t value, int k);
  virtual bool readSigned(std::int32_t& value, int k);

  // The low width bits of value (width 0..32).
  bool writeValue(std::uint32_t value, int width);
  // 0 once the stream is overrun.
  std::uint32_t readValue(int width);
  bool writeBit(bool bit);
  // False once the stream is overrun.
  bool readBit();

  // The coded bytes written so far (the last byte padded with zero bits).
  const std::uint8_t* getData() const { return m_Buffer.data(); }
  std::int32_t getDataSize() const { return m_bWriting ? std::int32_t((m_iBitPos + 7) >> 3) : 0; }
  bool isWriting() const { return m_bWriting; }
  // True after a read ran past the end of the bytes.
  bool isOverrun() const { return m_bOverrun; }

private:
  static constexpr std::size_t MIN_BUFFER = 64;

  void appendBits(std::uint64_t bits, int width);

  std::vector<std::uint8_t> m_Buffer;
  const std::uint8_t* m_pRead = nullptr;
  std::int64_t m_iReadBits = 0;
  std::int64_t m_iBitPos = 0;
  bool m_bWriting = false;
  bool m_bOverrun = false;
};
