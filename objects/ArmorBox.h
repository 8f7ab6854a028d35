#pragma once
// Direction-dependent armour: a box that sorts a direction into one of its six sides, each side
// with its own field of view, and the armour box that answers the armour of each side.
#include "interfaces/math/Matrix.h"

#include <cstdint>

class CFGREADER;

namespace SimulationSystem
{
class CPhysicsBody;

enum EBoxSide : std::int32_t
{
  BOX_TOP = 0,
  BOX_BOTTOM = 1,
  BOX_FRONT = 2,
  BOX_RIGHT = 3,
  BOX_BACK = 4,
  BOX_LEFT = 5,
  BOX_SIDE_COUNT = 6,
};

class CSideBox
{
public:
  // Reads "FovH" and "FovV" (degrees, 90 by default); a null block keeps the defaults.
  explicit CSideBox(CFGREADER* block);
  virtual ~CSideBox() = default;
  // Side of a direction in the box's frame (x forward, y up, z right); a zero direction is right.
  virtual std::int32_t classifySide(const float direction[3]) const;
  std::int32_t getSide(const float direction[3]) const { return classifySide(direction); }

private:
  Math::Matrix<4, float> m_Scale;
};

class CArmorBox : public CSideBox
{
public:
  // "ArmorTop", "ArmorBottom", "ArmorFront", "ArmorRight", "ArmorBack", "ArmorLeft", 0 by default.
  explicit CArmorBox(CFGREADER* block);
  ~CArmorBox() override = default;
  float getArmor(const float direction[3]) const { return m_fArmor[classifySide(direction)]; }
  float getSideArmor(std::int32_t side) const { return m_fArmor[side]; }

  // The box of a named block of config, or null without one.
  static CArmorBox* fromBlock(CFGREADER* config, const char* name);

private:
  float m_fArmor[BOX_SIDE_COUNT] = {};
};

// The armour of box at a world direction, turned into the body's frame; 0 without body or box.
float armorFromBox(const CPhysicsBody* body, const CArmorBox* box, const float direction[3]);
// The armour a projectile meets at an incidence: armor / max(|n · u|, 0.01), the direction u
// normalised here (the normal as given).
float incidenceArmor(float armor, const float normal[3], const float velocity[3]);
// v scaled to length 1; a zero vector stays zero.
void unitVector(const float v[3], float out[3]);
} // namespace SimulationSystem
