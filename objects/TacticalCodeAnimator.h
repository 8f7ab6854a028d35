#pragma once
// The tactical code of a body (up to four characters painted on it): each character with its
// colour packed into a 9-bit code, published in commands 20016 and 20017 of the root body for
// every peer, and shown through animation arguments whose values select a glyph of the model's
// code texture. The texture's description sits beside the model: "x.mgm" → "x.txt".
#include "base/QuickVector.h"
#include "base/QuickVectorMap.h"
#include "interfaces/common/CfgReader.h"
#include "objects/AnimationVal.h"

#include <cstdint>

namespace SimulationSystem
{
class CPhysicsBody;

class CTacticalCodeAnimator
{
public:
  using CArgumentMap = CQuickVectorMap<std::int32_t, SAnimationVal, 3, 16, nullptr>;

  static constexpr int MAX_CHARS = 4;
  static constexpr std::int32_t FIRST_COMMAND = 20016;
  static constexpr int MAX_COMMANDS = 2;

  CTacticalCodeAnimator() = default;
  virtual ~CTacticalCodeAnimator() = default;
  CTacticalCodeAnimator(const CTacticalCodeAnimator&) = delete;
  CTacticalCodeAnimator& operator=(const CTacticalCodeAnimator&) = delete;

  // Reads the owner's code texture description (the passed configuration is not read).
  virtual bool init(CFGREADER* config, CPhysicsBody* owner);
  virtual bool deinit();
  // Takes the codes from the root's commands and sets the owner's argument records.
  virtual void updateFromCommands(CArgumentMap& arguments);
  virtual void getAnimationState(CQuickVector<SAnimationVal>& list) const;
  // text and colours are zero-terminated; an unattached owner publishes the codes, and every
  // attached child with an animator takes what this one left of both.
  virtual void setCode(const char* text, const std::uint8_t* colours);
  // The description beside the owner's main model; an empty handle without one.
  virtual CFGHandle getCodeConfig() const;

  CPhysicsBody* getOwner() const { return m_pOwner; }
  std::int32_t getCharCount() const { return m_iCharCount; }
  std::uint16_t getCode(int i) const { return m_Codes[i]; }
  std::int32_t getArgumentId(int i) const { return m_ArgumentIds[i]; }
  bool hasGlyph(std::uint8_t glyph) const;
  // code / 1024, plus one half when the texture has the glyph, plus half a code step.
  float getArgumentValue(int i) const;

private:
  // Packs the codes, advancing text and colours past what they used.
  void encode(const char*& text, const std::uint8_t*& colours);
  int getCommandCount() const;
  void readTexture(const CFGREADER& description);

  CPhysicsBody* m_pOwner = nullptr;
  std::uint16_t m_Codes[MAX_CHARS] = {};
  std::int32_t m_ArgumentIds[MAX_CHARS] = {};
  std::int32_t m_iCharCount = 0;
  // Sorted glyph indices (character − 32) of the chosen texture.
  CQuickVector<std::uint8_t, 16> m_Glyphs;
};
} // namespace SimulationSystem
