/*
 * Turns a short text with colours into codes and the codes into animation argument values. init
 * reads the character count, argument ids and available glyphs from the description beside the
 * model. setCode packs the text and, on a body without a parent, publishes it as commands;
 * updateFromCommands unpacks the root's commands into the same m_Codes and writes the argument
 * records. getAnimationState lists the values of whatever codes are held at that moment.
 */
#include "objects/TacticalCodeAnimator.h"

#include "interfaces/common/CfgPool.h"
#include "interfaces/common/TextHelpers.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace SimulationSystem
{
namespace
{
constexpr std::uint16_t CODE_COMMAND_FLAGS = ANIM_SNAPSHOT;
// Six glyph bits above three colour bits keep a code at 511 or less, so code / 1024 stays below
// the 0.5 that marks a present glyph.
constexpr std::uint16_t GLYPH_MASK = 0x3F;
constexpr int COLOUR_BITS = 3;
constexpr std::uint8_t COLOUR_MASK = 7;
// The renderer reads code × 1/1024; half a code step keeps truncation on the right code.
constexpr float CODE_SCALE = 1.0f / 1024.0f;
constexpr float HALF_STEP = 1.0f / 2048.0f;
constexpr float GLYPH_PRESENT = 0.5f;
constexpr int MAIN_MODEL = 0;
constexpr const char* MODEL_SUFFIX = ".mgm";
constexpr const char* TEXTURE_SUFFIX = ".txt";
constexpr std::uint8_t NO_COLOURS[1] = {0};

std::uint8_t glyphOf(char ch)
{
  return std::uint8_t((std::uint8_t(ch) - 32) & GLYPH_MASK);
}
} // namespace

bool CTacticalCodeAnimator::init(CFGREADER*, CPhysicsBody* owner)
{
  // State of an earlier owner is dropped first, so a model without a description ends with no
  // characters and still counts as initialised.
  m_pOwner = owner;
  m_iCharCount = 0;
  std::fill(std::begin(m_ArgumentIds), std::end(m_ArgumentIds), 0);
  m_Glyphs.clear();
  const CFGHandle description = getCodeConfig();
  if (!description)
    return true;
  // The clamp keeps every later index inside the arrays of MAX_CHARS entries.
  m_iCharCount = std::clamp(description->GetVarInt("TacticalCharsNum", 0), 0, MAX_CHARS);
  for (int i = 0; i < m_iCharCount; ++i)
  {
    char key[32];
    const int length = std::snprintf(key, sizeof(key), "TacticalCharArg%i", i);
    // Id 0 means that the character drives no argument; the loops that write values skip it.
    m_ArgumentIds[i] = length >= 0 && length < int(sizeof(key)) ? description->GetVarInt(key, 0) : 0;
  }
  readTexture(*description);
  return true;
}

bool CTacticalCodeAnimator::deinit()
{
  m_pOwner = nullptr;
  return true;
}

CFGHandle CTacticalCodeAnimator::getCodeConfig() const
{
  if (!m_pOwner)
    return {};
  const auto& images = m_pOwner->getVisualImages();
  auto image = images.find(MAIN_MODEL);
  if (image == images.end())
    return {};
  // Lower case makes the suffix test ignore case: "Plane.MGM" leads to "plane.txt".
  std::string name = lowerAscii(image->second.m_FileName);
  const std::size_t suffix = std::char_traits<char>::length(MODEL_SUFFIX);
  if (name.size() < suffix || name.compare(name.size() - suffix, suffix, MODEL_SUFFIX) != 0)
    return {};
  name.replace(name.size() - suffix, suffix, TEXTURE_SUFFIX);
  return CCFGPool::inst()->getConfig(name);
}

// The entry of the owner's country wins; otherwise the last entry for any country (negative)
// before the run of entries ends.
void CTacticalCodeAnimator::readTexture(const CFGREADER& description)
{
  const int country = m_pOwner->getAttr().m_CountryID;
  const char* chosen = "";
  bool inRun = false;
  for (int i = 0; i < description.GetAllVars(); ++i)
  {
    // A result of 0 means that the entry has this name. The first other entry after a match ends
    // the run, so later matches are not looked at.
    if (description.GetVarID(i, "TacticalCodeTexture") != 0)
    {
      if (inRun)
        break;
      continue;
    }
    inRun = true;
    const CFGVARIABLE* entry = description.GetVar(i);
    // An entry with fewer than three values can still be chosen, but then offers no glyphs.
    const char* glyphs = entry->valueCount() >= 3 ? entry->text(2) : "";
    if (entry->getInt(0) < 0)
      chosen = glyphs;
    else if (entry->getInt(0) == country)
    {
      chosen = glyphs;
      break;
    }
  }
  for (const char* ch = chosen; *ch; ++ch)
  {
    const std::uint8_t glyph = std::uint8_t(std::uint8_t(*ch) - 32);
    // Inserting at the lower bound keeps the list sorted and free of duplicates, as the binary
    // search in hasGlyph needs: "BAB" gives 33, 34.
    const std::uint8_t* at = std::lower_bound(m_Glyphs.begin(), m_Glyphs.end(), glyph);
    if (at == m_Glyphs.end() || *at != glyph)
      m_Glyphs.insert(int(at - m_Glyphs.begin()), glyph);
  }
}

bool CTacticalCodeAnimator::hasGlyph(std::uint8_t glyph) const
{
  return std::binary_search(m_Glyphs.begin(), m_Glyphs.end(), glyph);
}

int CTacticalCodeAnimator::getCommandCount() const
{
  // Two characters share a command, rounded up: three characters need two commands.
  return std::min((m_iCharCount + 1) / 2, MAX_COMMANDS);
}

void CTacticalCodeAnimator::encode(const char*& text, const std::uint8_t*& colours)
{
  // Clearing all codes leaves zero in the unused half of the last command when the count is odd.
  std::fill(std::begin(m_Codes), std::end(m_Codes), std::uint16_t(0));
  for (int i = 0; i < m_iCharCount; ++i)
  {
    const char ch = *text;
    const std::uint8_t colour = *colours;
    // Example: 'A' with colour 2 gives (65 - 32) * 8 + 2 = 266.
    m_Codes[i] = std::uint16_t(((ch != 0 ? glyphOf(ch) : 0) << COLOUR_BITS) + (colour & COLOUR_MASK));
    // Neither pointer moves past its terminator, so a short text or colour list fills the
    // remaining codes with zeros and is not read beyond its end.
    if (ch != 0)
      ++text;
    if (colour != 0)
      ++colours;
  }
}

void CTacticalCodeAnimator::setCode(const char* text, const std::uint8_t* colours)
{
  const char* restText = text ? text : "";
  const std::uint8_t* restColours = colours ? colours : NO_COLOURS;
  encode(restText, restColours);
  if (!m_pOwner)
    return;
  // Only a body without a parent publishes, since updateFromCommands reads from the root. The even
  // character takes the low 16 bits: codes 266 and 274 become 274 * 65536 + 266.
  if (!m_pOwner->getParentBody())
    for (int j = 0; j < getCommandCount(); ++j)
      m_pOwner->setCommandI(FIRST_COMMAND + j, std::uint32_t(m_Codes[2 * j + 1]) << 16 | m_Codes[2 * j],
                            CODE_COMMAND_FLAGS);
  // With "ABCDE" and two characters here, each child starts at "CDE".
  for (const auto& [child, link] : m_pOwner->getChildren())
    if (CTacticalCodeAnimator* animator = child->getTacticalCodeAnimator())
      animator->setCode(restText, restColours);
}

float CTacticalCodeAnimator::getArgumentValue(int i) const
{
  const std::uint16_t code = m_Codes[i];
  const float present = hasGlyph(std::uint8_t(code >> COLOUR_BITS)) ? GLYPH_PRESENT : 0.0f;
  // Code 266 with its glyph present gives 0.259765625 + 0.5 + 0.00048828125 = 0.76025390625;
  // multiplied by 1024, less the 512 for presence, it truncates back to 266.
  return float(code) * CODE_SCALE + present + HALF_STEP;
}

void CTacticalCodeAnimator::updateFromCommands(CArgumentMap& arguments)
{
  if (m_pOwner)
  {
    const CPhysicsBody* root = m_pOwner->getRootBody();
    for (int j = 0; j < getCommandCount(); ++j)
    {
      std::int32_t value = 0; // stays 0 while the root has no such command
      root->getCommandRaw(FIRST_COMMAND + j, value);
      m_Codes[2 * j] = std::uint16_t(std::uint32_t(value) & 0xFFFF);
      m_Codes[2 * j + 1] = std::uint16_t(std::uint32_t(value) >> 16);
    }
  }
  for (int i = 0; i < m_iCharCount; ++i)
  {
    if (m_ArgumentIds[i] == 0)
      continue;
    SAnimationVal& record = arguments.findOrInsert(m_ArgumentIds[i]);
    // Every field is written because the record may already exist with older contents.
    record.m_iId = m_ArgumentIds[i];
    record.setValue(getArgumentValue(i));
    // Values between two codes would select unrelated glyphs.
    record.m_uFlags = ANIM_NO_SMOOTH;
    record.m_iExtra = 0;
  }
}

// Appends to the list without clearing it, and needs no owner.
void CTacticalCodeAnimator::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  for (int i = 0; i < m_iCharCount; ++i)
  {
    if (m_ArgumentIds[i] == 0)
      continue;
    SAnimationVal record;
    record.m_iId = m_ArgumentIds[i];
    record.setValue(getArgumentValue(i));
    list.push_back(record);
  }
}
} // namespace SimulationSystem
