#pragma once
// Script types of the object core: the game object's struct type (its const pointer type is every
// game object's "thisptr"), its attributes, the mission time record, and the configuration
// reader with its variables and values. The record types mirror the native records field for
// field, so that a script pointer reads and writes the record itself.
#include "script/runtime/ExpValue.h"
#include "script/runtime/Struct.h"

#include <cstdint>
#include <memory>

class CFGREADER;
struct CFGVARIABLE;
struct SCFGValue;

namespace SimulationSystem
{
struct SObjectAttr;

// Mission clock as "GetMissionTime" hands it to scripts.
struct SMissionTime
{
  std::uint16_t uYear = 0;
  std::uint16_t uMonth = 0;
  std::uint16_t uDay = 0;
  std::uint8_t uHour = 0;
  std::uint8_t uMin = 0;
  std::uint8_t uSec = 0;
};

// "CGameObject": methods "GetID", "GetType" and "GetAttr"; derived script types (the physics
// body's) pass their own name.
class CCGameObject : public CCStruct
{
public:
  using SMissionTime = SimulationSystem::SMissionTime;

  explicit CCGameObject(const char* name = "CGameObject");
  std::shared_ptr<CCBaseType> clone() const override;
  // Any game object type, or one derived from it (a physics body's), is accepted.
  bool isSameType(CCBaseType* other) override;
};
static_assert(sizeof(CCGameObject::SMissionTime) == 10);

class CCSObjectAttr : public CCStruct
{
public:
  CCSObjectAttr();
};

class CCSMissionTime : public CCStruct
{
public:
  CCSMissionTime();
};

class CCCFGREADER : public CCStruct
{
public:
  CCCFGREADER();
};

class CCCFGVARIABLE : public CCStruct
{
public:
  CCCFGVARIABLE();
};

class CCSCFGValue : public CCStruct
{
public:
  CCSCFGValue();
};

// The process-wide pointer types, each made once on first use: const for "CGameObject" and
// "CFGREADER", not const for the records.
const PCBaseType& gameObjectPointerType();
const PCBaseType& objectAttrPointerType();
const PCBaseType& missionTimePointerType();
const PCBaseType& cfgReaderPointerType();
const PCBaseType& cfgVariablePointerType();
// The script "int" type of registered int members, made once.
const PCBaseType& intScriptType();
} // namespace SimulationSystem

// Native record pointers handed to scripts carry these types.
template <>
struct TExpPointerType<SimulationSystem::SObjectAttr>
{
  static CCBaseType* get() { return SimulationSystem::objectAttrPointerType().get(); }
};
template <>
struct TExpPointerType<SimulationSystem::SMissionTime>
{
  static CCBaseType* get() { return SimulationSystem::missionTimePointerType().get(); }
};
template <>
struct TExpPointerType<CFGREADER>
{
  static CCBaseType* get() { return SimulationSystem::cfgReaderPointerType().get(); }
};
template <>
struct TExpPointerType<CFGVARIABLE>
{
  static CCBaseType* get() { return SimulationSystem::cfgVariablePointerType().get(); }
};
