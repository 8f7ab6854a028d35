// The turret's crew-state record: written by the owning machine, read on the others from the
// owner's channel, and the rounds left that a received record tells.
#include "turrets/TurretCrewState.h"

#include "crew/character/BotCharacter.h"
#include "interfaces/net/NetPacket.h"
#include "turrets/Turret.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// Stays null until a sender is installed; readCrewState tests it before calling.
TurretReportSender s_ReportSender = nullptr;

// The bytes of the body's own part, which comes first in the record.
std::size_t controlledPartSize(CTurret& turret)
{
  // Measures the base part by writing it to a scratch stream. The qualified call matters: a plain
  // writeCrewState would reach the turret's own override and count its part too. The offset found
  // holds for a received record as long as its base part has the length this machine would write.
  CMemStream part;
  turret.CControlled::writeCrewState(part);
  return std::size_t(part.GetSize());
}

CBotCharacter* gunnerCharacter(const CTurret& turret)
{
  ICrewMember* crew = turret.getCrewMember();
  return crew ? dynamic_cast<CBotCharacter*>(crew->getCrewBody()) : nullptr;
}

// A gunner left behind by a dead or missing crew on the vehicle drops out of the turret too.
void releaseGunnerOfLostCrew(CTurret& turret)
{
  ICrewMember* gunner = turret.getCrewMember();
  const auto* root = dynamic_cast<const CControlled*>(turret.getRootBody());
  if (!gunner || !root)
    return;
  ICrewMember* crew = root->getCrewMember();
  if (!crew || (crew->getCrewBody()->getInfoFlags() & ICrewMember::INFO_ACTIVE_CREW) == 0)
    gunner->getCrewBody()->setStateFlag(1);
}
} // namespace

void setTurretReportSender(TurretReportSender sender)
{
  s_ReportSender = sender;
}

bool CRecordReader::take(std::uint8_t& value)
{
  if (m_uRemaining < 1)
    return false;
  value = *m_pData++;
  --m_uRemaining;
  return true;
}

bool CRecordReader::takeWord(std::uint32_t& value)
{
  if (m_uRemaining < 4)
    return false;
  // Built byte by byte, so neither the host's byte order nor the buffer's alignment matters: bytes
  // 1, 2, 0, 0 give 513. The length was checked for the whole word first, so a short buffer loses
  // no bytes.
  value = std::uint32_t(m_pData[0]) | std::uint32_t(m_pData[1]) << 8 | std::uint32_t(m_pData[2]) << 16 |
          std::uint32_t(m_pData[3]) << 24;
  m_pData += 4;
  m_uRemaining -= 4;
  return true;
}

bool CRecordReader::skip(std::size_t count)
{
  if (m_uRemaining < count)
    return false;
  m_pData += count;
  m_uRemaining -= count;
  return true;
}

namespace TurretCrewState
{
std::uint8_t encodeFill(std::int32_t spent, std::int32_t beltLength)
{
  if (spent < 0 || beltLength <= 0)
    return 0;
  // The added 0.5 before truncation rounds to the nearest step: 50 spent of 200 gives 0.75 x 254 +
  // 0.5 = 191. More spent than the belt holds clamps to 0.
  const double fill = (1.0 - double(spent) / double(beltLength)) * STurretCrewState::BYTE_SCALE + 0.5;
  return std::uint8_t(std::clamp(std::trunc(fill), 0.0, double(STurretCrewState::BYTE_SCALE)));
}

std::uint8_t encodeGunnerSlot(std::int32_t rounds, std::int32_t capacity)
{
  if (capacity < 1)
    return 0;
  // The byte counts what is used, not what is left: a full slot gives 0 and an empty one 254. 15
  // rounds of 30 give 254 - 127 = 127. This runs opposite to encodeFill, so the two decoders can't
  // be exchanged.
  const std::int32_t value = 254 - rounds * 254 / capacity;
  return std::uint8_t(std::clamp(value, 0, 254));
}

std::int32_t decodeGunnerSlot(std::uint8_t value, std::int32_t capacity)
{
  if (capacity < 1)
    return 0;
  // Inverts the byte as encodeGunnerSlot does: 127 with capacity 30 gives 127 x 30 / 254 = 15. A
  // received 255 is first cut to 254, since the unsigned subtraction would otherwise wrap round to
  // a huge number.
  const std::uint32_t rounds = (254u - std::min<std::uint32_t>(value, 254u)) * std::uint32_t(capacity) / 254u;
  return std::int32_t(std::min<std::uint32_t>(rounds, std::uint32_t(capacity)));
}

std::int32_t decodeFill(std::uint8_t fill, std::int32_t beltLength)
{
  // Rounds to the nearest round: 191 of a 200-round belt gives 150, and 254 gives the full 200.
  return std::int32_t(double(fill) * double(beltLength) / double(STurretCrewState::BYTE_SCALE) + 0.5);
}

int recordedSets(std::int32_t setCount)
{
  // Used by both writer and parser, so they agree on the limit, which is also the size of m_Fills.
  return std::clamp<std::int32_t>(setCount, 0, STurretCrewState::MAX_SETS);
}

bool parse(CRecordReader& reader, CTurret& turret, STurretCrewState& out)
{
  // The gun count isn't in the record; it comes from this machine's turret, so both sides must
  // have the same guns for the bytes to line up.
  out.m_iGunCount = int(std::min<std::size_t>(turret.getGunCount(), STurretCrewState::MAX_GUNS));
  for (int i = 0; i < out.m_iGunCount; ++i)
  {
    STurretCrewState::SGun& gun = out.m_Guns[i];
    const CTurretsGun* own = turret.getGun(i);
    // The set count is checked before the loop uses it, which keeps the writes inside m_Fills.
    // Fewer sets than the gun has are accepted, more are refused. A failure can leave out partly
    // filled, so callers use it only after true.
    if (!reader.take(gun.m_Damage) || !reader.take(gun.m_SetCount) ||
        gun.m_SetCount > recordedSets(own ? own->getAmmunitionSetCount() : 0))
      return false;
    for (int j = 0; j < gun.m_SetCount; ++j)
      if (!reader.take(gun.m_Fills[j]))
        return false;
  }
  return reader.take(out.m_Health) && reader.takeWord(out.m_uGunnerAmmo);
}
} // namespace TurretCrewState

void CTurret::writeCrewState(CMemStream& stream)
{
  CControlled::writeCrewState(stream);
  // Room for the largest record: 4 guns x (damage, set count and 8 fills) plus 5 for the health
  // byte and the gunner's word, 45 bytes in all.
  std::uint8_t bytes[STurretCrewState::MAX_GUNS * (2 + STurretCrewState::MAX_SETS) + 5];
  std::size_t at = 0;
  const std::size_t guns = std::min<std::size_t>(m_Guns.size(), STurretCrewState::MAX_GUNS);
  for (std::size_t i = 0; i < guns; ++i)
  {
    const CTurretsGun& gun = *m_Guns[i];
    bytes[at++] = std::uint8_t(std::clamp(gun.getDamage(), 0.0f, 1.0f) * STurretCrewState::BYTE_SCALE + 0.5f);
    const int sets = TurretCrewState::recordedSets(gun.getAmmunitionSetCount());
    bytes[at++] = std::uint8_t(sets);
    const std::int32_t length = gun.getBeltLength();
    for (int j = 0; j < sets; ++j)
      bytes[at++] = TurretCrewState::encodeFill(gun.getSpentRounds(j), length);
  }
  bytes[at++] = std::uint8_t(std::clamp(getHealth(), 0.0f, 1.0f) * STurretCrewState::HEALTH_SCALE + 0.5f);
  std::uint32_t word = 0;
  if (const CBotCharacter* bot = gunnerCharacter(*this))
    for (int i = 0; i < STurretCrewState::GUNNER_SLOTS; ++i)
      word = word << 8 | TurretCrewState::encodeGunnerSlot(bot->getAmmoRounds(i), bot->getAmmoCapacity(i));
  // Low byte first, as takeWord reads it.
  for (int k = 0; k < 4; ++k)
    bytes[at++] = std::uint8_t(word >> (8 * k));
  stream.Write(bytes, std::int32_t(at));
}

void CTurret::readCrewState(CMemStream& stream)
{
  // Health and fills repair or kill: only a replica takes them, from its owner's record.
  if (!isNetworkReplica())
    return;
  const std::int32_t start = stream.GetPosition();
  const std::uint8_t* data = stream.GetDataPointer();
  const std::size_t own = controlledPartSize(*this);
  if (!data || std::size_t(stream.GetSize() - start) < own)
    return;
  // Starts behind the base part and parses the turret's part before the base reads anything, so a
  // cut or out-of-bounds record returns with nothing applied and the stream where it was.
  CRecordReader reader(data + start + own, std::size_t(stream.GetSize() - start) - own);
  STurretCrewState record;
  if (!TurretCrewState::parse(reader, *this, record))
    return;
  CControlled::readCrewState(stream);
  // Puts the position just behind the turret's part, counted from the end, however far the base
  // read moved it.
  stream.Seek(stream.GetSize() - std::int32_t(reader.remaining()));
  releaseGunnerOfLostCrew(*this);
  for (int i = 0; i < record.m_iGunCount; ++i)
  {
    CTurretsGun& gun = *m_Guns[std::size_t(i)];
    const STurretCrewState::SGun& item = record.m_Guns[i];
    for (int j = 0; j < item.m_SetCount; ++j)
      gun.setFillFraction(float(item.m_Fills[j]) / STurretCrewState::BYTE_SCALE, j);
    gun.setGunDamage(float(item.m_Damage) / STurretCrewState::BYTE_SCALE);
  }
  // From the groups' own health: the published one lags until the damage step, and a second read
  // of the same record would damage them twice.
  CDamageGroups::applyDamage(CDamageGroups::evaluateHealth() - float(record.m_Health) / STurretCrewState::HEALTH_SCALE);
  if (CBotCharacter* bot = gunnerCharacter(*this))
    for (int i = 0; i < STurretCrewState::GUNNER_SLOTS; ++i)
    {
      // Slot 0 is shifted down by 24 bits and slot 3 by none, matching the order in which the word
      // was packed.
      const auto value = std::uint8_t(record.m_uGunnerAmmo >> (8 * (STurretCrewState::GUNNER_SLOTS - 1 - i)));
      bot->setAmmoRounds(i, TurretCrewState::decodeGunnerSlot(value, bot->getAmmoCapacity(i)));
    }
  if (s_ReportSender && getWorld())
    s_ReportSender(getWorld(), getId());
}

bool CTurret::parse(CNetPacket* packet)
{
  // A packet counts as crew state only when the channel has a handler, a mode other than 0 and the
  // packet's slot. The sender is checked before the base parses, so a refused packet doesn't
  // replace the stored record.
  const SChannel& channel = getChannel(CH_CREW_STATE);
  const bool crewState = packet && channel.m_pHandler && channel.m_Header.getMode() != 0 &&
                         packet->header().getSlot() == channel.m_Header.getSlot();
  // The record speaks for the turret: only the machine that owns it may send one.
  if (crewState && packet->sender() != getMyIndex())
    return false;
  const bool taken = CControlled::parse(packet);
  if (taken && crewState)
  {
    // Reading goes through a separate stream, so the channel's own read position, which other
    // readers share, doesn't move.
    CMemStream record;
    record.SetData(getCrewStateStream().GetDataPointer(), getCrewStateStream().GetSize());
    readCrewState(record);
  }
  return taken;
}

std::int32_t CTurret::countRemainingRounds()
{
  const CTurretsPos* pos = getCurrentPos();
  if (!pos)
    return 0;
  // Each set counted full, unless a received record tells its fill.
  const CMemStream& state = getCrewStateStream();
  const std::size_t own = controlledPartSize(*this);
  STurretCrewState record;
  bool received = false;
  // A stream no longer than the base part holds nothing of the turret, so no record is parsed and
  // the sets count as full.
  if (std::size_t(state.GetSize()) > own)
  {
    CRecordReader reader(state.GetDataPointer() + own, std::size_t(state.GetSize()) - own);
    received = TurretCrewState::parse(reader, *this, record);
  }
  std::int32_t total = 0;
  for (int index : pos->getGuns())
  {
    const CTurretsGun* gun = getGun(index);
    if (!gun)
      continue;
    const std::int32_t length = gun->getBeltLength();
    // Guns past the record's first four have no fills in it and count full even when a record was
    // received. For a recorded gun with 200-round belts, fills of 191 and 254 add 150 + 200 = 350.
    if (!received || index >= record.m_iGunCount)
    {
      total += gun->getAmmunitionSetCount() * length;
      continue;
    }
    const STurretCrewState::SGun& item = record.m_Guns[index];
    for (int j = 0; j < item.m_SetCount; ++j)
      total += TurretCrewState::decodeFill(item.m_Fills[j], length);
  }
  return total;
}
} // namespace SimulationSystem
