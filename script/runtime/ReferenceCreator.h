#pragma once

#include "script/runtime/ExpReference.h"
#include "script/runtime/FileHandler.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class CBuiltinRegistry;
class CCodeModule;

// Run-time reach of the registry's tables through the execution context.
bool callRegistryFunction(SVMContext* context, std::int32_t index, SExpCell* args,
                          std::int32_t count, SExpCell* result);
bool registryTypeCell(SVMContext* context, std::int32_t index, SExpCell* out);

// Makes the reference objects of compiled code, one prototype per kind code, and caches them
// in the module being compiled or loaded.
class CReferenceCreator : public CFileHandler
{
public:
  class CLocalRef : public CExpReference
  {
  public:
    using CExpReference::CExpReference;
    bool getValue(SExpCell* out, SVMContext* context) override { return selfValue(out); }
    CExpReference* create(CReferenceCreator* creator, const SHashedName& name) override;
    std::int32_t getKind() override { return RK_LOCAL; }
    std::int32_t getScopeClass() override { return 2; }
  };

  class CStaticRef : public CExpReference
  {
  public:
    using CExpReference::CExpReference;
    bool getValue(SExpCell* out, SVMContext* context) override { return selfValue(out); }
    CExpReference* create(CReferenceCreator* creator, const SHashedName& name) override;
    std::int32_t getKind() override { return RK_STATIC; }
    std::int32_t getScopeClass() override { return 5; }
  };

  CReferenceCreator();
  ~CReferenceCreator() override;

  std::istream* openSource(const std::string& path) override;
  void closeSource(std::istream* stream) override;
  std::uint32_t sourceStamp(const std::string& path) override;

  virtual bool isExternFunction(const std::string& name) = 0;
  virtual bool isExternVariable(const std::string& name) = 0;
  virtual CExpReference* findReference(std::int32_t kind, const char* name);
  virtual CExpReference* getReference(std::int32_t kind, const char* name);
  virtual bool isResolvable(std::int32_t kind, const char* name);
  virtual std::int32_t getCompilerVersion() { return 1; }
  virtual std::int32_t nextExternFunctionIndex();
  virtual std::int32_t nextExternVariableIndex();

  // Files a prototype under its kind code; a second one for a kind is deleted and refused.
  bool registerPrototype(CExpReference* prototype);
  // Swaps the prototype of a kind that has one and returns the old one for the caller to delete.
  CExpReference* replacePrototype(CExpReference* prototype);
  void clearReferences();

  // The module whose reference table receives new references; null between compilations.
  void setModuleReferences(CCodeModule* module) { m_ModuleReferences = module; }
  CCodeModule* moduleReferences() const { return m_ModuleReferences; }

  // Indexes of the registry's named types and functions, -1 when absent.
  int registryTypeIndex(const std::string& name) const;
  int registryFunctionIndex(const std::string& name) const;
  CBuiltinRegistry* registry() const { return m_Registry; }

private:
  struct SKindHash
  {
    std::size_t operator()(std::int32_t kind) const;
  };

  std::unordered_map<std::int32_t, CExpReference*, SKindHash> m_Prototypes;
  std::map<std::int32_t, std::vector<CExpReference*>> m_UncachedReferences;
  CBuiltinRegistry* m_Registry = nullptr;
  CCodeModule* m_ModuleReferences = nullptr;
};
