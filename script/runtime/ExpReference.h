/*
 * Defines the common interface through which compiled code reaches a constant, member, function,
 * type or extern, with one subclass for each sort. The base class answers every optional query
 * with a neutral default, so a subclass overrides just what it supports. A reference is made by
 * create, may be tested with isKnown, and is then evaluated with getValue or invoked through call
 * or getFunction. Its kind and name identify it in a compiled file, where save and load add any
 * data of its own.
 */
#pragma once

#include "script/runtime/ExpCell.h"
#include "script/runtime/HashedName.h"

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>

class CReferenceCreator;
struct SFunctionRecord;
struct SVMContext;

// Kind codes (stored in compiled files) and cache scope classes of the reference classes.
enum EReferenceKind : std::int32_t
{
  // Keep these numbers fixed: changing one would make existing compiled files load as another
  // kind.
  RK_CONST = 0,
  RK_MEMBER = 1,
  RK_LOCAL = 2,
  RK_GLOBAL_FUNC = 3,
  RK_LOCAL_FUNC = 4,
  RK_STATIC = 5,
  RK_GLOBAL_VAR = 6,
  RK_EXTERN_FUNC = 7,
  RK_EXTERN_VAR = 8,
};

// A name or literal that compiled code refers to; made by the reference creator.
class CExpReference
{
public:
  // The creator is held as a plain pointer and not owned; it must outlive the reference, whose
  // isKnown overrides call it.
  CExpReference(CReferenceCreator* creator, const SHashedName& name)
    : m_Creator(creator)
    , m_Name(name)
  {
  }
  virtual ~CExpReference() = default;
  // Copying is barred because selfValue hands out the object's address as its value, so a copy
  // would be a different reference.
  CExpReference(const CExpReference&) = delete;
  CExpReference& operator=(const CExpReference&) = delete;

  // Tests the name passed in, not m_Name. Classes that depend on no registry or extern list keep
  // this default and accept any name.
  virtual bool isKnown(const SHashedName& name) { return true; }
  // Being callable does not imply that this works: CLocalFuncRef and CExternFuncRef report
  // isCallable yet keep this version, and offer their function record through getFunction instead.
  virtual bool call(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* context)
  {
    return false;
  }
  virtual bool getValue(SExpCell* out, SVMContext* context) { return false; }
  // Acts as a factory on an existing object: the overrides below use just the arguments, not the
  // object's own name or index. The result may be null or of another class, as with
  // CGlobalFuncRef.
  virtual CExpReference* create(CReferenceCreator* creator, const SHashedName& name) = 0;
  virtual std::int32_t getKind() = 0;
  // Coarser than the kind: global functions, global variables and both extern classes share class
  // 3, so their names fall in one scope.
  virtual std::int32_t getScopeClass() = 0;
  virtual bool isUncached() { return false; }
  virtual bool isCallable() { return false; }
  // Own data after the kind and name in a compiled file; false when a write failed.
  virtual bool save(std::FILE* file) { return true; }
  // Must consume exactly the bytes that save wrote, or whatever follows in the stream is misread.
  virtual bool load(std::istream& stream) { return true; }
  virtual SFunctionRecord* getFunction() { return nullptr; }

  const SHashedName& name() const { return m_Name; }
  CReferenceCreator* creator() const { return m_Creator; }

protected:
  // The reference's own address as a by-reference reference cell (0x16).
  bool selfValue(SExpCell* out);

  CReferenceCreator* m_Creator;
  SHashedName m_Name;
};

// A literal constant or "NULL".
class CConstRef : public CExpReference
{
public:
  CConstRef(CReferenceCreator* creator, const SHashedName& name);
  bool getValue(SExpCell* out, SVMContext* context) override;
  CExpReference* create(CReferenceCreator* creator, const SHashedName& name) override;
  std::int32_t getKind() override { return RK_CONST; }
  std::int32_t getScopeClass() override { return 0; }

  SExpCell m_Value;
  std::string m_Text;
};

// Evaluates to the reference itself with a null type, not to the contents of a member.
class CMemberRef : public CExpReference
{
public:
  using CExpReference::CExpReference;
  bool getValue(SExpCell* out, SVMContext* context) override;
  CExpReference* create(CReferenceCreator* creator, const SHashedName& name) override;
  std::int32_t getKind() override { return RK_MEMBER; }
  std::int32_t getScopeClass() override { return 1; }
};

class CGlobalFuncRef : public CExpReference
{
public:
  CGlobalFuncRef(CReferenceCreator* creator, const SHashedName& name, std::int32_t index)
    : CExpReference(creator, name)
    , m_Index(index)
  {
  }
  bool isKnown(const SHashedName& name) override;
  bool call(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* context) override;
  bool getValue(SExpCell* out, SVMContext* context) override;
  CExpReference* create(CReferenceCreator* creator, const SHashedName& name) override;
  std::int32_t getKind() override { return RK_GLOBAL_FUNC; }
  std::int32_t getScopeClass() override { return 3; }
  bool isCallable() override { return true; }

  std::int32_t m_Index;
};

class CLocalFuncRef : public CExpReference
{
public:
  using CExpReference::CExpReference;
  bool getValue(SExpCell* out, SVMContext* context) override;
  CExpReference* create(CReferenceCreator* creator, const SHashedName& name) override;
  std::int32_t getKind() override { return RK_LOCAL_FUNC; }
  std::int32_t getScopeClass() override { return 4; }
  bool isCallable() override { return true; }
  bool save(std::FILE* file) override;
  bool load(std::istream& stream) override;
  SFunctionRecord* getFunction() override { return m_Function; }

  // Null until set from outside this class. save and load carry m_Entry alone, so loading does not
  // fill this pointer.
  SFunctionRecord* m_Function = nullptr;
  std::int32_t m_Entry = 0;
};

// Stands for a registry type: m_Index comes from registryTypeIndex, and getValue asks for that
// type's cell.
class CGlobalVarRef : public CExpReference
{
public:
  CGlobalVarRef(CReferenceCreator* creator, const SHashedName& name, std::int32_t index)
    : CExpReference(creator, name)
    , m_Index(index)
  {
  }
  bool isKnown(const SHashedName& name) override;
  bool getValue(SExpCell* out, SVMContext* context) override;
  CExpReference* create(CReferenceCreator* creator, const SHashedName& name) override;
  std::int32_t getKind() override { return RK_GLOBAL_VAR; }
  std::int32_t getScopeClass() override { return 3; }

  std::int32_t m_Index;
};

class CExternFuncRef : public CExpReference
{
public:
  CExternFuncRef(CReferenceCreator* creator, const SHashedName& name, std::int32_t index)
    : CExpReference(creator, name)
    , m_Index(index)
  {
  }
  bool isKnown(const SHashedName& name) override;
  bool getValue(SExpCell* out, SVMContext* context) override;
  CExpReference* create(CReferenceCreator* creator, const SHashedName& name) override;
  std::int32_t getKind() override { return RK_EXTERN_FUNC; }
  std::int32_t getScopeClass() override { return 3; }
  bool isCallable() override { return true; }
  SFunctionRecord* getFunction() override { return m_Function; }

  SFunctionRecord* m_Function = nullptr;
  // -1 when create was given an empty name.
  std::int32_t m_Index;
};

class CExternVarRef : public CExpReference
{
public:
  CExternVarRef(CReferenceCreator* creator, const SHashedName& name, std::int32_t index)
    : CExpReference(creator, name)
    , m_Index(index)
  {
  }
  bool isKnown(const SHashedName& name) override;
  CExpReference* create(CReferenceCreator* creator, const SHashedName& name) override;
  std::int32_t getKind() override { return RK_EXTERN_VAR; }
  std::int32_t getScopeClass() override { return 3; }

  std::int32_t m_Index;
};
