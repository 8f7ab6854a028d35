#pragma once
// Script types of the physics body: "CPhysicsBody" with its eleven methods, the attach record
// "SAttachInfo" that "GetChildren" fills, and their process-wide const pointer types.
#include "interfaces/math/Matrix.h"
#include "interfaces/math/Vector.h"
#include "objects/ObjectScriptTypes.h"

namespace SimulationSystem
{
class CCPhysicsBody : public CCGameObject
{
public:
  // Derived script types (a bot's) pass their own name.
  explicit CCPhysicsBody(const char* name = "CPhysicsBody");
  std::shared_ptr<CCBaseType> clone() const override;
  // A physics body's type, or one derived from it.
  bool isSameType(CCBaseType* other) override;
};

class CCSAttachInfo : public CCStruct
{
public:
  explicit CCSAttachInfo(bool isConst = false);
};

const PCBaseType& physicsBodyPointerType();
const PCBaseType& attachInfoPointerType();
} // namespace SimulationSystem

// The vectors and the matrix that bodies hand to scripts are pointers to constant values.
template <>
struct TExpPointerType<Math::Vector<3, float>>
{
  static CCBaseType* get();
};
template <>
struct TExpPointerType<Math::Vector<3, double>>
{
  static CCBaseType* get();
};
template <>
struct TExpPointerType<Math::Matrix<4, double>>
{
  static CCBaseType* get();
};
