/*
 * Checks how a compiler, acting as reference creator, makes, shares and finds references by kind
 * and name. Cached references live in the module's table, grouped by scope class and then by name,
 * so a module must be attached before any are asked for. Kinds are made through registered
 * prototypes, and a prototype can declare its references uncached, which keeps them out of the
 * table. The fixture attaches a module before each test and detaches it afterwards.
 */
#include "script/runtime/ReferenceCreator.h"
#include "script/runtime/CodeModule.h"
#include "tests/script/support/TestCompiler.h"

#include <gtest/gtest.h>

namespace
{
class ReferenceCreatorTest : public ::testing::Test
{
protected:
  void SetUp() override { compiler.setModuleReferences(&module); }
  // Detaching while both objects live keeps the compiler from holding a pointer to a module that
  // is destroyed first.
  void TearDown() override { compiler.setModuleReferences(nullptr); }

  CTestCompiler compiler;
  // Declared after the compiler because it is built with the compiler's address.
  CCodeModule module{&compiler};
};

// A prototype that makes uncached references.
class CUncachedRef : public CExpReference
{
public:
  using CExpReference::CExpReference;
  // Each call makes a new object, so two requests for one name can be told apart by their
  // addresses.
  CExpReference* create(CReferenceCreator* creator, const SHashedName& name) override
  {
    return new CUncachedRef(creator, name);
  }
  std::int32_t getKind() override { return 20; }
  // The kinds tested below use scopes 0 to 5, so an entry for 9 in the module could only come from
  // caching one of these.
  std::int32_t getScopeClass() override { return 9; }
  bool isUncached() override { return true; }
};
} // namespace

TEST_F(ReferenceCreatorTest, KindsAndScopeClasses)
{
  const struct
  {
    int kind;
    const char* name;
    // Extern functions and extern variables share scope 3, so there a name alone identifies the
    // reference.
    int scope;
  } cases[] = {{RK_CONST, "12", 0},  {RK_MEMBER, "x", 1},     {RK_LOCAL, "i", 2},
               {RK_LOCAL_FUNC, "f", 4}, {RK_STATIC, "g", 5}, {RK_EXTERN_FUNC, "e", 3},
               {RK_EXTERN_VAR, "v", 3}};
  for (const auto& c : cases)
  {
    CExpReference* reference = compiler.getReference(c.kind, c.name);
    ASSERT_NE(reference, nullptr) << c.kind;
    EXPECT_EQ(reference->getKind(), c.kind);
    EXPECT_EQ(reference->getScopeClass(), c.scope);
    EXPECT_EQ(reference->name().text, c.name);
    EXPECT_EQ(compiler.findReference(c.kind, c.name), reference);
    EXPECT_EQ(module.references[c.scope][c.name].reference, reference);
  }
}

TEST_F(ReferenceCreatorTest, EqualNamesShareOneReference)
{
  CExpReference* one = compiler.getReference(RK_CONST, "1.5");
  EXPECT_EQ(compiler.getReference(RK_CONST, "1.5"), one);
  CExpReference* local = compiler.getReference(RK_LOCAL, "i");
  EXPECT_EQ(compiler.getReference(RK_LOCAL, "i"), local);
  // The same name under another scope class is a different reference.
  EXPECT_NE(compiler.getReference(RK_STATIC, "i"), local);
  // Looking up does not create: an unknown name gives null.
  EXPECT_EQ(compiler.findReference(RK_MEMBER, "none"), nullptr);
}

TEST_F(ReferenceCreatorTest, GlobalNamesResolveToExterns)
{
  // A global name is looked up among the known externs, and the reference takes the kind of what
  // was found: "fire" becomes an extern function, "speed" an extern variable although it was asked
  // for as a function.
  compiler.m_ExternFunctions.insert("fire");
  compiler.m_ExternVariables.insert("speed");
  EXPECT_EQ(compiler.getReference(RK_GLOBAL_FUNC, "nothing"), nullptr);
  EXPECT_FALSE(compiler.isResolvable(RK_GLOBAL_FUNC, "nothing"));
  EXPECT_TRUE(compiler.isResolvable(RK_GLOBAL_FUNC, "fire"));

  CExpReference* fire = compiler.getReference(RK_GLOBAL_FUNC, "fire");
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->getKind(), RK_EXTERN_FUNC);
  EXPECT_EQ(compiler.getReference(RK_EXTERN_FUNC, "fire"), fire);
  CExpReference* speed = compiler.getReference(RK_GLOBAL_FUNC, "speed");
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(speed->getKind(), RK_EXTERN_VAR);
  EXPECT_EQ(static_cast<CExternFuncRef*>(fire)->m_Index, 0);
  EXPECT_EQ(static_cast<CExternVarRef*>(speed)->m_Index, 0);
  // Functions and variables are numbered separately from 0: "fire" and "speed" both get 0, "other"
  // gets 1. Asking for the extern kind directly works without listing the name first.
  EXPECT_EQ(static_cast<CExternFuncRef*>(compiler.getReference(RK_EXTERN_FUNC, "other"))->m_Index, 1);
  EXPECT_EQ(module.nextExternFunction, 2);
  EXPECT_EQ(module.nextExternVariable, 1);
}

TEST_F(ReferenceCreatorTest, ValuesOfReferences)
{
  SExpCell cell;
  CExpReference* local = compiler.getReference(RK_LOCAL, "i");
  ASSERT_TRUE(local->getValue(&cell, nullptr));
  // A local's value is a cell that points at the reference object itself, not at its contents.
  EXPECT_EQ(cell.kind, CK_REF | CK_BYREF);
  EXPECT_EQ(cell.value, addressValue(local));

  ASSERT_TRUE(compiler.getReference(RK_CONST, "NULL")->getValue(&cell, nullptr));
  EXPECT_EQ(cell.kind, CK_NULL);
  EXPECT_EQ(cell.value, 0u);
  ASSERT_TRUE(compiler.getReference(RK_CONST, "7")->getValue(&cell, nullptr));
  EXPECT_EQ(cell.kind, CK_INT);
  EXPECT_EQ(cell.value, 7u);
  EXPECT_FALSE(compiler.getReference(RK_EXTERN_VAR, "v")->getValue(&cell, nullptr));
}

TEST_F(ReferenceCreatorTest, PrototypesAndUncachedReferences)
{
  // Constants already have a prototype, and a second one for the same kind is refused.
  EXPECT_FALSE(compiler.registerPrototype(new CConstRef(&compiler, makeHashedName(""))));
  auto* unplaced = new CUncachedRef(&compiler, makeHashedName(""));
  EXPECT_EQ(compiler.replacePrototype(unplaced), nullptr); // no kind 20 yet: not stored
  delete unplaced;
  EXPECT_EQ(compiler.getReference(20, "x"), nullptr);

  // Once registered, the prototype stays with the compiler until replacePrototype hands it back,
  // and then the caller deletes it.
  CUncachedRef* prototype = new CUncachedRef(&compiler, makeHashedName(""));
  ASSERT_TRUE(compiler.registerPrototype(prototype));
  CExpReference* a = compiler.getReference(20, "x");
  CExpReference* b = compiler.getReference(20, "x");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(compiler.findReference(20, "x"), nullptr);
  EXPECT_TRUE(module.references.find(9) == module.references.end());

  CExpReference* replacement = new CUncachedRef(&compiler, makeHashedName(""));
  EXPECT_EQ(compiler.replacePrototype(replacement), prototype);
  delete prototype;
  compiler.clearReferences(); // frees the uncached ones
  // Clearing detaches the module as well, so TearDown only repeats this.
  EXPECT_EQ(compiler.moduleReferences(), nullptr);
}

TEST_F(ReferenceCreatorTest, NoModuleNoCachedReference)
{
  compiler.setModuleReferences(nullptr);
  EXPECT_EQ(compiler.getReference(RK_LOCAL, "i"), nullptr);
  // Indexes are counted in the module, so without one there is no next index and -1 is returned.
  EXPECT_EQ(compiler.nextExternFunctionIndex(), -1);
}

TEST_F(ReferenceCreatorTest, RegistryTypesResolveBeforeExterns)
{
  // The name is both a registry type and a listed extern variable; the kind checked below shows
  // that the registry wins.
  compiler.m_ExternVariables.insert("TINT");
  CExpReference* tint = compiler.getReference(RK_GLOBAL_FUNC, "TINT");
  ASSERT_NE(tint, nullptr);
  EXPECT_EQ(tint->getKind(), RK_GLOBAL_VAR);
  EXPECT_EQ(compiler.getReference(RK_GLOBAL_VAR, "TINT"), tint); // one reference per name in scope 3
  EXPECT_TRUE(compiler.isResolvable(RK_GLOBAL_VAR, "TDOUBLE"));
  EXPECT_FALSE(compiler.isResolvable(RK_GLOBAL_VAR, "TNOTHING"));
  EXPECT_EQ(compiler.getReference(RK_GLOBAL_VAR, "TNOTHING"), nullptr);
  SExpCell cell;
  EXPECT_FALSE(tint->getValue(&cell, nullptr)); // the value comes from a running context
}
