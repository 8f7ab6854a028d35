#pragma once
// A world with one damageable target (gid 0xC00) and a catalogue of a bullet, into which bytes go
// as a message-12 record from peer 5: the path every input of the fuzzer and of the corpus replay
// takes.
#include "HitWorld.h"

#include <cstddef>
#include <cstdint>

class CPackedHitsWorld
{
public:
  static constexpr std::int32_t TARGET = 0xC00;
  static constexpr std::int32_t SENDER = 5;

  CPackedHitsWorld();
  // The first four bytes are the message's lag tick, the rest its records. A record of type 0
  // names the catalogue's bullet, whose id depends on where the catalogue lies. The number of
  // hits that reached the target.
  int read(const std::uint8_t* data, std::size_t size);

private:
  HitTest::CHitWorld m_World;
  HitTest::CCatalogue m_Files{m_World, {{"Bullet.txt", "MG 17 bullet"}, {"Target.txt", "Target box"}}};
  HitTest::CDamagedHitBody* m_pTarget = nullptr;
};
