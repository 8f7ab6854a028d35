// A body seen from scripts: the methods of its script type, its own context functions, and the
// script types of the object core that mirror native records.
#include "TestBody.h"
#include "interfaces/common/CfgReader.h"
#include "objects/BodyScriptTypes.h"
#include "objects/ObjectScriptTypes.h"
#include "tests/script/support/MethodCall.h"
#include "tests/script/support/TestCells.h"
#include "tests/support/ServiceWorld.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/ExpVM.h"
#include "script/runtime/ExpressionMan.h"
#include "script/runtime/MethodRef.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Typedef.h"
#include "script/runtime/VMContext.h"
#include "script/runtime/VectorTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <initializer_list>
#include <thread>
#include <vector>

using namespace SimulationSystem;
using PhysicsTest::CTestBody;

namespace
{
using Vec3f = Math::Vector<3, float>;
using Vec3d = Math::Vector<3, double>;
using Mat4d = Math::Matrix<4, double>;

SExpCell textCell(const char* text)
{
  SExpCell c;
  makeConstCharPtrCell(text, &c);
  return c;
}

// A null as a script passes it: no value and no type. GetChildren accepts it for the body and for
// the array, and then counts 0.
SExpCell nullCell()
{
  SExpCell c;
  c.value = 0;
  c.kind = CK_NULL;
  c.type = nullptr;
  return c;
}

// The cell a script holds for a body: its self reference typed with the body's script type.
SExpCell bodyCell(CPhysicsBody* body)
{
  // The address comes from the self reference, not from the body pointer, because it has to match
  // the type stored beside it.
  return SExpCell{addressValue(body->selfReference().address), CK_OBJECT, body->selfType()};
}

// Runs script calls on a parent body and three children, all living in the fixture. The children
// are declared after the parent and so are destroyed before it.
class BodyScriptTest : public ::testing::Test
{
protected:
  // Calls a method of the struct type on the object at address as a script would.
  bool callMethod(CCBaseType* type, void* address, const char* name, SExpCell* result,
                  std::initializer_list<SExpCell> args = {})
  {
    return callHostMethod(*m_VM.context(), type, address, name, result, args);
  }
  bool callBodyMethod(CPhysicsBody& body, const char* name, SExpCell* result, std::initializer_list<SExpCell> args = {})
  {
    // The pointer type is a typedef around the struct type, and methods are looked up on the
    // struct, so it is unwrapped with base() first. The object is passed by its self reference
    // address, as a script would hold it.
    return callMethod(asTypedef(physicsBodyPointerType().get())->base().get(), body.selfReference().address, name,
                      result, args);
  }
  bool callFunction(CExpDataContext& body, const char* name, SExpCell* result, std::vector<SExpCell> args = {})
  {
    // Goes through the body's own context instead of its script type. Each call passes a fresh
    // index, counted from 0 in every test, so no two calls of a test share one. The arguments are
    // a vector because the callee takes a plain pointer and a count.
    return body.callFunction(makeHashedName(name), m_iIndex++, args.data(), std::int32_t(args.size()), result,
                             m_VM.context());
  }

  // Links three children: two at site 2, one at site 1.
  void attachThree()
  {
    // Both sites must exist before the children name them. Children 0 and 2 go to site 2 and child
    // 1 to site 1, which gives the site filter of GetChildren different answers: 3 for all sites,
    // 2 for site 2.
    for (int id : {1, 2})
    {
      SAttachSite site;
      site.m_iId = id;
      m_Parent.insertAttachSite(site);
    }
    ASSERT_TRUE(m_Parent.attachChild(&m_Children[0], 2));
    ASSERT_TRUE(m_Parent.attachChild(&m_Children[1], 1));
    ASSERT_TRUE(m_Parent.attachChild(&m_Children[2], 2));
  }

  CExpVM m_VM;
  std::int32_t m_iIndex = 0;
  CTestBody m_Parent;
  CTestBody m_Children[3] = {CTestBody(CTestBody::kGid + 1), CTestBody(CTestBody::kGid + 2),
                             CTestBody(CTestBody::kGid + 3)};
};

// Offset of a member in the struct a pointer type refers to. A missing member or a type that is no
// struct gives the largest size_t, which matches no expected offset, so the check fails instead of
// reading through null.
std::size_t offsetOf(const PCBaseType& pointerType, const char* member)
{
  auto* type = asStruct(asTypedef(pointerType.get())->base().get());
  const SStructMember* found = type ? type->lookupMember(makeHashedName(member)) : nullptr;
  return found ? std::size_t(found->offset) : std::size_t(-1);
}

// Size of the struct pointed to, not of the pointer.
std::uint64_t sizeOf(const PCBaseType& pointerType)
{
  return asTypedef(pointerType.get())->base()->getSize();
}
} // namespace

TEST_F(BodyScriptTest, BodyContextHoldsItsSeventeenFunctions)
{
  const char* names[] = {"SetCommand",     "SetCommandI",   "Unfroze",      "ArgVal",        "AddArgVal",
                         "GetChildren",    "GetAbsVelocity", "GetVelocity", "GetPosition",   "GetWorldMatrix",
                         "IsEnabled",      "GetParentBody", "GetInfoFlags", "GetLocalFlags", "GetArgVal",
                         "GetCommand",     "GetCommandI"};
  // In the body class's table, chained to the game object's.
  const CExpDataContext::CClassTable* table = m_Parent.classTable();
  ASSERT_NE(table, nullptr);
  // The exact size catches an extra function, and the loop below catches a missing one or one
  // without a caller. Functions of the parent table are not counted here: GetAttr and
  // GetMissionTime can be called on a body, as a later test does, yet are not among these names.
  ASSERT_EQ(table->functions().size(), std::size(names));
  for (const char* name : names)
  {
    const auto* entry = table->findFunction(makeHashedName(name));
    EXPECT_TRUE(entry && entry->caller) << name;
  }
  EXPECT_NE(table->findVariable(makeHashedName("UpdateCount")), nullptr);
  EXPECT_NE(table->findVariable(makeHashedName("IsNetwork")), nullptr);
  EXPECT_NE(table->parent(), nullptr);
  EXPECT_EQ(m_Parent.selfType(), physicsBodyPointerType().get());
}

TEST_F(BodyScriptTest, ArgumentsAndCommands)
{
  SAnimationVal value;
  value.m_iId = 17;
  value.setValue(0.25f);
  // Written straight into the current state, past AddArgVal, so the readers are tested apart from
  // the script's own way of setting arguments.
  m_Parent.m_CurrentState->m_Animation.push_back(value);
  SExpCell result;
  // As a method, GetArgVal takes one or two arguments. Without a default an unknown id gives -1,
  // with one it gives the default. No argument or three make the call itself fail.
  ASSERT_TRUE(callBodyMethod(m_Parent, "GetArgVal", &result, {intCell(5)}));
  EXPECT_FLOAT_EQ(cellToFloat(result), -1.0f);
  ASSERT_TRUE(callBodyMethod(m_Parent, "GetArgVal", &result, {intCell(17)}));
  EXPECT_FLOAT_EQ(cellToFloat(result), 0.25f);
  ASSERT_TRUE(callBodyMethod(m_Parent, "GetArgVal", &result, {intCell(5), floatCell(3.0f)}));
  EXPECT_FLOAT_EQ(cellToFloat(result), 3.0f);
  EXPECT_FALSE(callBodyMethod(m_Parent, "GetArgVal", &result, {}));
  EXPECT_FALSE(callBodyMethod(m_Parent, "GetArgVal", &result, {intCell(5), floatCell(3.0f), intCell(1)}));
  // The context function has no default.
  EXPECT_FALSE(callFunction(m_Parent, "GetArgVal", &result, {intCell(17)}));
  // The default of 9 is ignored because argument 17 exists. ArgVal below, asked for the unknown id
  // 8, returns it.
  ASSERT_TRUE(callFunction(m_Parent, "GetArgVal", &result, {intCell(17), floatCell(9.0f)}));
  EXPECT_FLOAT_EQ(cellToFloat(result), 0.25f);
  ASSERT_TRUE(callFunction(m_Parent, "ArgVal", &result, {intCell(8), floatCell(9.0f)}));
  EXPECT_FLOAT_EQ(cellToFloat(result), 9.0f);

  // SetCommand needs all three arguments. The refused call differs from the accepted one only in
  // the missing third.
  EXPECT_FALSE(callFunction(m_Parent, "SetCommand", &result, {intCell(40), floatCell(1.5f)}));
  ASSERT_TRUE(callFunction(m_Parent, "SetCommand", &result, {intCell(40), floatCell(1.5f), intCell(0)}));
  EXPECT_EQ(cellToInt(result), 1);
  ASSERT_TRUE(callFunction(m_Parent, "SetCommandI", &result, {intCell(41), intCell(-2), intCell(0)}));
  // Commands read back by id: 40 gives the stored 1.5 and not the default 7, while 99 was never
  // set and gives the default.
  ASSERT_TRUE(callFunction(m_Parent, "GetCommand", &result, {intCell(40), floatCell(7.0f)}));
  EXPECT_FLOAT_EQ(cellToFloat(result), 1.5f);
  ASSERT_TRUE(callBodyMethod(m_Parent, "GetCommand", &result, {intCell(99), floatCell(7.0f)}));
  EXPECT_FLOAT_EQ(cellToFloat(result), 7.0f);
  ASSERT_TRUE(callBodyMethod(m_Parent, "GetCommandI", &result, {intCell(41), intCell(5)}));
  // The stored -2 comes back as an unsigned 32-bit value, 2^32 - 2, so the cell is compared as raw
  // bits together with its kind.
  EXPECT_EQ(result.value, 0xFFFFFFFEu);
  EXPECT_EQ(result.kind, CK_INT | CK_UNSIGNED);
  ASSERT_TRUE(callFunction(m_Parent, "GetCommandI", &result, {intCell(99), intCell(5)}));
  EXPECT_EQ(result.value, 5u);

  // AddArgVal takes an id, a value and optional flags. Text is not converted to a number, even
  // when it reads "3" or "1".
  EXPECT_FALSE(callFunction(m_Parent, "AddArgVal", &result, {intCell(3)}));
  EXPECT_FALSE(callFunction(m_Parent, "AddArgVal", &result, {textCell("3"), floatCell(1.0f)}));
  EXPECT_FALSE(callFunction(m_Parent, "AddArgVal", &result, {intCell(3), textCell("1")}));
  ASSERT_TRUE(callFunction(m_Parent, "AddArgVal", &result, {intCell(3), floatCell(0.5f)}));
  EXPECT_EQ(cellToInt(result), 1);
  // An integer is accepted as the value and stored as 2.0. The flags keep their low 16 bits, so
  // 0x12345 becomes 0x2345; left out, they are 0.
  ASSERT_TRUE(callFunction(m_Parent, "AddArgVal", &result, {intCell(4), intCell(2), intCell(0x12345)}));
  const auto& own = m_Parent.getOwnArgs();
  // Exactly two entries, so the three refused calls above added nothing.
  ASSERT_EQ(own.size(), 2);
  EXPECT_EQ(own[0].m_iId, 3);
  EXPECT_FLOAT_EQ(own[0].getValue(), 0.5f);
  EXPECT_EQ(own[0].m_uFlags, 0);
  EXPECT_EQ(own[1].m_uFlags, 0x2345);
  EXPECT_FLOAT_EQ(own[1].getValue(), 2.0f);
  CQuickVector<SAnimationVal> state;
  m_Parent.getAnimationState(state);
  // The count equals that of the own arguments; argument 17, pushed into the current state above,
  // does not make it three.
  EXPECT_EQ(state.size(), 2);
}

TEST_F(BodyScriptTest, ChildrenParentsAndFlags)
{
  attachThree();
  SAttachInfo records[10] = {};
  // A plain pointer cell carries no length, so here the capacity argument is the only limit on
  // what is written. The typed array further down brings its own.
  SExpCell array{addressValue(records), CK_OBJECT, attachInfoPointerType().get()};
  SExpCell result;
  ASSERT_TRUE(callFunction(m_Parent, "GetChildren", &result, {bodyCell(&m_Parent), intCell(-1), array, intCell(10)}));
  EXPECT_EQ(cellToInt(result), 3);
  ASSERT_TRUE(callFunction(m_Parent, "GetChildren", &result, {bodyCell(&m_Parent), intCell(2), array, intCell(10)}));
  ASSERT_EQ(cellToInt(result), 2);
  // Both children of site 2 must be listed, but their order is left open.
  for (int i = 0; i < 2; ++i)
  {
    EXPECT_EQ(records[i].m_iAttachSiteID, 2);
    EXPECT_TRUE(records[i].m_pObject == &m_Children[0] || records[i].m_pObject == &m_Children[2]);
    // Scripts read m_pObject as a body reference: the same address as the child's self reference.
    EXPECT_EQ(static_cast<void*>(records[i].m_pObject), records[i].m_pObject->selfReference().address);
  }
  ASSERT_TRUE(callFunction(m_Parent, "GetChildren", &result, {bodyCell(&m_Parent), intCell(-1), array, intCell(1)}));
  EXPECT_EQ(cellToInt(result), 1);
  // A null body or a null array is a valid call that counts 0. A missing argument, a number for
  // the body or text for the array makes the call itself fail, as the checks below show.
  ASSERT_TRUE(callFunction(m_Parent, "GetChildren", &result, {nullCell(), intCell(-1), array, intCell(10)}));
  EXPECT_EQ(cellToInt(result), 0);
  ASSERT_TRUE(
    callFunction(m_Parent, "GetChildren", &result, {bodyCell(&m_Parent), intCell(-1), nullCell(), intCell(10)}));
  EXPECT_EQ(cellToInt(result), 0);
  EXPECT_FALSE(callFunction(m_Parent, "GetChildren", &result, {bodyCell(&m_Parent), intCell(-1), array}));
  EXPECT_FALSE(
    callFunction(m_Parent, "GetChildren", &result, {intCell(1), intCell(-1), array, intCell(10)}));
  EXPECT_FALSE(callFunction(m_Parent, "GetChildren", &result,
                            {bodyCell(&m_Parent), intCell(-1), textCell("x"), intCell(10)}));
  // A typed array of two records caps the count at two.
  SAttachInfo two[3] = {};
  const PCBaseType arrayType = std::make_shared<CCTypedef>(std::make_shared<CCSAttachInfo>(), 2, false);
  // The script type says two records while the native array has three and the call allows ten. The
  // smaller limit wins, and the untouched third record shows that nothing was written past it. The
  // cell holds only a raw type pointer, so arrayType has to stay alive until the call is done.
  SExpCell typed{addressValue(two), CK_OBJECT | CK_BYREF, arrayType.get()};
  ASSERT_TRUE(callFunction(m_Parent, "GetChildren", &result, {bodyCell(&m_Parent), intCell(-1), typed, intCell(10)}));
  EXPECT_EQ(cellToInt(result), 2);
  EXPECT_EQ(two[2].m_pObject, nullptr);

  // No parent is reported as a null cell and not as a failed call. For a child the result is the
  // parent's self reference, typed as a body pointer.
  ASSERT_TRUE(callBodyMethod(m_Parent, "GetParentBody", &result));
  EXPECT_EQ(cellValueKind(result), CK_NULL);
  ASSERT_TRUE(callFunction(m_Children[1], "GetParentBody", &result));
  EXPECT_EQ(cellAddress<void>(result), m_Parent.selfReference().address);
  EXPECT_EQ(result.type, physicsBodyPointerType().get());

  ASSERT_TRUE(callBodyMethod(m_Parent, "IsEnabled", &result));
  EXPECT_EQ(result.value, 1u);
  // The answer is an unsigned char of 0 or 1, not an int.
  EXPECT_EQ(result.kind, CK_CHAR | CK_UNSIGNED);
  m_Parent.setEnabled(false);
  ASSERT_TRUE(callFunction(m_Parent, "IsEnabled", &result));
  EXPECT_EQ(result.value, 0u);
  ASSERT_TRUE(callBodyMethod(m_Parent, "GetInfoFlags", &result));
  EXPECT_EQ(cellToInt(result), 0);
  EXPECT_FALSE(callFunction(m_Parent, "GetInfoFlags", &result, {intCell(1)}));
  ASSERT_TRUE(callFunction(m_Parent, "Unfroze", &result));
  EXPECT_EQ(cellToInt(result), 1);
  EXPECT_FALSE(m_Parent.isFrozen());
}

TEST_F(BodyScriptTest, VectorsAndMatrixArePointerCells)
{
  Math::Matrix<4, double> place = Math::Matrix<4, double>::identity();
  place.m[3][0] = 4.0;
  place.m[3][1] = -2.0;
  m_Parent.setLocalMatrix(place);
  // GetPosition and GetWorldMatrix read the world matrix, which takes on the new local matrix only
  // through this propagation.
  m_Parent.propagateWorldMatrix(nullptr);
  m_Parent.m_CurrentState->m_Velocity = {1.0f, 2.0f, 3.0f};
  SExpCell result;
  ASSERT_TRUE(callBodyMethod(m_Parent, "GetPosition", &result));
  EXPECT_EQ(cellValueKind(result), CK_OBJECT);
  EXPECT_DOUBLE_EQ(cellAddress<Vec3d>(result)->x, 4.0);
  SExpCell expected;
  // The helper is called with a null vector just for the type it returns; the expected cell itself
  // is not looked at.
  EXPECT_EQ(result.type, makeVec3dPtrCell(nullptr, &expected));
  ASSERT_TRUE(callFunction(m_Parent, "GetWorldMatrix", &result));
  // The script gets the address of the body's own matrix, not a copy.
  EXPECT_EQ(cellAddress<const Mat4d>(result), &m_Parent.getWorldMatrix());
  ASSERT_TRUE(callFunction(m_Parent, "GetVelocity", &result));
  EXPECT_FLOAT_EQ(cellAddress<Vec3f>(result)->z, 3.0f);
  ASSERT_TRUE(callBodyMethod(m_Parent, "GetAbsVelocity", &result));
  const void* mine = cellAddress<void>(result);
  EXPECT_FLOAT_EQ(cellAddress<Vec3f>(result)->y, 2.0f);
  // Each thread reads its own vector.
  const void* theirs = nullptr;
  // The second thread has its own VM and is joined at once, so the captured locals stay valid and
  // the body is never used by two threads at a time. Only the address is kept: the vector may be
  // gone once the thread has ended, so it is compared and never read.
  std::thread([&] {
    CExpVM vm;
    SExpCell other;
    m_Parent.callFunction(makeHashedName("GetAbsVelocity"), 100, nullptr, 0, &other, vm.context());
    theirs = cellAddress<void>(other);
  }).join();
  EXPECT_NE(theirs, nullptr);
  EXPECT_NE(theirs, mine);
}

TEST_F(BodyScriptTest, RecordTypesMirrorTheNativeLayouts)
{
  // Two 4-byte ids, two flag bytes and a 2-byte field: 4 + 4 + 1 + 1 + 2 = 12.
  EXPECT_EQ(sizeOf(objectAttrPointerType()), 12u);
  EXPECT_EQ(offsetOf(objectAttrPointerType(), "m_CountryID"), 0u);
  EXPECT_EQ(offsetOf(objectAttrPointerType(), "m_BelongsToID"), 4u);
  EXPECT_EQ(offsetOf(objectAttrPointerType(), "m_Flags0"), 8u);
  EXPECT_EQ(offsetOf(objectAttrPointerType(), "m_Flags1"), 9u);
  EXPECT_EQ(offsetOf(objectAttrPointerType(), "m_CustomData"), 10u);
  // Three 2-byte fields at 0, 2 and 4 and three bytes at 6, 7 and 8 take 9 bytes; alignment to 2
  // rounds the size up to 10.
  EXPECT_EQ(sizeOf(missionTimePointerType()), 10u);
  std::size_t at = 0;
  // The expression moves the offset on and yields the value before the step: 0, 2, 4. It leaves 6
  // for the byte fields, which then advance by one.
  for (const char* name : {"uYear", "uMonth", "uDay"})
    EXPECT_EQ(offsetOf(missionTimePointerType(), name), (at += 2) - 2) << name;
  for (const char* name : {"uHour", "uMin", "uSec"})
    EXPECT_EQ(offsetOf(missionTimePointerType(), name), at++) << name;
  EXPECT_EQ(offsetOf(cfgVariablePointerType(), "Name"), 0u);
  EXPECT_EQ(offsetOf(cfgVariablePointerType(), "apVal"), 64u);
  EXPECT_EQ(offsetOf(cfgVariablePointerType(), "uSrcLine"), 192u);
  EXPECT_EQ(offsetOf(cfgVariablePointerType(), "AllVals"), 194u);
  auto* variable = asStruct(asTypedef(cfgVariablePointerType().get())->base().get());
  const SStructMember* values = variable->lookupMember(makeHashedName("apVal"));
  // The type of apVal is a typedef of a typedef, so base() is taken twice to reach the struct of a
  // single value.
  const PCBaseType valueType = asTypedef(asTypedef(values->type.get())->base().get())->base();
  auto* value = asStruct(valueType.get());
  std::size_t expected[] = {0, 8, 16, 20, 24, 25};
  const char* names[] = {"Text", "Source", "I", "F", "B", "Type"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(value->lookupMember(makeHashedName(names[i]))->offset, std::int32_t(expected[i])) << names[i];
  // Compared with sizeof and offsetof of the native record, because a script writes into
  // SAttachInfo directly; a member added on one side only would show here.
  EXPECT_EQ(sizeOf(attachInfoPointerType()), sizeof(SAttachInfo));
  EXPECT_EQ(offsetOf(attachInfoPointerType(), "m_iAttachSiteID"), offsetof(SAttachInfo, m_iAttachSiteID));
  EXPECT_EQ(asTypedef(attachInfoPointerType().get())->base()->getName(), "SAttachInfo");

  // "bool" keeps what is stored unreduced, so the value's byte is tested for non-zero.
  SCFGValue cfgValue;
  const SStructMember* flag = value->lookupMember(makeHashedName("B"));
  // A by-reference cell onto the B byte of a native record. The offset comes from the script type
  // and the result is read through the native member, so the test also fails if the two layouts
  // drift apart.
  SExpCell at2{addressValue(reinterpret_cast<char*>(&cfgValue) + flag->offset), CK_CHAR | CK_BYREF, flag->type.get()};
  ASSERT_TRUE(flag->type->assignFromCell(m_VM.context(), at2, intCell(2)));
  EXPECT_EQ(cfgValue.B, 2);
  EXPECT_FALSE(flag->type->assignFromCell(m_VM.context(), at2, textCell("x")));
}

TEST_F(BodyScriptTest, GameObjectMethodsAndTheAttributesTheyHandOut)
{
  m_Parent.getAttr().m_BelongsToID = 77;
  SExpCell result;
  ASSERT_TRUE(callBodyMethod(m_Parent, "GetID", &result));
  EXPECT_EQ(cellToInt(result), CTestBody::kGid);
  ASSERT_TRUE(callBodyMethod(m_Parent, "GetType", &result));
  EXPECT_EQ(cellToInt(result), GOT_PLANE);
  ASSERT_TRUE(callBodyMethod(m_Parent, "GetAttr", &result));
  EXPECT_EQ(result.type, objectAttrPointerType().get());
  // Offset 4 is where m_BelongsToID lies in the script type, so this reads the attribute as a
  // script would.
  EXPECT_EQ(*reinterpret_cast<std::int32_t*>(cellAddress<char>(result) + 4), 77);
  // A script writes m_Flags1 through the pointer.
  auto* attrType = asStruct(asTypedef(objectAttrPointerType().get())->base().get());
  const SStructMember* flags1 = attrType->lookupMember(makeHashedName("m_Flags1"));
  // Builds the reference a script forms for a member: the pointer handed out plus the member's
  // offset. The value must then show in the body, which proves that GetAttr gives the live
  // attributes and not a copy.
  SExpCell field{addressValue(cellAddress<char>(result) + flags1->offset), CK_CHAR | CK_UNSIGNED | CK_BYREF,
                 flags1->type.get()};
  ASSERT_TRUE(flags1->type->assignFromCell(m_VM.context(), field, intCell(0x5A)));
  EXPECT_EQ(m_Parent.getAttr().m_Flags1, 0x5A);
  // The context function hands out the same typed pointer.
  ASSERT_TRUE(callFunction(m_Parent, "GetAttr", &result));
  EXPECT_EQ(result.type, objectAttrPointerType().get());
  ASSERT_TRUE(callFunction(m_Parent, "GetMissionTime", &result));
  EXPECT_EQ(result.type, missionTimePointerType().get());

  // A "CGameObject" parameter takes a body pointer, not the other way round.
  EXPECT_TRUE(gameObjectPointerType()->isSameType(physicsBodyPointerType().get()));
  EXPECT_FALSE(physicsBodyPointerType()->isSameType(gameObjectPointerType().get()));
  const PCBaseType bodyClone = asTypedef(physicsBodyPointerType().get())->base()->clone();
  // A clone must keep its derived class. Cloned as a plain game object type, it would lose what
  // makes it a body type; the name alone, which gains "const", would not reveal all of that.
  EXPECT_NE(dynamic_cast<CCPhysicsBody*>(bodyClone.get()), nullptr);
  EXPECT_EQ(bodyClone->getName(), "const CPhysicsBody");
  const PCBaseType objectClone = asTypedef(gameObjectPointerType().get())->base()->clone();
  EXPECT_EQ(dynamic_cast<CCPhysicsBody*>(objectClone.get()), nullptr);
  EXPECT_EQ(objectClone->getName(), "const CGameObject");
}

TEST_F(BodyScriptTest, ConfigurationReaderMethods)
{
  CFGREADER reader;
  ASSERT_TRUE(reader.LoadFromText("speed = 12\nname = first\nname = second third\nflag = true\n"
                                  "[engine left]\npower = 5\n[end]\n"));
  auto* type = asTypedef(cfgReaderPointerType().get())->base().get();
  SExpCell result;
  ASSERT_TRUE(callMethod(type, &reader, "FindVar", &result, {textCell("name")}));
  EXPECT_EQ(result.type, cfgVariablePointerType().get());
  EXPECT_STREQ(cellAddress<CFGVARIABLE>(result)->text(0), "first");
  // The optional number counts from 1, so 2 means the second variable of that name. A number past
  // the last one is no failed call: it succeeds with a null pointer.
  ASSERT_TRUE(callMethod(type, &reader, "FindVar", &result, {textCell("name"), intCell(2)}));
  EXPECT_STREQ(cellAddress<CFGVARIABLE>(result)->text(0), "second");
  ASSERT_TRUE(callMethod(type, &reader, "FindVar", &result, {textCell("name"), intCell(3)}));
  EXPECT_EQ(cellAddress<CFGVARIABLE>(result), nullptr);
  // A missing string variable gives an empty text, not null, so a script can use the result
  // without a test.
  ASSERT_TRUE(callMethod(type, &reader, "GetVarString", &result, {textCell("missing")}));
  EXPECT_STREQ(cellAddress<const char>(result), "");
  ASSERT_TRUE(callMethod(type, &reader, "GetVarInt", &result, {textCell("speed")}));
  EXPECT_EQ(cellToInt(result), 12);
  EXPECT_FALSE(callMethod(type, &reader, "GetVarInt", &result, {textCell("speed"), intCell(1), intCell(2)}));
  EXPECT_FALSE(callMethod(type, &reader, "GetVarInt", &result, {}));
  ASSERT_TRUE(callMethod(type, &reader, "GetVarFloat", &result, {textCell("missing"), floatCell(2.5f)}));
  EXPECT_FLOAT_EQ(cellToFloat(result), 2.5f);
  ASSERT_TRUE(callMethod(type, &reader, "GetVarBoolean", &result, {textCell("flag")}));
  EXPECT_EQ(result.value, 1u);
  // speed, name twice and flag make 4. The power inside the block is not counted, only the block
  // itself by GetAllBlocks.
  ASSERT_TRUE(callMethod(type, &reader, "GetAllVars", &result));
  EXPECT_EQ(cellToInt(result), 4);
  ASSERT_TRUE(callMethod(type, &reader, "GetAllBlocks", &result));
  EXPECT_EQ(cellToInt(result), 1);
  // The variable at index 1 is called name and matches the first text offered, so the answer is 0.
  // When no text matches, the answer is -1, as for the block below.
  ASSERT_TRUE(callMethod(type, &reader, "GetVarID", &result, {intCell(1), textCell("name")}));
  EXPECT_EQ(cellToInt(result), 0);
  ASSERT_TRUE(callMethod(type, &reader, "GetBlockID", &result, {intCell(0), textCell("other")}));
  EXPECT_EQ(cellToInt(result), -1);
  // The header "[engine left]" is split: engine is the block's name, by which it is found, and
  // left its parameter. The block is itself a reader, so the calls below use it as their object.
  ASSERT_TRUE(callMethod(type, &reader, "FindBlock", &result, {textCell("engine")}));
  EXPECT_EQ(result.type, cfgReaderPointerType().get());
  auto* engine = cellAddress<CFGREADER>(result);
  ASSERT_TRUE(callMethod(type, engine, "GetParam", &result));
  EXPECT_STREQ(cellAddress<const char>(result), "left");
  ASSERT_TRUE(callMethod(type, engine, "GetName", &result));
  EXPECT_STREQ(cellAddress<const char>(result), "engine");
  ASSERT_TRUE(callMethod(type, &reader, "GetBlock", &result, {intCell(0)}));
  // Finding the block by name and fetching it by index give the same address, so neither hands out
  // a copy.
  EXPECT_EQ(cellAddress<CFGREADER>(result), engine);
  ASSERT_TRUE(callMethod(type, &reader, "GetVar", &result, {intCell(0)}));
  EXPECT_STREQ(cellAddress<CFGVARIABLE>(result)->Name, "speed");
  EXPECT_FALSE(callMethod(type, nullptr, "GetAllVars", &result));
}

namespace
{
// Stands in for the object script: handler records with their parameter counts, and calls that
// answer as a script would.
class CHandlerScripts : public IExpressionMan
{
public:
  CHandlerScripts()
  {
    const std::pair<const char*, int> handlers[] = {{"OnSimulate", 1},       {"OnNetworkUpdate", 1},
                                                    {"OnInitSound", 0},      {"OnAddVisualImage", 2},
                                                    {"OnObjectAttach", 2}};
    // Entries are numbered from 10 in the order of the table: 12 is OnInitSound, 13
    // OnAddVisualImage and 14 OnObjectAttach. Being apart from 0, they can be told from the
    // initialisation call in m_Calls.
    std::int32_t entry = 10;
    for (const auto& [name, parameters] : handlers)
    {
      SFunctionRecord record;
      record.name = name;
      record.entry = entry++;
      // Only the number of parameters matters here, so the names stay empty.
      record.parameterNames.resize(std::size_t(parameters));
      m_Module.functions[name] = record;
    }
  }
  // Every path gets the same module, a member of this object, so it must outlive the bodies that
  // use it.
  CCodeModule* getModule(const std::string&, std::uint32_t) override { return &m_Module; }
  bool callFunction(CExeInst*, std::int32_t index, SExpCell*, SExpCell* args, std::int32_t count) override
  {
    // Logged before anything can fail, so the call for id 8 is counted too.
    m_Calls.push_back(index);
    if (count != 2)
      return true;
    m_TextTypes.push_back(asTypedef(args[1].type));
    char* text = cellAddress<char>(args[1]);
    // A call with two arguments carries an id and a text buffer to rewrite in place. Id 7 fills
    // the whole buffer without a terminator and id 8 fails with the text untouched. Otherwise the
    // image handler writes a new name, and the attach handler empties the text.
    const std::int32_t id = cellToInt(args[0]);
    if (id == 7)
      std::memset(text, 'x', CPhysicsBody::HANDLER_TEXT); // no terminator left
    else if (id == 8)
      return false;
    else
      std::strcpy(text, index == 13 ? "renamed.epl" : "");
    return true;
  }

  CCodeModule m_Module;
  std::vector<std::int32_t> m_Calls;
  std::vector<CCTypedef*> m_TextTypes;
};
} // namespace

TEST(BodyHandlers, ScriptHandlersSeeATypedTextAndMayRewriteIt)
{
  // Declared first and so destroyed last: the world keeps a pointer to it, and the body is given
  // the world.
  CHandlerScripts scripts;
  TestSupport::CServiceWorld world;
  world.m_pScripts = &scripts;
  CTestBody body(CTestBody::kGid, &world);
  CFGREADER config;
  ASSERT_TRUE(config.LoadFromText("script = body.scr\nsoundscript = engine\n"
                                  "visualimage = 5 models/hull.epl 0\nvisualimage = 7 models/long.epl 0\n"
                                  "visualimage = 8 models/kept.epl 0\n[attach 3]\nobject = Gun.txt\n[end]\n",
                                  "LuaScripts/WorldObjects/Body.txt"));
  ASSERT_TRUE(body.init(&config, nullptr));
  // The initialisation, the sound handler, three images and one attach object.
  EXPECT_EQ(scripts.m_Calls, (std::vector<std::int32_t>{0, 13, 13, 13, 14, 12}));
  // Only the calls with two arguments record a type: three images and one attached object.
  ASSERT_EQ(scripts.m_TextTypes.size(), 4u);
  for (CCTypedef* type : scripts.m_TextTypes)
  {
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->isArray());
    // The script sees the buffer as an array with a known length, not as a bare char pointer, so
    // its bound is part of the type.
    EXPECT_EQ(type->count(), 256);
    EXPECT_EQ(type->base()->kind(), TK_CHAR);
  }
  const auto& images = body.getVisualImages();
  EXPECT_STREQ(images.at(5).m_FileName, "renamed.epl");
  // The handler left 256 characters without an end; the stored name is cut to 79 and still
  // terminated.
  EXPECT_EQ(std::string(images.at(7).m_FileName), std::string(79, 'x'));
  EXPECT_STREQ(images.at(8).m_FileName, "models/kept.epl"); // the call failed
  // The attach handler emptied the object's file name, so no child was made for site 3.
  EXPECT_TRUE(body.getChildren().empty());
  // Done while the configuration, the world and the scripts still exist.
  body.deinit();
}
