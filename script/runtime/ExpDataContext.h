#pragma once
// The reflection context of a scripted world object or drivetrain device: the named variables
// and functions that its script reaches as extern symbols. Names resolve once per extern index
// and object; later accesses are one array index into the context's caches.
#include "script/runtime/BaseType.h"
#include "script/runtime/ExpCell.h"
#include "script/runtime/ExpValue.h"
#include "script/runtime/HashedName.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class CAsyncMessageQueue;
struct SVMContext;

namespace SimulationSystem
{
class IExpHost;

class CExpDataContext
{
public:
  // A function that scripts call by name.
  class CFuncCaller
  {
  public:
    virtual ~CFuncCaller() = default;
    virtual bool call(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* vm) = 0;
  };

  // Calls callable with the object first and the arguments converted from their cells; refuses
  // another argument count and a null object.
  template <class O, class F, class R, class... A>
  class CDirectCaller : public CFuncCaller
  {
  public:
    CDirectCaller(O* object, F callable) : m_pObject(object), m_pCallable(callable) {}
    bool call(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* vm) override
    {
      if (count != std::int32_t(sizeof...(A)) || !m_pObject)
        return false;
      return invokeWithCells<R, A...>(args, result, vm, m_pCallable, m_pObject);
    }

  private:
    O* m_pObject;
    F m_pCallable;
  };

  template <class C, class R, class... A>
  using CDirectFunc = CDirectCaller<C, R (C::*)(A...), R, A...>;
  template <class C, class R, class... A>
  using CDirectFuncConst = CDirectCaller<const C, R (C::*)(A...) const, R, A...>;
  // A plain function whose first parameter is the owning object, kept by the caller.
  template <class C, class R, class... A>
  using CDirectFuncStatic = CDirectCaller<C, R (*)(C*, A...), R, A...>;

  // Any number of arguments, handed over unconverted.
  template <class C>
  class CFuncCallDelegate : public CFuncCaller
  {
  public:
    using Function = bool (*)(C* object, SExpCell* args, std::int32_t count, SExpCell* result);
    CFuncCallDelegate(C* object, Function function) : m_pObject(object), m_pFunction(function) {}
    bool call(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*) override
    {
      return m_pFunction(m_pObject, args, count, result);
    }

  private:
    C* m_pObject;
    Function m_pFunction;
  };

  struct SFuncEntry
  {
    SHashedName name;
    CFuncCaller* caller;
  };
  struct SVarEntry
  {
    SHashedName name;
    void* address;
    PCBaseType type;
  };
  struct SVarSlot
  {
    void* address;
    CCBaseType* type;
  };
  struct SSelfRef
  {
    void* address;
    PCBaseType type;
  };

  static constexpr std::int32_t CACHE_INLINE = 16;

  explicit CExpDataContext(IExpHost* host = nullptr);
  virtual ~CExpDataContext();

  CExpDataContext(const CExpDataContext&) = delete;
  CExpDataContext& operator=(const CExpDataContext&) = delete;

  // The first registration of a name wins: a later caller is destroyed and null returned.
  SFuncEntry* registerFunction(const SHashedName& name, CFuncCaller* caller);
  SFuncEntry* registerFunction(const char* name, CFuncCaller* caller)
  {
    return registerFunction(makeHashedName(name), caller);
  }
  // The last registration of a name wins.
  void registerVariable(const SHashedName& name, void* address, PCBaseType type);
  void registerVariable(const char* name, void* address, PCBaseType type)
  {
    registerVariable(makeHashedName(name), address, std::move(type));
  }
  // "thisptr" becomes this object seen through type.
  void bindThisPointer(PCBaseType type);

  // Extern function and variable references of a running script land here.
  bool callFunction(const SHashedName& name, std::int32_t index, SExpCell* args, std::int32_t count,
                    SExpCell* result, SVMContext* vm);
  bool getVariable(const SHashedName& name, std::int32_t index, SExpCell* result);
  // The runtime's names of the two entry points.
  virtual bool callExternFunction(const SHashedName& name, std::int32_t index, SExpCell* args, std::int32_t count,
                                  SExpCell* result, SVMContext* ctx)
  {
    return callFunction(name, index, args, count, result, ctx);
  }
  virtual bool getExternVariable(const SHashedName& name, std::int32_t index, SExpCell* result)
  {
    return getVariable(name, index, result);
  }

  // The out-queue of the simulation thread when this context is a game object; null otherwise
  // (a drivetrain device), so that its script texts are not forwarded to the game.
  virtual CAsyncMessageQueue* gameOutQueue() { return nullptr; }

  IExpHost* expHost() const { return m_pHost; }
  const SSelfRef& selfReference() const { return m_Self; }
  CCBaseType* selfType() const { return m_Self.type.get(); }
  const std::vector<SFuncEntry>& functions() const { return m_Functions; }
  const std::vector<SVarEntry>& variables() const { return m_Variables; }
  std::int32_t functionCacheSize() const { return m_FuncCache.size; }
  std::int32_t functionCacheCapacity() const { return m_FuncCache.capacity; }
  bool functionCacheOnHeap() const { return m_FuncCache.heap != nullptr; }
  CFuncCaller* functionCacheEntry(std::int32_t index) const { return m_FuncCache.data()[index]; }
  std::int32_t variableCacheSize() const { return m_VarCache.size; }
  bool variableCacheOnHeap() const { return m_VarCache.heap != nullptr; }

  // The process-wide "NULL" type of a fresh self reference.
  static const PCBaseType& nullType();

private:
  // Cache of resolved symbols: 16 entries in place, then on the heap.
  template <class T>
  struct TCache
  {
    T inlineSlots[CACHE_INLINE] = {};
    T* heap = nullptr;
    std::int32_t size = 0;
    std::int32_t capacity = CACHE_INLINE;

    T* data() { return heap ? heap : inlineSlots; }
    const T* data() const { return heap ? heap : inlineSlots; }
    bool cover(std::int32_t index);
    ~TCache() { delete[] heap; }
  };

  const SFuncEntry* findFunction(const SHashedName& name) const;
  const SVarEntry* findVariable(const SHashedName& name) const;
  void registerCommonFunctions();

  static bool appendText(CExpDataContext* self, SExpCell* args, std::int32_t count, SExpCell* result);
  static bool isKalvex(CExpDataContext* self);
  static void sendGuiMessage(CExpDataContext* self, std::int32_t id, float value, float second);
  static void sendGuiMessageAuto(CExpDataContext* self, std::int32_t id, float value);

  std::vector<SFuncEntry> m_Functions;
  std::vector<SVarEntry> m_Variables;
  TCache<CFuncCaller*> m_FuncCache;
  TCache<SVarSlot> m_VarCache;
  IExpHost* m_pHost;
  SSelfRef m_Self;
};
} // namespace SimulationSystem
