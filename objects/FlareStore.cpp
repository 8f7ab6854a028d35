/*
 * Holds a carrier's signal flares by colour and fires them as batch projectiles. load fills the
 * speed, the lock time and the colour slots; launch spends a cartridge, spawns the slot's script
 * and sets the flare moving. A step counter gates launch: an attempt at 0 sets it to the lock
 * time, and tick must be called each step to bring it down again.
 */
#include "objects/FlareStore.h"

#include "interfaces/common/CfgReader.h"
#include "objects/BatchObject.h"
#include "objects/ObjectWorld.h"

#include <charconv>
#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr float STEPS_PER_SECOND = 50.0f;

// The colour a [ColorIdx n] block names, or −1 unless its parameter is an integer 0..3.
int blockColour(const CFGREADER* block)
{
  const char* text = block->GetParam();
  const char* end = text + std::strlen(text);
  int colour = -1;
  auto [rest, error] = std::from_chars(text, end, colour);
  // The whole parameter must be the number: "2" passes, while "2x", "+2", " 2" and an empty one
  // are refused.
  if (error != std::errc() || rest != end || colour < 0 || colour >= SFlareStore::COLOURS)
    return -1;
  return colour;
}
} // namespace

void SFlareStore::load(const char* path)
{
  const CFGREADER* config = m_pWorld ? m_pWorld->getObjectConfig(path) : nullptr;
  if (!config)
    return;
  m_fStartSpeed = config->GetVarFloat("StartSpeed", 0.0f);
  // Seconds become whole steps, cut downwards: 0.25 s is 12.5 and gives 12.
  m_iLockTime = std::int32_t(config->GetVarFloat("LockTime", 0.0f) * STEPS_PER_SECOND);
  for (int i = 0; i < config->GetAllBlocks(); ++i)
  {
    if (config->GetBlockID(i, "ColorIdx") != 0)
      continue;
    const CFGREADER* block = config->GetBlock(i);
    const int colour = blockColour(block);
    if (colour < 0)
      continue;
    // Of two blocks with the same number the later one wins; a colour without a block keeps what
    // its slot held.
    SColour& slot = m_Colours[colour];
    slot.m_iCount = block->GetVarInt("Count", 0);
    strcpy_t(slot.m_Name, block->GetVarString("Name", ""), sizeof(slot.m_Name));
    strcpy_t(slot.m_FlareScript, block->GetVarString("FName", ""), sizeof(slot.m_FlareScript));
  }
}

bool SFlareStore::launch(std::int32_t colour, IObjectWorld* world, const double position[3],
                         const float direction[3], const float carrierVelocity[3], std::uint8_t launchFlags, bool mark)
{
  // A refusal here leaves the counter alone, so repeated attempts don't lengthen the lock.
  if (m_iLockCounter != 0)
    return false;
  m_iLockCounter = m_iLockTime;
  if (colour < 0 || colour >= COLOURS || m_Colours[colour].m_iCount <= 0)
    return false;
  // The cartridge is spent before the spawn, so it is gone even if no flare appears.
  --m_Colours[colour].m_iCount;
  auto* flare = static_cast<SBatchProjectileRecord*>(
    world ? world->spawnBatchObject(m_Colours[colour].m_FlareScript, SBatchProjectileRecord::SIZE) : nullptr);
  if (!flare)
    return false;
  float velocity[3];
  // Speed 30 along (0, 1, 0) from a carrier moving at (50, 0, 0) gives (50, 30, 0); a direction
  // not of unit length scales the launch speed.
  for (int i = 0; i < 3; ++i)
    velocity[i] = m_fStartSpeed * direction[i] + carrierVelocity[i];
  setProjectileMotion(flare, position, velocity);
  flare->m_ProjectileFlags |= launchFlags;
  if (mark)
    flare->m_Flags |= SBatchObject::BOF_BROADCAST;
  return true;
}

std::int32_t SFlareStore::getCount(std::int32_t colour) const
{
  const SColour* slot = getColour(colour);
  return slot ? slot->m_iCount : -1;
}

const SFlareStore::SColour* SFlareStore::getColour(std::int32_t colour) const
{
  return colour >= 0 && colour < COLOURS ? &m_Colours[colour] : nullptr;
}
} // namespace SimulationSystem
