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
  // A function that scripts call by name. self is the context that the call reaches; callers
  // bound to one object ignore it, those of a class table take their object from it.
  class CFuncCaller
  {
  public:
    virtual ~CFuncCaller() = default;
    virtual bool call(CExpDataContext* self, SExpCell* args, std::int32_t count, SExpCell* result,
                      SVMContext* vm) = 0;
  };

  // Calls callable with the object first and the arguments converted from their cells; refuses
  // another argument count and a null object.
  template <class O, class F, class R, class... A>
  class CDirectCaller : public CFuncCaller
  {
  public:
    CDirectCaller(O* object, F callable) : m_pObject(object), m_pCallable(callable) {}
    bool call(CExpDataContext*, SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* vm) override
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
    bool call(CExpDataContext*, SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*) override
    {
      return m_pFunction(m_pObject, args, count, result);
    }

  private:
    C* m_pObject;
    Function m_pFunction;
  };

  // The callers of a class table: one serves every object of class C (a context type), which it
  // takes from the call; another argument count is refused.
  template <class C, class F, class R, class... A>
  class CClassCaller : public CFuncCaller
  {
  public:
    explicit CClassCaller(F callable) : m_pCallable(callable) {}
    bool call(CExpDataContext* self, SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* vm) override
    {
      if (count != std::int32_t(sizeof...(A)) || !self)
        return false;
      return invokeWithCells<R, A...>(args, result, vm, m_pCallable, static_cast<C*>(self));
    }

  private:
    F m_pCallable;
  };
  template <class C, class R, class... A>
  using CClassFunc = CClassCaller<C, R (C::*)(A...), R, A...>;
  template <class C, class R, class... A>
  using CClassFuncStatic = CClassCaller<C, R (*)(C*, A...), R, A...>;

  // A class's callable with its own argument handling (any count, cells unconverted).
  template <class C>
  class CClassDelegate : public CFuncCaller
  {
  public:
    using Function = bool (*)(C* object, SExpCell* args, std::int32_t count, SExpCell* result);
    explicit CClassDelegate(Function function) : m_pFunction(function) {}
    bool call(CExpDataContext* self, SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*) override
    {
      return self && m_pFunction(static_cast<C*>(self), args, count, result);
    }

  private:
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
  // Resolved symbols keep the hash of their name: another module run on the same context (an
  // evaluated expression) may use the same extern index for another name.
  struct SFuncSlot
  {
    CFuncCaller* caller;
    std::uint64_t hash;
  };
  struct SVarSlot
  {
    void* address;
    CCBaseType* type;
    std::uint64_t hash;
  };
  struct SSelfRef
  {
    void* address;
    PCBaseType type;
  };
  // A variable of a class table: where it lies in an object of the class.
  struct SClassVar
  {
    SHashedName name;
    void* (*address)(CExpDataContext* self);
    PCBaseType type;
  };

  // The script functions and variables that every object of a class has, built once per class and
  // chained to the table of the class it derives from. The table owns its callers.
  class CClassTable
  {
  public:
    explicit CClassTable(const CClassTable* parent) : m_pParent(parent) {}
    ~CClassTable();
    CClassTable(const CClassTable&) = delete;
    CClassTable& operator=(const CClassTable&) = delete;

    // The first registration of a name in the chain wins: a later caller is destroyed.
    void addFunction(const char* name, CFuncCaller* caller);
    void addVariable(const char* name, void* (*address)(CExpDataContext*), PCBaseType type);
    // "thisptr" of the class: the object seen through type.
    void bindThisPointer(PCBaseType type);

    const SFuncEntry* findFunction(const SHashedName& name) const;
    const SClassVar* findVariable(const SHashedName& name) const;
    const std::vector<SFuncEntry>& functions() const { return m_Functions; }
    const std::vector<SClassVar>& variables() const { return m_Variables; }
    const CClassTable* parent() const { return m_pParent; }
    const PCBaseType& selfType() const { return m_SelfType; }

  private:
    const CClassTable* m_pParent;
    std::vector<SFuncEntry> m_Functions;
    std::vector<SClassVar> m_Variables;
    PCBaseType m_SelfType;
  };

  static constexpr std::int32_t CACHE_INLINE = 16;

  explicit CExpDataContext(IExpHost* host = nullptr);
  virtual ~CExpDataContext();

  CExpDataContext(const CExpDataContext&) = delete;
  CExpDataContext& operator=(const CExpDataContext&) = delete;

  // Registrations of this object alone, beside its class table. The first registration of a
  // function name (class table included) wins: a later caller is destroyed and null returned.
  SFuncEntry* registerFunction(const SHashedName& name, CFuncCaller* caller);
  SFuncEntry* registerFunction(const char* name, CFuncCaller* caller)
  {
    return registerFunction(makeHashedName(name), caller);
  }
  // The last registration of a variable name wins over earlier ones and the class table.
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
  // This object's own registrations; the class's are in its table.
  const std::vector<SFuncEntry>& functions() const { return m_Functions; }
  const std::vector<SVarEntry>& variables() const { return m_Variables; }
  const CClassTable* classTable() const { return m_pClass; }
  std::int32_t functionCacheSize() const { return m_FuncCache.size; }
  std::int32_t functionCacheCapacity() const { return m_FuncCache.capacity; }
  bool functionCacheOnHeap() const { return m_FuncCache.heap != nullptr; }
  CFuncCaller* functionCacheEntry(std::int32_t index) const { return m_FuncCache.data()[index].caller; }
  std::int32_t variableCacheSize() const { return m_VarCache.size; }
  bool variableCacheOnHeap() const { return m_VarCache.heap != nullptr; }

  // The process-wide "NULL" type of a fresh self reference.
  static const PCBaseType& nullType();
  // The table of the context's own functions: "AppendText", "IsKalvex" and the GUI messages.
  static const CClassTable& commonTable();

protected:
  // A constructor of a derived class hands its class's table over, chained to its base's.
  void useClassTable(const CClassTable& table);
  static void* selfAddressSlot(CExpDataContext* self) { return &self->m_Self.address; }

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

  static bool appendText(CExpDataContext* self, SExpCell* args, std::int32_t count, SExpCell* result);
  static bool isKalvex(CExpDataContext* self);
  static void sendGuiMessage(CExpDataContext* self, std::int32_t id, float value, float second);
  static void sendGuiMessageAuto(CExpDataContext* self, std::int32_t id, float value);

  std::vector<SFuncEntry> m_Functions;
  std::vector<SVarEntry> m_Variables;
  TCache<SFuncSlot> m_FuncCache;
  TCache<SVarSlot> m_VarCache;
  IExpHost* m_pHost;
  const CClassTable* m_pClass;
  SSelfRef m_Self;
};
} // namespace SimulationSystem
