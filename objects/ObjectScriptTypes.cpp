/*
 * Describes native game objects, their attributes, the mission time and the config reader to the
 * script runtime. Each type's constructor lists fields or methods under hashed names, and methods
 * are bound either to a native member or to a free function that takes the receiver as an untyped
 * pointer. Fields are added without offsets, so their order and types must follow the native
 * records, some of which are checked by assertions at the end. The accessor functions hand out
 * shared type instances, each built on first use.
 */
#include "objects/ObjectScriptTypes.h"

#include "interfaces/common/CfgReader.h"
#include "objects/GameObject.h"
#include "script/runtime/MethodRef.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Typedef.h"

#include <cstddef>

namespace SimulationSystem
{
namespace
{
// Method receivers are the objects' reflection contexts (their "thisptr").
CGameObject* gameObjectOf(void* receiver)
{
  // The cast from void adjusts nothing, so the receiver must be exactly the CExpDataContext
  // address. The dynamic cast then finds the CGameObject in the whole object, or gives null, which
  // the callers answer with 0 or a null pointer.
  return dynamic_cast<CGameObject*>(static_cast<CExpDataContext*>(receiver));
}

std::int32_t methodGetId(void* receiver)
{
  CGameObject* object = gameObjectOf(receiver);
  return object ? object->getId() : 0;
}

std::int32_t methodGetType(void* receiver)
{
  CGameObject* object = gameObjectOf(receiver);
  return object ? object->getObjectType() : 0;
}

SObjectAttr* methodGetAttr(void* receiver)
{
  CGameObject* object = gameObjectOf(receiver);
  // Gives out the address of the record getAttr refers to, so a write through the pointer changes
  // that record.
  return object ? &object->getAttr() : nullptr;
}

CFGREADER* findBlock(void* reader, const char* name)
{
  // Here the receiver is the reader itself, with no reflection context in between, so a plain cast
  // is enough.
  return static_cast<const CFGREADER*>(reader)->GetBlock(name);
}

SExpCell intDefault(std::int32_t value)
{
  SExpCell cell;
  setCellInt(cell, value);
  return cell;
}

SExpCell floatDefault(float value)
{
  SExpCell cell;
  setCellFloat(cell, value);
  return cell;
}

SExpCell textDefault(const char* text)
{
  // The one text passed in here is a literal, which outlives the cell even if that keeps just the
  // pointer.
  SExpCell cell;
  makeConstCharPtrCell(text, &cell);
  return cell;
}

template <class TMethod, class... A>
void addTypeMethod(CCStruct& type, const char* name, A&&... args)
{
  // The hashed name is what the type lists the method under; the native name travels in args and
  // may differ, as FindVar and CFGREADER::GetVar do.
  type.addMember(nullptr, makeHashedName(name), std::make_shared<TMethod>(std::forward<A>(args)...));
}

template <class TResult, class... TParams>
using CReaderMethod = CDirectStructMethodC<CFGREADER, TResult, TParams...>;

PCBaseType constCharPointer()
{
  return makePointerType(makeCharTypeConst(true));
}

template <class T>
const PCBaseType& pointerTypeOf(bool isConst)
{
  // There is one static for each T, so isConst counts only on the first call for that T. Every T
  // must therefore be asked for with the same value each time, as the accessors below do.
  static const PCBaseType type = std::make_shared<CCTypedef>(std::make_shared<T>(), -1, isConst);
  return type;
}
} // namespace

CCGameObject::CCGameObject(const char* name) : CCStruct(name, true, 8)
{
  addTypeMethod<CDirectStructMStatic<std::int32_t>>(*this, "GetID", "CCGameObject::GetID", &methodGetId);
  addTypeMethod<CDirectStructMStatic<std::int32_t>>(*this, "GetType", "CCGameObject::GetType", &methodGetType);
  addTypeMethod<CDirectStructMStatic<SObjectAttr*>>(*this, "GetAttr", "CCGameObject::GetAttr", &methodGetAttr);
}

std::shared_ptr<CCBaseType> CCGameObject::clone() const
{
  return std::make_shared<CCGameObject>();
}

bool CCGameObject::isSameType(CCBaseType* other)
{
  // Types are matched by class, not by name: a class derived from CCGameObject also passes, and
  // null does not.
  return dynamic_cast<CCGameObject*>(other) != nullptr;
}

CCSObjectAttr::CCSObjectAttr() : CCStruct("SObjectAttr", false, 8)
{
  // The order is that of SObjectAttr: the short at 0, the int aligned to 4, then the bytes at 8, 9
  // and 10.
  addField(std::make_shared<CCshort>(), makeHashedName("m_CountryID"));
  addField(std::make_shared<CCint>(), makeHashedName("m_BelongsToID"));
  addField(std::make_shared<CCbyte>(), makeHashedName("m_Flags0"));
  addField(std::make_shared<CCbyte>(), makeHashedName("m_Flags1"));
  addField(std::make_shared<CCbyte>(), makeHashedName("m_CustomData"));
}

CCSMissionTime::CCSMissionTime() : CCStruct("SMissionTime", false, 8)
{
  // Order matters here too: the three words take offsets 0, 2 and 4, and the three bytes follow at
  // 6, 7 and 8.
  for (const char* name : {"uYear", "uMonth", "uDay"})
    addField(std::make_shared<CCword>(), makeHashedName(name));
  for (const char* name : {"uHour", "uMin", "uSec"})
    addField(std::make_shared<CCbyte>(), makeHashedName(name));
}

CCCFGREADER::CCCFGREADER() : CCStruct("CFGREADER", false, 8)
{
  addTypeMethod<CReaderMethod<int>>(*this, "GetAllVars", "CFGREADER::GetAllVars", &CFGREADER::GetAllVars);
  addTypeMethod<CReaderMethod<int>>(*this, "GetAllBlocks", "CFGREADER::GetAllBlocks", &CFGREADER::GetAllBlocks);
  // GetVar is overloaded, so the cast names the signature wanted, here the lookup by index;
  // without it the member's address would be ambiguous.
  addTypeMethod<CReaderMethod<CFGVARIABLE*, int>>(*this, "GetVar", "CFGREADER::GetVar",
                                              static_cast<CFGVARIABLE* (CFGREADER::*)(int) const>(&CFGREADER::GetVar));
  addTypeMethod<CReaderMethod<CFGREADER*, int>>(*this, "GetBlock", "CFGREADER::GetBlock",
                                            static_cast<CFGREADER* (CFGREADER::*)(int) const>(&CFGREADER::GetBlock));
  // The reader's GetVar by name counts values; an occurrence is what GetVarN takes.
  addTypeMethod<CReaderMethod<CFGVARIABLE*, const char*, int>>(*this, "FindVar", "CFGREADER::GetVar", &CFGREADER::GetVarN,
                                                           std::vector<SExpCell>{intDefault(1)});
  // Bound through findBlock, which calls the lookup by name; the separate script name keeps it
  // apart from GetBlock above, which takes an index.
  addTypeMethod<CDirectStructMStatic<CFGREADER*, const char*>>(*this, "FindBlock", "CFGREADER::GetBlock", &findBlock);
  addTypeMethod<CReaderMethod<const char*>>(*this, "GetName", "CFGREADER::GetName", &CFGREADER::GetName);
  addTypeMethod<CReaderMethod<const char*>>(*this, "GetParam", "CFGREADER::GetParam", &CFGREADER::GetParam);
  // The cell list holds the default of the last parameter only, so the variable's name must still
  // be given. An int cell of 0 serves as false for the bool.
  addTypeMethod<CReaderMethod<bool, const char*, bool>>(*this, "GetVarBoolean", "CFGREADER::GetVarBoolean",
                                                    &CFGREADER::GetVarBoolean, std::vector<SExpCell>{intDefault(0)});
  addTypeMethod<CReaderMethod<int, const char*, int>>(*this, "GetVarInt", "CFGREADER::GetVarInt", &CFGREADER::GetVarInt,
                                                  std::vector<SExpCell>{intDefault(0)});
  addTypeMethod<CReaderMethod<float, const char*, float>>(*this, "GetVarFloat", "CFGREADER::GetVarFloat",
                                                      &CFGREADER::GetVarFloat, std::vector<SExpCell>{floatDefault(0)});
  addTypeMethod<CReaderMethod<const char*, const char*, const char*>>(*this, "GetVarString", "CFGREADER::GetVarString",
                                                                  &CFGREADER::GetVarString,
                                                                  std::vector<SExpCell>{textDefault("")});
  addTypeMethod<CReaderMethod<char, int, const char*>>(
    *this, "GetVarID", "CFGREADER::GetVarID", static_cast<char (CFGREADER::*)(int, const char*) const>(&CFGREADER::GetVarID));
  addTypeMethod<CReaderMethod<char, int, const char*>>(
    *this, "GetBlockID", "CFGREADER::GetBlockID",
    static_cast<char (CFGREADER::*)(int, const char*) const>(&CFGREADER::GetBlockID));
}

CCCFGVARIABLE::CCCFGVARIABLE() : CCStruct("CFGVARIABLE", false, 8)
{
  static const PCBaseType valueType = std::make_shared<CCSCFGValue>();
  addField(std::make_shared<CCTypedef>(makeCharType(), 64, false), makeHashedName("Name"));
  // The inner typedef, with -1, is a pointer and the outer one an array of 16. At 8 bytes a
  // pointer that is 128 bytes after the 64 of Name, which puts uSrcLine at 192 and AllVals at 194.
  addField(std::make_shared<CCTypedef>(std::make_shared<CCTypedef>(valueType, -1, false), 16, false),
           makeHashedName("apVal"));
  addField(std::make_shared<CCword>(), makeHashedName("uSrcLine"));
  addField(makeCharType(), makeHashedName("AllVals"));
}

CCSCFGValue::CCSCFGValue() : CCStruct("SCFGValue", false, 8)
{
  addField(constCharPointer(), makeHashedName("Text"));
  addField(constCharPointer(), makeHashedName("Source"));
  addField(std::make_shared<CCint>(), makeHashedName("I"));
  addField(std::make_shared<CCfloat>(), makeHashedName("F"));
  addField(std::make_shared<CCbool>(), makeHashedName("B"));
  addField(makeCharType(), makeHashedName("Type"));
}

const PCBaseType& gameObjectPointerType()
{
  return pointerTypeOf<CCGameObject>(true);
}

const PCBaseType& objectAttrPointerType()
{
  return pointerTypeOf<CCSObjectAttr>(false);
}

const PCBaseType& missionTimePointerType()
{
  return pointerTypeOf<CCSMissionTime>(false);
}

const PCBaseType& cfgReaderPointerType()
{
  return pointerTypeOf<CCCFGREADER>(true);
}

const PCBaseType& cfgVariablePointerType()
{
  return pointerTypeOf<CCCFGVARIABLE>(false);
}

const PCBaseType& intScriptType()
{
  // Built once and kept for the rest of the run, so callers may hold on to the reference.
  static const PCBaseType type = std::make_shared<CCint>();
  return type;
}

// The records as the native code lays them out.
static_assert(offsetof(SObjectAttr, m_BelongsToID) == 4 && offsetof(SObjectAttr, m_CustomData) == 10);
// These offsets hold for 8-byte pointers. With 4-byte ones the 16 pointers of apVal would end at
// 128 instead of 192, and the build stops here rather than let scripts read the wrong bytes.
static_assert(offsetof(CFGVARIABLE, apVal) == 64 && offsetof(CFGVARIABLE, uSrcLine) == 192 &&
              offsetof(CFGVARIABLE, AllVals) == 194);
static_assert(offsetof(SCFGValue, I) == 16 && offsetof(SCFGValue, B) == 24 && offsetof(SCFGValue, Type) == 25);
} // namespace SimulationSystem
