// How scripts see a physics body: the methods of its script type "CPhysicsBody", the struct type
// of an attach record, and the functions of the body's own reflection context.
#include "objects/BodyScriptTypes.h"
#include "objects/PhysicsBody.h"
#include "script/runtime/BuiltinLibrary.h"
#include "script/runtime/MethodRef.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Typedef.h"
#include "script/runtime/VectorTypes.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
namespace
{
using Vec3f = Math::Vector<3, float>;
using Vec3d = Math::Vector<3, double>;
using Mat4d = Math::Matrix<4, double>;

// Receivers and body references are the bodies' reflection contexts (their "thisptr").
CPhysicsBody* bodyOf(void* receiver)
{
  // The void pointer must have been made from a CExpDataContext pointer, since the static cast
  // cannot adjust it. The dynamic cast then gives null for a context that is not a physics body,
  // and null stays null.
  return dynamic_cast<CPhysicsBody*>(static_cast<CExpDataContext*>(receiver));
}

// Vectors computed for a script live until the next call on the same thread: bodies and their
// scripts are stepped on several workers at once.
const Vec3f* absVelocity(CPhysicsBody* body)
{
  static thread_local Vec3f velocity;
  // A script holding this pointer sees it change when it asks for another body's velocity on the
  // same thread. A null body reads as zero.
  velocity = body ? body->getWorldVelocity() : Vec3f{};
  return &velocity;
}

const Vec3f* velocity(CPhysicsBody* body)
{
  // A variable of its own, so GetVelocity does not overwrite the result of an earlier
  // GetAbsVelocity.
  static thread_local Vec3f velocity;
  velocity = body ? body->getVelocity() : Vec3f{};
  return &velocity;
}

const Vec3d* position(CPhysicsBody* body)
{
  static thread_local Vec3d position;
  position = body ? body->getWorldPosition() : Vec3d{};
  return &position;
}

// Unlike the vectors, the matrix is not copied: the script gets the address of what the body
// returns, and null where there is no body.
const Mat4d* worldMatrix(CPhysicsBody* body)
{
  return body ? &body->getWorldMatrix() : nullptr;
}

bool scriptIsEnabled(CPhysicsBody* body)
{
  return body && body->isEnabled();
}

CPhysicsBody* parentBody(CPhysicsBody* body)
{
  return body ? body->getParentBody() : nullptr;
}

std::int32_t infoFlags(CPhysicsBody* body)
{
  return body ? body->getInfoFlags() : 0;
}

std::int32_t localFlags(CPhysicsBody* body)
{
  return body ? body->getLocalFlags() : 0;
}

// The fallback covers both a missing body and an argument the body does not have, so a script
// cannot tell the two apart.
float argVal(CPhysicsBody* body, std::int32_t id, float fallback)
{
  const SAnimationVal* value = body ? body->findArgument(id) : nullptr;
  return value ? value->getValue() : fallback;
}

float command(CPhysicsBody* body, std::int32_t id, float fallback)
{
  // An absent command leaves the default where getCommand would write.
  if (body)
    body->getCommand(id, &fallback);
  return fallback;
}

std::uint32_t commandI(CPhysicsBody* body, std::int32_t id, std::uint32_t fallback)
{
  // The value is read into a separate variable, so the fallback is returned untouched when the
  // command is absent. The cast keeps the bits: -1 becomes 0xFFFFFFFF.
  std::int32_t bits = 0;
  return body && body->getCommandValue(id, &bits) ? std::uint32_t(bits) : fallback;
}

void scriptSetCommand(CPhysicsBody* body, std::int32_t id, float value, std::uint16_t flags)
{
  body->setCommand(id, value, flags);
}

void scriptSetCommandI(CPhysicsBody* body, std::int32_t id, std::uint32_t value, std::uint16_t flags)
{
  body->setCommandI(id, value, flags);
}

void unfroze(CPhysicsBody* body)
{
  body->unfreeze();
}

// A method of "CPhysicsBody": the function above on the receiver's body.
template <auto FUNCTION, class... A>
auto onReceiver(void* receiver, A... args)
{
  // FUNCTION is a template argument, so each instance is a plain function that can be registered
  // by address. For example, onReceiver<&argVal, std::int32_t, float> has the signature
  // float(void*, std::int32_t, float).
  return FUNCTION(bodyOf(receiver), args...);
}

template <class TMethod, class... A>
void addMethod(CCStruct& type, const char* name, A&&... args)
{
  type.addMember(nullptr, makeHashedName(name), std::make_shared<TMethod>(std::forward<A>(args)...));
}

bool isNumeric(const SExpCell& cell)
{
  const std::uint8_t kind = cellValueKind(cell);
  // Relies on the numeric kinds standing together in the enumeration: a kind inserted between
  // CK_CHAR and CK_DOUBLE would count as a number.
  return kind >= CK_CHAR && kind <= CK_DOUBLE;
}

// A body reference argument: true with the body (null for a null reference), false for anything
// else.
bool readBodyArgument(const SExpCell& cell, CPhysicsBody*& body)
{
  body = nullptr;
  // The null test comes before the type test, so a null object cell is accepted whatever its type.
  if (cellValueKind(cell) == CK_NULL || (cellValueKind(cell) == CK_OBJECT && cell.value == 0))
    return true;
  if (cellValueKind(cell) != CK_OBJECT || !physicsBodyPointerType()->isSameType(getCellType(cell)))
    return false;
  body = bodyOf(cellAddress<void>(cell));
  return true;
}

// An "SAttachInfo" pointer, or an array of them standing for its first element.
bool readAttachArrayArgument(const SExpCell& cell, void*& array)
{
  array = nullptr;
  if (cellValueKind(cell) == CK_NULL || (cellValueKind(cell) == CK_OBJECT && cell.value == 0))
    return true;
  if (cellValueKind(cell) != CK_OBJECT)
    return false;
  CCBaseType* type = getCellType(cell);
  CCTypedef* array_ = asTypedef(type);
  // The pointer type is tried first. An array type is accepted only if its element type is an
  // SAttachInfo, because GetChildren writes records of that layout through the address.
  const bool compatible = attachInfoPointerType()->isSameType(type) ||
                          (array_ && array_->isArray() && dynamic_cast<CCSAttachInfo*>(array_->base().get()));
  if (!compatible)
    return false;
  array = cellAddress<void>(cell);
  return true;
}

// "GetChildren" (body, site, array, count): needs the running context to know the array's extent.
class CGetChildrenCaller : public CExpDataContext::CFuncCaller
{
public:
  // Copies the attach records of a body's children into the script's array and returns how many
  // were copied. Wrong arguments fail the call, whereas a null body or array is valid and gives 0.
  bool call(CExpDataContext*, SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* vm) override
  {
    CPhysicsBody* body = nullptr;
    void* array = nullptr;
    if (count < 4 || !readBodyArgument(args[0], body) || !readAttachArrayArgument(args[2], array) ||
        !isNumeric(args[3]))
      return false;
    const std::int32_t site = cellToInt(args[1]);
    std::int64_t room = cellToInt(args[3]);
    const std::int64_t extent = vm ? ExpBuiltins::knownExtent(vm, args[2]) : -1;
    // The extent is in bytes, and a negative one means it is not known, so the script's count
    // stands. If a record takes 16 bytes, an extent of 40 and a count of 5 leave room for 2.
    if (extent >= 0)
      room = std::min<std::int64_t>(room, extent / std::int64_t(sizeof(SAttachInfo)));
    std::int32_t copied = 0;
    if (body && array)
      for (const auto& [child, link] : body->getChildren())
      {
        // Tested before each copy, so a count of zero or less copies nothing.
        if (copied >= room)
          break;
        // A negative site selects the children at all sites.
        if (site >= 0 && link.m_iAttachSiteID != site)
          continue;
        // A raw copy of the record: the fields declared in CCSAttachInfo must match the C++ struct
        // in order, type and offset.
        std::memcpy(static_cast<char*>(array) + copied * sizeof(SAttachInfo), &link, sizeof(SAttachInfo));
        ++copied;
      }
    // The caller may pass no result cell when the value is not wanted.
    if (result)
      setCellInt(*result, copied);
    return true;
  }
};

// "AddArgVal" (id, value, [flags]).
bool addArgVal(CPhysicsBody* body, SExpCell* args, std::int32_t count, SExpCell* result)
{
  // Works on raw cells and not on typed parameters, which is what lets the flags be left out.
  if (!body || count < 2 || !isNumeric(args[0]) || !isNumeric(args[1]))
    return false;
  // Missing flags count as 0, and given ones are cut to their low 16 bits.
  const auto flags = std::uint16_t(count >= 3 ? cellToInt(args[2]) : 0);
  body->addOwnArgument(cellToInt(args[0]), cellToFloat(args[1]), flags);
  if (result)
    setCellInt(*result, 1);
  return true;
}

const PCBaseType& constIntType()
{
  // Built on the first call and shared from then on. The language guards the initialisation of a
  // local static, so several workers may arrive at once.
  static const PCBaseType type = std::make_shared<CCint>(true);
  return type;
}

const PCBaseType& constByteType()
{
  static const PCBaseType type = std::make_shared<CCbyte>(true);
  return type;
}

template <class T>
CCBaseType* pointerTypeOfCell(CCBaseType* (*make)(const T*, SExpCell*))
{
  // The cell is needed only to call the maker with a null pointer. What counts is the type it
  // returns, which the callers below keep for the life of the process.
  SExpCell cell;
  return make(nullptr, &cell);
}
} // namespace

// Registers the methods that scripts call on a body value. Each goes through onReceiver, which
// turns the receiver into a body or null, so the functions behind them have to cope with null.
CCPhysicsBody::CCPhysicsBody(const char* name) : CCGameObject(name)
{
  addMethod<CDirectStructMStatic<const Vec3f*>>(*this, "GetAbsVelocity", "CCPhysicsBody::GetAbsVelocity",
                                                &onReceiver<&absVelocity>);
  addMethod<CDirectStructMStatic<const Vec3f*>>(*this, "GetVelocity", "CCPhysicsBody::GetVelocity",
                                                &onReceiver<&velocity>);
  addMethod<CDirectStructMStatic<const Vec3d*>>(*this, "GetPosition", "CCPhysicsBody::GetPosition",
                                                &onReceiver<&position>);
  addMethod<CDirectStructMStatic<const Mat4d*>>(*this, "GetWorldMatrix", "CCPhysicsBody::GetWorldMatrix",
                                                &onReceiver<&worldMatrix>);
  addMethod<CDirectStructMStatic<bool>>(*this, "IsEnabled", "CCPhysicsBody::IsEnabled", &onReceiver<&scriptIsEnabled>);
  addMethod<CDirectStructMStatic<CPhysicsBody*>>(*this, "GetParentBody", "CCPhysicsBody::GetParentBody",
                                                 &onReceiver<&parentBody>);
  addMethod<CDirectStructMStatic<std::int32_t>>(*this, "GetInfoFlags", "CCPhysicsBody::GetInfoFlags",
                                                &onReceiver<&infoFlags>);
  addMethod<CDirectStructMStatic<std::int32_t>>(*this, "GetLocalFlags", "CCPhysicsBody::GetLocalFlags",
                                                &onReceiver<&localFlags>);
  // This cell is handed over with GetArgVal alone and holds -1; GetCommand and GetCommandI are
  // registered without one.
  SExpCell minusOne;
  setCellFloat(minusOne, -1.0f);
  addMethod<CDirectStructMStatic<float, std::int32_t, float>>(*this, "GetArgVal", "CCPhysicsBody::GetArgVal",
                                                              &onReceiver<&argVal, std::int32_t, float>,
                                                              std::vector<SExpCell>{minusOne});
  addMethod<CDirectStructMStatic<float, std::int32_t, float>>(*this, "GetCommand", "CCPhysicsBody::GetCommand",
                                                              &onReceiver<&command, std::int32_t, float>);
  addMethod<CDirectStructMStatic<std::uint32_t, std::int32_t, std::uint32_t>>(
    *this, "GetCommandI", "CCPhysicsBody::GetCommandI", &onReceiver<&commandI, std::int32_t, std::uint32_t>);
}

// Builds a fresh type with the default name instead of copying this one. A derived script type has
// to override it, or its clone is a plain "CPhysicsBody".
std::shared_ptr<CCBaseType> CCPhysicsBody::clone() const
{
  return std::make_shared<CCPhysicsBody>();
}

bool CCPhysicsBody::isSameType(CCBaseType* other)
{
  // A null type gives false, since a dynamic cast of null is null.
  return dynamic_cast<CCPhysicsBody*>(other) != nullptr;
}

CCSAttachInfo::CCSAttachInfo(bool isConst) : CCStruct("SAttachInfo", isConst, 8)
{
  // Order and types follow the C++ record, because GetChildren fills script arrays by copying its
  // bytes.
  addField(std::make_shared<CCTypedef>(std::make_shared<CCPhysicsBody>(), -1, true), makeHashedName("m_pObject"));
  addField(std::make_shared<CCint>(), makeHashedName("m_iAttachSiteID"));
}

const PCBaseType& physicsBodyPointerType()
{
  // One shared instance, used for the this pointer of the script table and for checking body
  // arguments.
  static const PCBaseType type = std::make_shared<CCTypedef>(std::make_shared<CCPhysicsBody>(), -1, true);
  return type;
}

const PCBaseType& attachInfoPointerType()
{
  static const PCBaseType type = std::make_shared<CCTypedef>(std::make_shared<CCSAttachInfo>(), -1, true);
  return type;
}

// The table behind the body's own reflection context, linked to the one of CGameObject. It binds
// much the same functions as CCPhysicsBody, but they take a typed body pointer instead of a void
// receiver.
const CExpDataContext::CClassTable& CPhysicsBody::scriptTable()
{
  static CClassTable table(&CGameObject::scriptTable());
  // The static flag makes the filling run once, on the first call. The table is declared before it
  // because the lambda writes to it, and being static it needs no capture.
  static const bool filled = [] {
    table.bindThisPointer(physicsBodyPointerType());
    // The table is shared by all bodies, so a variable is registered as a function that finds the
    // field in a given instance. The static cast requires that instance to be a physics body.
    table.addVariable(
      "UpdateCount", [](CExpDataContext* self) -> void* { return &static_cast<CPhysicsBody*>(self)->m_UpdateCount; },
      constIntType());
    table.addVariable(
      "IsNetwork", [](CExpDataContext* self) -> void* { return &static_cast<CPhysicsBody*>(self)->IsNetwork; },
      constByteType());
    table.addFunction("SetCommand",
                      new CClassFuncStatic<CPhysicsBody, void, std::int32_t, float, std::uint16_t>(&scriptSetCommand));
    table.addFunction("SetCommandI", new CClassFuncStatic<CPhysicsBody, void, std::int32_t, std::uint32_t, std::uint16_t>(
                                       &scriptSetCommandI));
    table.addFunction("Unfroze", new CClassFuncStatic<CPhysicsBody, void>(&unfroze));
    // The same function is bound again as "GetArgVal" below, so a change to argVal affects both
    // names.
    table.addFunction("ArgVal", new CClassFuncStatic<CPhysicsBody, float, std::int32_t, float>(&argVal));
    table.addFunction("AddArgVal", new CClassDelegate<CPhysicsBody>(&addArgVal));
    // Registered as a caller object of its own because it needs the running context, which call
    // receives as its last parameter.
    table.addFunction("GetChildren", new CGetChildrenCaller);
    table.addFunction("GetAbsVelocity", new CClassFuncStatic<CPhysicsBody, const Vec3f*>(&absVelocity));
    table.addFunction("GetVelocity", new CClassFuncStatic<CPhysicsBody, const Vec3f*>(&velocity));
    table.addFunction("GetPosition", new CClassFuncStatic<CPhysicsBody, const Vec3d*>(&position));
    table.addFunction("GetWorldMatrix", new CClassFuncStatic<CPhysicsBody, const Mat4d*>(&worldMatrix));
    table.addFunction("IsEnabled", new CClassFuncStatic<CPhysicsBody, bool>(&scriptIsEnabled));
    table.addFunction("GetParentBody", new CClassFuncStatic<CPhysicsBody, CPhysicsBody*>(&parentBody));
    table.addFunction("GetInfoFlags", new CClassFuncStatic<CPhysicsBody, std::int32_t>(&infoFlags));
    table.addFunction("GetLocalFlags", new CClassFuncStatic<CPhysicsBody, std::int32_t>(&localFlags));
    table.addFunction("GetArgVal", new CClassFuncStatic<CPhysicsBody, float, std::int32_t, float>(&argVal));
    table.addFunction("GetCommand", new CClassFuncStatic<CPhysicsBody, float, std::int32_t, float>(&command));
    table.addFunction("GetCommandI",
                      new CClassFuncStatic<CPhysicsBody, std::uint32_t, std::int32_t, std::uint32_t>(&commandI));
    return true;
  }();
  (void)filled;
  return table;
}

// Appends without looking for the id, so adding the same one twice leaves two entries in
// m_OwnArgs.
void CPhysicsBody::addOwnArgument(std::int32_t id, float value, std::uint16_t flags)
{
  SAnimationVal argument;
  argument.m_iId = id;
  argument.setValue(value);
  argument.m_uFlags = flags;
  m_OwnArgs.push_back(argument);
}
} // namespace SimulationSystem

CCBaseType* TExpPointerType<Math::Vector<3, float>>::get()
{
  // The type is looked up once through a null pointer cell and then reused; the two
  // specialisations below work alike with their own makers.
  static CCBaseType* const type = SimulationSystem::pointerTypeOfCell(&makeVec3fPtrCell);
  return type;
}

CCBaseType* TExpPointerType<Math::Vector<3, double>>::get()
{
  static CCBaseType* const type = SimulationSystem::pointerTypeOfCell(&makeVec3dPtrCell);
  return type;
}

CCBaseType* TExpPointerType<Math::Matrix<4, double>>::get()
{
  static CCBaseType* const type = SimulationSystem::pointerTypeOfCell(&makeMatrix4dPtrCell);
  return type;
}
