// The string and memory functions of the built-in library, and what the library knows of the
// extent of a script's storage: reads and writes past the end of an array or a malloc block fail
// the call; raw pointers elsewhere keep C's semantics.
#include "script/runtime/BuiltinLibrary.h"

#include "script/runtime/AllocationLimit.h"

#include "script/runtime/ExeInst.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/ScriptFormat.h"
#include "script/runtime/Typedef.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <string>

namespace ExpBuiltins
{
namespace
{
std::uintptr_t addressOf(const SExpCell& cell)
{
  return std::uintptr_t(cell.value);
}

std::map<void*, std::size_t>* allocationsOf(SVMContext* ctx)
{
  return ctx && ctx->m_Instance ? &ctx->m_Instance->allocations() : nullptr;
}

// Storage of a pointer or array argument, fetched; false when the cell is no such object.
bool objectAddress(SVMContext* ctx, const SExpCell& cell, SExpCell& fetched)
{
  if (cellValueKind(cell) != CK_OBJECT || !asTypedef(cell.type))
    return false;
  fetched = cell;
  return cell.type->resolveAccess(ctx, fetched) && fetched.value != 0;
}

// A size argument as int; a negative size is no size.
bool sizeOf(const SExpCell& cell, std::uint64_t& size)
{
  const std::int32_t n = cellToInt(cell);
  size = std::uint64_t(n);
  return n >= 0;
}

const char* formatArgumentText(const SExpCell& cell, void* context)
{
  if (!isCharPointer(cell))
    return nullptr;
  if (cell.value == 0)
    return "(null)";
  return readableText(static_cast<SVMContext*>(context), cell);
}
} // namespace

CCBaseType* intType()
{
  static const PCBaseType s_type = makeIntType();
  return s_type.get();
}

CCBaseType* voidPointerType()
{
  static const PCBaseType s_type = makePointerType(std::make_shared<CCvoid>());
  return s_type.get();
}

namespace
{
// An array of char (either constness) in storage: it stands for a pointer to its first char.
CCTypedef* charArrayType(const SExpCell& cell)
{
  CCTypedef* type = cellValueKind(cell) == CK_OBJECT && (cell.kind & CK_BYREF) ? asTypedef(cell.type) : nullptr;
  if (!type || !type->isArray() || !type->base())
    return nullptr;
  return type->base()->getTypeHash() == charPointerType()->base()->getTypeHash() ? type : nullptr;
}
} // namespace

bool isCharPointer(const SExpCell& cell)
{
  CCBaseType* type = getCellType(cell);
  return (type && type->getTypeHash() == charPointerType()->getTypeHash()) || charArrayType(cell);
}

bool isWritableCharPointer(const SExpCell& cell)
{
  if (CCTypedef* array = charArrayType(cell))
    return !array->isConst() && !array->base()->isConst();
  return isCharPointer(cell) &&
         getCellType(cell)->getQualifiedTypeHash() != constCharPointerType()->getQualifiedTypeHash();
}

bool isIntTyped(const SExpCell& cell)
{
  CCBaseType* type = getCellType(cell);
  return type && type->getTypeHash() == intType()->getTypeHash();
}

bool isPointerTyped(const SExpCell& cell)
{
  CCTypedef* type = asTypedef(getCellType(cell));
  return type && type->isPointer();
}

std::int64_t knownExtent(SVMContext* ctx, const SExpCell& cell)
{
  if (cellValueKind(cell) != CK_OBJECT)
    return -1;
  CCTypedef* type = asTypedef(cell.type);
  if (type && type->isArray() && (cell.kind & CK_BYREF))
    return std::int64_t(type->getSize());
  std::map<void*, std::size_t>* blocks = allocationsOf(ctx);
  if (!blocks || blocks->empty())
    return -1;
  const std::uintptr_t address = addressOf(cell);
  auto after = blocks->upper_bound(reinterpret_cast<void*>(address));
  if (after == blocks->begin())
    return -1;
  const auto& block = *std::prev(after);
  const auto start = reinterpret_cast<std::uintptr_t>(block.first);
  if (address > start + block.second)
    return -1;
  return std::int64_t(start + block.second - address);
}

bool chargeWork(SVMContext* ctx, std::uint64_t bytes)
{
  if (!ctx || !ctx->m_Module || bytes == 0)
    return true;
  return ctx->spendBudget(std::int64_t(std::min<std::uint64_t>(bytes, std::uint64_t(INT64_MAX))));
}

const char* readableText(SVMContext* ctx, const SExpCell& cell, std::size_t* length)
{
  if (!isCharPointer(cell) || cell.value == 0)
    return nullptr;
  const char* text = cellAddress<const char>(cell);
  const std::int64_t extent = knownExtent(ctx, cell);
  const std::size_t n = extent >= 0 ? strnlen(text, std::size_t(extent)) : std::strlen(text);
  if (extent >= 0 && n == std::size_t(extent))
    return nullptr; // no terminating zero inside the storage
  // Every function that reads a text scans it here: the scan is its work.
  if (!chargeWork(ctx, n))
    return nullptr;
  if (length)
    *length = n;
  return text;
}

bool fits(SVMContext* ctx, const SExpCell& cell, std::uint64_t n)
{
  const std::int64_t extent = knownExtent(ctx, cell);
  return extent < 0 || n <= std::uint64_t(extent);
}

void setIntResult(SExpCell* result, std::int32_t value)
{
  result->value = std::uint64_t(std::int64_t(value));
  result->kind = CK_INT;
}

void setStringResult(SExpCell* result, const char* text)
{
  result->value = addressValue(text);
  result->kind = CK_OBJECT;
  result->type = charPointerType();
}

bool nativeSprintf(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  if (count < 2 || count > 10)
    return false;
  // The destination is exactly a pointer to char, or an array of char in storage.
  const SExpCell& destination = args[0];
  CCBaseType* type = getCellType(destination);
  const bool pointer = type && type->getQualifiedTypeHash() == charPointerType()->getQualifiedTypeHash() &&
                       !(destination.kind & CK_BYREF);
  const bool array = charArrayType(destination) && isWritableCharPointer(destination);
  if ((!pointer && !array) || (args[1].kind & CK_BYREF) || destination.value == 0)
    return false;
  const char* format = readableText(ctx, args[1]);
  std::string text;
  if (!format || !formatScriptText(format, args + 2, count - 2, text, formatArgumentText, ctx) ||
      !fits(ctx, destination, text.size() + 1) || !chargeWork(ctx, text.size() + 1))
    return false;
  std::memcpy(cellAddress<char>(destination), text.c_str(), text.size() + 1);
  setIntResult(result, 1);
  return true;
}

bool nativeStrlen(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  std::size_t length = 0;
  if (count != 1 || !readableText(ctx, args[0], &length))
    return false;
  setIntResult(result, std::int32_t(length));
  return true;
}

bool nativeStrcmp(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  const char* a = count == 2 ? readableText(ctx, args[0]) : nullptr;
  const char* b = count == 2 ? readableText(ctx, args[1]) : nullptr;
  if (!a || !b)
    return false;
  const int order = std::strcmp(a, b);
  setIntResult(result, order < 0 ? -1 : (order > 0 ? 1 : 0));
  return true;
}

namespace
{
// Copies length characters of source and a zero to the destination at offset at; false when the
// destination's known storage cannot take them.
bool copyText(SVMContext* ctx, const SExpCell& destination, std::size_t at, const char* source, std::size_t length)
{
  if (!fits(ctx, destination, std::uint64_t(at) + length + 1) || !chargeWork(ctx, length + 1))
    return false;
  char* target = cellAddress<char>(destination) + at;
  std::memmove(target, source, length);
  target[length] = 0;
  return true;
}

const char* writableTarget(const SExpCell& destination)
{
  return isWritableCharPointer(destination) && destination.value != 0 ? cellAddress<const char>(destination) : nullptr;
}
} // namespace

bool nativeStrcpy(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  std::size_t length = 0;
  const char* source = count == 2 ? readableText(ctx, args[1], &length) : nullptr;
  if (!source || !writableTarget(args[0]) || !copyText(ctx, args[0], 0, source, length))
    return false;
  setStringResult(result, cellAddress<const char>(args[0]));
  return true;
}

bool nativeStrcpyT(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  std::size_t length = 0;
  const char* source = count == 3 ? readableText(ctx, args[1], &length) : nullptr;
  if (!source || !writableTarget(args[0]) || cellValueKind(args[2]) >= CK_REF)
    return false;
  const std::int32_t n = cellToInt(args[2]);
  if (n > 0 && !copyText(ctx, args[0], 0, source, std::min<std::size_t>(length, std::size_t(n) - 1)))
    return false;
  setStringResult(result, cellAddress<const char>(args[0]));
  return true;
}

bool nativeStrcat(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  std::size_t at = 0;
  std::size_t length = 0;
  const char* source = count == 2 ? readableText(ctx, args[1], &length) : nullptr;
  if (!source || !writableTarget(args[0]) || !readableText(ctx, args[0], &at) ||
      !copyText(ctx, args[0], at, source, length))
    return false;
  setStringResult(result, cellAddress<const char>(args[0]));
  return true;
}

bool nativeStrlwr(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  std::size_t length = 0;
  if (count != 1 || !writableTarget(args[0]) || !readableText(ctx, args[0], &length) || !chargeWork(ctx, length))
    return false;
  char* text = cellAddress<char>(args[0]);
  for (std::size_t i = 0; i < length; ++i)
  {
    if (text[i] >= 'A' && text[i] <= 'Z')
      text[i] = char(text[i] - 'A' + 'a');
  }
  setStringResult(result, text);
  return true;
}

bool nativeStrstr(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  const char* text = count == 2 ? readableText(ctx, args[0]) : nullptr;
  const char* part = count == 2 ? readableText(ctx, args[1]) : nullptr;
  // The search passes over the text once more.
  if (!text || !part || !chargeWork(ctx, std::strlen(text)))
    return false;
  setStringResult(result, std::strstr(text, part));
  return true;
}

bool nativeStrchr(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  const char* text = count == 2 ? readableText(ctx, args[0]) : nullptr;
  if (!text)
    return false;
  setStringResult(result, std::strchr(text, int(std::uint32_t(args[1].value))));
  return true;
}

bool nativeAtoi(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  const char* text = count == 1 ? readableText(ctx, args[0]) : nullptr;
  if (!text)
    return false;
  // As atoi, without its undefined overflow: the low 32 bits of the parsed number.
  setIntResult(result, std::int32_t(std::uint32_t(std::strtoll(text, nullptr, 10))));
  return true;
}

bool nativeMemset(SExpCell* args, std::int32_t count, SExpCell*, SVMContext* ctx)
{
  SExpCell target;
  std::uint64_t size = 0;
  if (count != 3 || !objectAddress(ctx, args[0], target) || !sizeOf(args[2], size) || !fits(ctx, target, size) ||
      !chargeWork(ctx, size))
    return false;
  std::memset(cellAddress<void>(target), int(std::uint8_t(cellToInt(args[1]))), std::size_t(size));
  return true;
}

bool nativeMemcmp(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  std::uint64_t size = 0;
  if (count != 3 || cellValueKind(args[0]) != CK_OBJECT || !asTypedef(args[0].type) ||
      cellValueKind(args[1]) != CK_OBJECT || !asTypedef(args[1].type) || !sizeOf(args[2], size) ||
      args[0].value == 0 || args[1].value == 0 || !fits(ctx, args[0], size) || !fits(ctx, args[1], size) ||
      !chargeWork(ctx, size))
    return false;
  setIntResult(result, std::memcmp(cellAddress<const void>(args[0]), cellAddress<const void>(args[1]),
                                   std::size_t(size)));
  return true;
}

namespace
{
// Whether the instance may hold size more bytes, besides keep bytes of a block being resized; a
// refusal is reported once per text until the messages are flushed.
bool withinLimit(SVMContext* ctx, const std::map<void*, std::size_t>& blocks, std::size_t size, std::size_t keep)
{
  const std::uint64_t limit = g_expAllocationLimit;
  if (limit == 0)
    return true;
  std::uint64_t held = 0;
  for (const auto& block : blocks)
    held += block.second;
  held -= keep;
  if (size <= limit && held <= limit - size)
    return true;
  const std::string text = "script memory limit of " + std::to_string(limit) + " bytes reached: allocation refused";
  ctx->reportError(VME_TEXT, text.c_str());
  return false;
}
} // namespace

bool nativeMalloc(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  std::map<void*, std::size_t>* blocks = allocationsOf(ctx);
  // The limit's sum walks every block the instance holds: a loop of small allocations pays for it.
  if (count != 1 || !isIntTyped(args[0]) || !blocks || !chargeWork(ctx, blocks->size()))
    return false;
  const std::size_t size = std::uint32_t(args[0].value);
  void* block = withinLimit(ctx, *blocks, size, 0) ? std::malloc(size) : nullptr;
  if (block)
    (*blocks)[block] = size;
  result->value = addressValue(block);
  result->kind = CK_OBJECT;
  result->type = voidPointerType();
  return true;
}

bool nativeFree(SExpCell* args, std::int32_t count, SExpCell*, SVMContext* ctx)
{
  if (count != 1 || !isPointerTyped(args[0]))
    return false;
  void* block = cellAddress<void>(args[0]);
  if (!block)
    return true;
  std::map<void*, std::size_t>* blocks = allocationsOf(ctx);
  if (!blocks)
    return false;
  auto found = blocks->find(block);
  if (found == blocks->end())
    return false; // not a block of this instance, or freed already
  blocks->erase(found);
  std::free(block);
  return true;
}

bool nativeRealloc(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  std::map<void*, std::size_t>* blocks = allocationsOf(ctx);
  if (count != 2 || !isPointerTyped(args[0]) || !isIntTyped(args[1]) || !blocks)
    return false;
  void* old = cellAddress<void>(args[0]);
  if (old && !blocks->count(old))
    return false; // a block this instance did not allocate
  const std::size_t size = std::uint32_t(args[1].value);
  // The walk of the limit's sum, and the bytes a moved block takes along.
  const std::size_t kept = old ? std::min((*blocks)[old], size) : 0;
  if (!chargeWork(ctx, blocks->size() + kept))
    return false;
  if (size != 0 && !withinLimit(ctx, *blocks, size, old ? (*blocks)[old] : 0))
  {
    // As C's realloc: the old block stays as it was.
    result->value = 0;
    result->kind = CK_OBJECT;
    result->type = args[0].type;
    return true;
  }
  void* block = std::realloc(old, size);
  if (block || size == 0)
  {
    // A block that moved, or was released by a size of 0, leaves the set; the new one enters it.
    if (old)
      blocks->erase(old);
    if (block)
      (*blocks)[block] = size;
  }
  result->value = addressValue(block);
  result->kind = CK_OBJECT;
  result->type = args[0].type;
  return true;
}
} // namespace ExpBuiltins
