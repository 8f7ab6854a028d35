#pragma once
// Lossless array coders over the bit coder: a difference coder for slowly changing values and
// a run-length coder for repeating ones. Elements are 8, 16 or 32 bits wide; the selector U
// picks the code parameter of the element count (unsigned long: 5, unsigned short: 4).
#include "interfaces/common/Coder.h"
#include "recording/BitPacker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

template <class T, class U>
class CEncoder : public CCoder
{
public:
  static_assert(std::is_unsigned_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4),
                "elements are 8, 16 or 32 bits");
  static constexpr int WIDTH = int(sizeof(T) * 8);
  static constexpr int RUN_PARAMETER = 3;
  static constexpr int MAX_RUN = 255;

  virtual bool encode(const T* array, std::uint32_t count) { return true; }
  virtual std::uint32_t decode(T* buffer, std::uint32_t maximum) { return 0; }
  virtual std::uint32_t readCount() { return 0; }

  // Bytes pack may use for count elements: a count and, per element, its code (a direction bit or
  // none, a value of at most ESCAPE_ONES + 32 bits) and a run of at most as many, then the slack.
  static constexpr std::size_t packBound(std::uint32_t count)
  {
    constexpr std::size_t widest = CCoder::ESCAPE_ONES + 32;
    return (widest + std::size_t(count) * (2 + 2 * widest) + 7) / 8 + CBitPacker::SLACK;
  }

protected:
  // Elements i.. equal to array[i]; a run stands for r + 1 further copies, r at most 255.
  static std::uint32_t runEnd(const T* array, std::uint32_t i, std::uint32_t count)
  {
    std::uint32_t j = i + 1;
    while (j < count && array[j] == array[i])
      ++j;
    return j;
  }
  // The run bit and length of the run of equal elements i..j - 1; returns the next element to code.
  static std::uint32_t packRun(CBitPacker& bits, std::uint32_t i, std::uint32_t j)
  {
    if (j - i == 1)
    {
      bits.putBit(false);
      return i + 1;
    }
    std::uint32_t r = std::min<std::uint32_t>(j - i - 2, MAX_RUN);
    bits.putBit(true);
    bits.putRice(r, RUN_PARAMETER);
    return i + r + 2;
  }
  // Appends the packed bits of an encoder's code to the coder's stream.
  bool writePacked(std::int64_t (*pack)(const T*, std::uint32_t, std::uint8_t*), const T* array, std::uint32_t count)
  {
    static thread_local std::vector<std::uint8_t> packed;
    if (packed.size() < packBound(count))
      packed.resize(packBound(count));
    std::int64_t bits = pack(array, count, packed.data());
    for (const std::uint8_t* word = packed.data(); bits > 0; word += 4, bits -= 32)
    {
      std::uint32_t value = 0;
      std::memcpy(&value, word, sizeof(value));
      if (!this->writeValue(value, int(std::min<std::int64_t>(bits, 32))))
        return false;
    }
    return true;
  }
  // Stores value at i and the copies its run bit announces, never at or past n; false when the
  // coded bytes end first.
  bool readRun(T* buffer, std::uint32_t& i, std::uint32_t n, T value)
  {
    buffer[i++] = value;
    bool run = readBit();
    if (isOverrun())
      return false;
    if (!run)
      return true;
    std::uint32_t r = 0;
    if (!read(r, RUN_PARAMETER))
      return false;
    for (std::uint32_t copies = r + 1; copies > 0 && i < n; --copies)
      buffer[i++] = value;
    return true;
  }
};

template <class T, class U>
class CEncoderFELICS : public CEncoder<T, unsigned long>
{
  using Base = CEncoder<T, unsigned long>;

public:
  static constexpr int COUNT_PARAMETER = std::is_same_v<U, unsigned short> ? 4 : 5;
  static constexpr int MAGNITUDE_PARAMETER = sizeof(T) == 1 ? 3 : sizeof(T) == 2 ? 4 : 5;

  bool encode(const T* array, std::uint32_t count) override { return this->writePacked(&pack, array, count); }

  // The code of count elements into out (packBound(count) bytes); its length in bits.
  static std::int64_t pack(const T* array, std::uint32_t count, std::uint8_t* out)
  {
    CBitPacker bits(out);
    bits.putRice(count, COUNT_PARAMETER);
    T previous = 0;
    for (std::uint32_t i = 0; i < count;)
    {
      T value = array[i];
      T up = T(value - previous);
      T down = T(previous - value);
      // A tie, v = p included, counts as up.
      bool isDown = down < up;
      const std::uint32_t magnitude = isDown ? down : up;
      const std::uint32_t quotient = magnitude >> MAGNITUDE_PARAMETER;
      const std::uint32_t end = Base::runEnd(array, i, count);
      previous = value;
      if (quotient < std::uint32_t(CCoder::ESCAPE_ONES) && end == i + 1)
      {
        // Most elements: the direction bit, the magnitude's code and a clear run bit in one field
        // (at most 1 + 24 + 5 + 1 bits).
        const int unary = int(quotient) + 1;
        bits.put(std::uint64_t(isDown) | (CBitPacker::ones(int(quotient)) << 1) |
                   (std::uint64_t(magnitude & CBitPacker::ones(MAGNITUDE_PARAMETER)) << (unary + 1)),
                 unary + MAGNITUDE_PARAMETER + 2);
        ++i;
        continue;
      }
      bits.putBit(isDown);
      bits.putRice(magnitude, MAGNITUDE_PARAMETER);
      i = Base::packRun(bits, i, end);
    }
    return bits.finish();
  }

  std::uint32_t decode(T* buffer, std::uint32_t maximum) override
  {
    std::uint32_t n = std::min(readCount(), maximum);
    T previous = 0;
    for (std::uint32_t i = 0; i < n;)
    {
      bool isDown = this->readBit();
      std::uint32_t magnitude = 0;
      if (!this->read(magnitude, MAGNITUDE_PARAMETER))
        return 0;
      previous = isDown ? T(previous - T(magnitude)) : T(previous + T(magnitude));
      if (!this->readRun(buffer, i, n, previous))
        return 0;
    }
    return n;
  }

  std::uint32_t readCount() override
  {
    std::uint32_t count = 0;
    return this->read(count, COUNT_PARAMETER) ? count : 0;
  }
};

template <class T>
class CEncoderRLE : public CEncoder<T, unsigned long>
{
public:
  static constexpr int COUNT_PARAMETER = 5;

  bool encode(const T* array, std::uint32_t count) override { return this->writePacked(&pack, array, count); }

  // The code of count elements into out (packBound(count) bytes); its length in bits.
  static std::int64_t pack(const T* array, std::uint32_t count, std::uint8_t* out)
  {
    CBitPacker bits(out);
    bits.putRice(count, COUNT_PARAMETER);
    for (std::uint32_t i = 0; i < count;)
    {
      bits.put(array[i], CEncoder<T, unsigned long>::WIDTH);
      i = CEncoder<T, unsigned long>::packRun(bits, i, CEncoder<T, unsigned long>::runEnd(array, i, count));
    }
    return bits.finish();
  }

  std::uint32_t decode(T* buffer, std::uint32_t maximum) override
  {
    std::uint32_t count = 0;
    if (!this->read(count, COUNT_PARAMETER))
      return 0;
    std::uint32_t n = std::min(count, maximum);
    for (std::uint32_t i = 0; i < n;)
    {
      T value = T(this->readValue(this->WIDTH));
      if (this->isOverrun() || !this->readRun(buffer, i, n, value))
        return 0;
    }
    return n;
  }
};
