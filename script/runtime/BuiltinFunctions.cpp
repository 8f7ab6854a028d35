// The built-in function library of the core registry: mathematics, conversions, helpers of the
// script language and the sample struct; the string and memory functions are in BuiltinStrings.
#include "script/runtime/BuiltinLibrary.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/ExpRegistration.h"
#include "script/runtime/TStruct.h"
#include "script/runtime/Typedef.h"

#include "platform/CrtRandom.h"
#include "platform/WinTime.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

KALVEX_EXP_REGISTRATION_FILE(BuiltinFunctions);

namespace ExpBuiltins
{
namespace
{
using I64 = std::int64_t;
using U64 = std::uint64_t;

bool isFloat(const SExpCell& cell)
{
  return cell.kind == CK_FLOAT; // the whole kind byte: a flagged float is no float here
}

// Single precision for a float argument, double otherwise.
bool mathOf(SExpCell* args, std::int32_t count, SExpCell* result, float (*single)(float), double (*twice)(double))
{
  // A wrong argument count fails the call and leaves the result untouched. An int argument takes
  // the double branch, so sin(1) gives a double.
  if (count != 1)
    return false;
  if (isFloat(args[0]))
    setCellFloat(*result, single(cellFloatBits(args[0])));
  else
    setCellDouble(*result, twice(cellToDouble(args[0])));
  return true;
}

// The two captureless lambdas convert to the plain function pointers mathOf takes, and their
// parameter types select the float or double overload of the standard function.
#define KALVEX_MATH_NATIVE(name, function)                                                                  \
  bool name(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*)                              \
  {                                                                                                         \
    return mathOf(                                                                                          \
      args, count, result, [](float v) { return std::function(v); }, [](double v) { return std::function(v); }); \
  }

KALVEX_MATH_NATIVE(nativeSin, sin)
KALVEX_MATH_NATIVE(nativeCos, cos)
KALVEX_MATH_NATIVE(nativeAsin, asin)
KALVEX_MATH_NATIVE(nativeAcos, acos)
KALVEX_MATH_NATIVE(nativeAtan, atan)
KALVEX_MATH_NATIVE(nativeSqrt, sqrt)
#undef KALVEX_MATH_NATIVE

bool nativePow(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*)
{
  if (count != 2)
    return false;
  // The base alone chooses the precision: with a float base even a double exponent is narrowed to
  // float.
  if (isFloat(args[0]))
    setCellFloat(*result, std::pow(cellFloatBits(args[0]), cellToFloat(args[1])));
  else
    setCellDouble(*result, std::pow(cellToDouble(args[0]), cellToDouble(args[1])));
  return true;
}

template <class TNarrow, std::uint8_t KIND>
bool nativeInteger(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*)
{
  if (count != 1)
    return false;
  // The value is cut to the narrow type and then sign-extended over all 64 bits, so char(200)
  // stores -56 as 0xFFFFFFFFFFFFFFC8. The result's type pointer is left as it was.
  result->value = U64(I64(TNarrow(std::uint32_t(cellToInt(args[0])))));
  result->kind = KIND;
  return true;
}

bool nativeFloat(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*)
{
  if (count != 1)
    return false;
  setCellFloat(*result, cellToFloat(args[0]));
  return true;
}

bool nativeDouble(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*)
{
  if (count != 1)
    return false;
  setCellDouble(*result, cellToDouble(args[0]));
  return true;
}

// The floor through a 64-bit integer; values beyond its range are their own floor.
double floorThrough64(double v)
{
  // The negated test also catches NaN, which compares false and is returned unchanged; converting
  // it or an out-of-range value to an integer would be undefined.
  if (!(std::fabs(v) < 9223372036854775808.0))
    return v;
  const auto whole = I64(v);
  // The cast truncates toward zero, which is one too high for negative fractions: -2.5 becomes -2,
  // and since -2 > -2.5 the result is -3.
  return double(whole) > v ? double(whole - 1) : double(whole);
}

// The floor through a 32-bit integer; values beyond its range are their own floor.
float floorThrough32(float v)
{
  // The bound is 2^31 here, and NaN again leaves unchanged. Floats that large have no fractional
  // part, so nothing is lost by returning them as they are.
  if (!(std::fabs(v) < 2147483648.0f))
    return v;
  const auto whole = std::int32_t(v);
  // The subtraction cannot overflow, because v lies strictly above -2147483648.
  return float(whole) > v ? float(whole - 1) : float(whole);
}

bool nativeRound(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*)
{
  if (count != 1)
    return false;
  // Adding one half before the floor sends ties upward: 2.5 gives 3, but -2.5 gives floor(-2.0) =
  // -2.
  setIntResult(result, truncToInt32(floorThrough64(cellToDouble(args[0]) + 0.5)));
  return true;
}

template <bool FRACTION>
bool nativeFloorOrFrac(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*)
{
  if (count != 1)
    return false;
  if (isFloat(args[0]))
  {
    const float v = cellFloatBits(args[0]);
    // The fraction is measured from the floor, not from zero, so -1.25 gives -1.25 - (-2) = 0.75.
    setCellFloat(*result, FRACTION ? v - floorThrough32(v) : floorThrough32(v));
  }
  else
  {
    const double v = cellToDouble(args[0]);
    setCellDouble(*result, FRACTION ? v - floorThrough64(v) : floorThrough64(v));
  }
  return true;
}

bool nativeRandom(SExpCell*, std::int32_t, SExpCell* result, SVMContext*)
{
  // Arguments are ignored, whatever their count. The factor maps a crtRand value of 32767 to 1, so
  // that end is included.
  setCellFloat(*result, float(crtRand()) * (1.0f / 32767.0f));
  return true;
}

bool nativeIf(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*)
{
  // Both candidate values are already evaluated cells, so this selects a result but does not skip
  // any work. The chosen cell is copied whole, with its kind and type.
  if (count != 3)
    return false;
  *result = cellToInt(args[0]) != 0 ? args[1] : args[2];
  return true;
}

template <class T>
T clamped(T v, T low, T high)
{
  // The upper limit is applied first and the lower one last, so the lower one wins when they are
  // reversed: v = 5, low = 10, high = 3 gives t = 3 and then 10.
  const T t = high < v ? high : v;
  return low < t ? t : low;
}

bool nativeClamp(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*)
{
  if (count != 3)
    return false;
  // The kind of the first argument decides for all three: an int value has both limits converted
  // to int before the comparison, even if they were given as floats.
  if (args[0].kind == CK_FLOAT)
    setCellReal(*result, clamped(cellToReal<float>(args[0]), cellToReal<float>(args[1]), cellToReal<float>(args[2])));
  else if (args[0].kind == CK_DOUBLE)
    setCellReal(*result, clamped(cellToReal<double>(args[0]), cellToReal<double>(args[1]), cellToReal<double>(args[2])));
  else
    setIntResult(result, clamped(cellToInt(args[0]), cellToInt(args[1]), cellToInt(args[2])));
  return true;
}

template <class T>
T saturated(T v)
{
  // NaN fails the first comparison and so becomes 1; the order of the two tests decides that.
  const T t = v < T(1) ? v : T(1);
  return t > T(0) ? t : T(0);
}

bool nativeSaturate(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*)
{
  if (count != 1)
    return false;
  // An int argument is computed and returned as a double, so saturate(5) is 1.0 and not the int 1.
  if (isFloat(args[0]))
    setCellReal(*result, saturated(cellFloatBits(args[0])));
  else
    setCellReal(*result, saturated(cellToDouble(args[0])));
  return true;
}

// The larger whole kind byte chooses: exactly float or double, else int.
template <bool MAX>
bool nativeMinMax(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*)
{
  if (count != 2)
    return false;
  const std::uint8_t kind = args[0].kind > args[1].kind ? args[0].kind : args[1].kind;
  // On a tie the first argument is kept. NaN makes the comparison false, so it also yields the
  // first argument: max(NaN, 1.0) is NaN, while max(1.0, NaN) is 1.0.
  const auto pick = [](auto a, auto b) { return MAX ? (b > a ? b : a) : (b < a ? b : a); };
  if (kind == CK_FLOAT)
    setCellReal(*result, pick(cellToReal<float>(args[0]), cellToReal<float>(args[1])));
  else if (kind == CK_DOUBLE)
    setCellReal(*result, pick(cellToReal<double>(args[0]), cellToReal<double>(args[1])));
  else
    setIntResult(result, pick(cellToInt(args[0]), cellToInt(args[1])));
  return true;
}

bool nativeAbs(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*)
{
  if (count != 1)
    return false;
  switch (cellValueKind(args[0]))
  {
  case CK_FLOAT:
    // Clearing the sign bit works on the bit pattern, so -0.0 becomes 0.0 without any arithmetic;
    // the mask also drops the upper 32 bits of the cell.
    result->value = args[0].value & 0x7FFFFFFFu;
    result->kind = CK_FLOAT;
    break;
  case CK_DOUBLE:
    result->value = args[0].value & ~(U64(1) << 63);
    result->kind = CK_DOUBLE;
    break;
  default:
  {
    // The negation is done in unsigned arithmetic because negating the lowest int would be signed
    // overflow.
    const auto v = std::uint32_t(args[0].value);
    setIntResult(result, std::int32_t(std::int32_t(v) < 0 ? 0u - v : v)); // -2147483648 stays
    break;
  }
  }
  return true;
}

// The text print gives a cell; false when it gives none. A text that runs past its known
// storage fails the call (failed).
bool printText(SVMContext* ctx, const SExpCell& cell, std::string& text, bool& failed)
{
  char buffer[64];
  if (const char* scalar = cellScalarText(cell, buffer))
  {
    text = scalar;
    return true;
  }
  if (cellValueKind(cell) != CK_OBJECT)
    return false;
  if (cell.type && cell.type->kind() == TK_FUNCPTR)
  {
    // Hexadecimal with at least four digits: a function pointer value of 26 prints as 0x001a.
    std::snprintf(buffer, sizeof(buffer), "0x%.4x", unsigned(cell.value));
    text = buffer;
    return true;
  }
  CCTypedef* type = asTypedef(cell.type);
  // Any target type of size 1 counts as text, not just char. A null pointer has no text, but that
  // is not a failure, so print passes over it.
  if (!type || !type->base() || type->base()->getSize() != 1 || cell.value == 0)
    return false;
  const char* characters = cellAddress<const char>(cell);
  const std::int64_t extent = knownExtent(ctx, cell);
  // With a known extent the scan stops at the end of the storage; with -1 the text has to be
  // terminated.
  const std::size_t length = extent >= 0 ? strnlen(characters, std::size_t(extent)) : std::strlen(characters);
  // A length equal to the extent means that no zero was found: eight non-zero characters in an
  // 8-byte array give length 8 and fail. The work is charged only for a text that passed this
  // test.
  failed = (extent >= 0 && length == std::size_t(extent)) || !chargeWork(ctx, length);
  text.assign(characters, length);
  return !failed;
}

// Each argument's text goes to standard output, without separators; there is no debugger
// output on this platform.
bool nativePrint(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  std::int32_t printed = 0;
  std::string text;
  for (std::int32_t i = 0; i < count; ++i)
  {
    bool failed = false;
    // The result counts arguments that produced a text, not characters; the others are skipped
    // silently.
    if (printText(ctx, args[i], text, failed))
    {
      std::fwrite(text.data(), 1, text.size(), stdout);
      ++printed;
    }
    // Texts of earlier arguments have already been written to the stream when a later one fails
    // the call.
    if (failed)
      return false;
  }
  std::fflush(stdout);
  setIntResult(result, printed);
  return true;
}

bool nativeGetTickCount(SExpCell*, std::int32_t, SExpCell* result, SVMContext*)
{
  // The unsigned count is passed on as an int, so scripts see negative numbers from 2147483648 on;
  // differences between two calls matter more than the value itself.
  setIntResult(result, std::int32_t(GetTickCount()));
  return true;
}

bool nativeTstruct(SExpCell*, std::int32_t, SExpCell* result, SVMContext* ctx)
{
  // The storage comes from the context's local allocator because the result refers to it after
  // this function has returned; without a context the call fails.
  void* storage = ctx ? ctx->allocLocal(sizeof(STStruct), alignof(STStruct)) : nullptr;
  if (!storage)
    return false;
  const STStruct value{0, 1, 2};
  std::memcpy(storage, &value, sizeof(value));
  result->value = addressValue(storage);
  // The cell carries the address of the storage rather than the struct's bytes, hence the
  // by-reference flag.
  result->kind = CK_OBJECT | CK_BYREF;
  result->type = tstructType();
  return true;
}

bool nativeIstype(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*)
{
  // A wrong argument count leaves both pointers null and so shares the failure exit below. The
  // first argument's type makes the comparison, through its own isSameType.
  CCBaseType* first = count == 2 ? getCellType(args[0]) : nullptr;
  CCBaseType* second = count == 2 ? getCellType(args[1]) : nullptr;
  if (!first || !second)
    return false; // a reference cell has no type to compare
  setIntResult(result, first->isSameType(second) ? 1 : 0);
  return true;
}

bool nativeError(SExpCell* args, std::int32_t count, SExpCell*, SVMContext* ctx)
{
  // An unreadable text or a missing context only suppresses the message: the function returns
  // false in every case, so the call fails either way.
  const char* text = ctx && count == 1 ? readableText(ctx, args[0]) : nullptr;
  if (text)
    ctx->reportError(VME_TEXT, text);
  return false;
}

bool nativeDir(SExpCell*, std::int32_t, SExpCell* result, SVMContext* ctx)
{
  if (!ctx || !ctx->m_Registry)
    return false;
  // The result points straight into the registry's declaration string, without a copy. A later
  // function registration appends to that string and may move it, which would leave the pointer
  // dangling.
  result->value = addressValue(ctx->m_Registry->declarations().c_str());
  result->kind = CK_OBJECT;
  result->type = constCharPointerType();
  return true;
}

// The n-th argument of the innermost running script function, counted from 0.
bool nativeVaArg(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  if (!ctx || count != 1 || !isIntTyped(args[0]))
    return false;
  const std::int32_t n = cellToInt(args[0]);
  if (n < 0)
    return false;
  // Walks the saved frames from the newest downwards and stops before entry 0. Entries whose level
  // is zero are passed over, and the first other one supplies the argument base.
  for (std::int32_t depth = ctx->m_SaveDepth - 1; depth >= 1; --depth)
  {
    const SVMSave& save = ctx->m_Saves[depth];
    if (!save.level)
      continue;
    // Argument 0 lies two cells above argTop: with argTop 10, n = 1 reads cell 13. The sum is
    // taken in 64 bits so that a huge n cannot wrap round to a valid index.
    const I64 index = I64(save.argTop) + 2 + n;
    if (index >= SVMContext::ARG_CELLS)
      return false;
    *result = ctx->m_Args[index];
    return true;
  }
  return false;
}

// One start-up registration per function, in the library's order.
const SExpNativeStep s_functions[] = {
  {coreRegistry(), "sin", nativeSin, "fRad"},
  {coreRegistry(), "cos", nativeCos, "fRad"},
  {coreRegistry(), "asin", nativeAsin, "fVal"},
  {coreRegistry(), "acos", nativeAcos, "fVal"},
  {coreRegistry(), "atan", nativeAtan, "fTg"},
  {coreRegistry(), "pow", nativePow, "fVal,fPower"},
  {coreRegistry(), "sqrt", nativeSqrt, "fVal"},
  {coreRegistry(), "char", nativeInteger<std::int8_t, CK_CHAR>, "val"},
  {coreRegistry(), "short", nativeInteger<std::int16_t, CK_SHORT>, "val"},
  {coreRegistry(), "int", nativeInteger<std::int32_t, CK_INT>, "val"},
  {coreRegistry(), "float", nativeFloat, "val"},
  {coreRegistry(), "double", nativeDouble, "val"},
  {coreRegistry(), "round", nativeRound, "fVal"},
  {coreRegistry(), "frac", nativeFloorOrFrac<true>, "fVal"},
  {coreRegistry(), "floor", nativeFloorOrFrac<false>, "fVal"},
  {coreRegistry(), "random", nativeRandom, ""},
  {coreRegistry(), "IF", nativeIf, "cond, ValTrue, ValFalse"},
  {coreRegistry(), "clamp", nativeClamp, "val, min, max"},
  {coreRegistry(), "saturate", nativeSaturate, "fVal"},
  {coreRegistry(), "min", nativeMinMax<false>, "val0, val1"},
  {coreRegistry(), "max", nativeMinMax<true>, "val0, val1"},
  {coreRegistry(), "abs", nativeAbs, "val"},
  {coreRegistry(), "print", nativePrint, "val0, ..."},
  {coreRegistry(), "GetTickCount", nativeGetTickCount, ""},
  {coreRegistry(), "sprintf", nativeSprintf, "sDest, sFmt, ..."},
  {coreRegistry(), "strlen", nativeStrlen, "str"},
  {coreRegistry(), "strcmp", nativeStrcmp, "str0, str1"},
  {coreRegistry(), "strcpy", nativeStrcpy, "sDest, sSrc"},
  {coreRegistry(), "strcpy_t", nativeStrcpyT, "sDest, sSrc, nDestMaxSZ"},
  {coreRegistry(), "strcat", nativeStrcat, "sDest, sSrc"},
  {coreRegistry(), "strlwr", nativeStrlwr, "str"},
  {coreRegistry(), "strstr", nativeStrstr, "str, substr"},
  {coreRegistry(), "strchr", nativeStrchr, "str, char"},
  {coreRegistry(), "atoi", nativeAtoi, "str"},
  {coreRegistry(), "memset", nativeMemset, "ptr, val, size"},
  {coreRegistry(), "memcmp", nativeMemcmp, "ptr0, ptr1, size"},
  {coreRegistry(), "tstruct", nativeTstruct, ""},
  {coreRegistry(), "istype", nativeIstype, "val0, val1"},
  {coreRegistry(), "__error", nativeError, "str"},
  {coreRegistry(), "dir", nativeDir, ""},
  {coreRegistry(), "va_arg", nativeVaArg, "arg_num"},
  {coreRegistry(), "malloc", nativeMalloc, "size"},
  {coreRegistry(), "free", nativeFree, "ptr"},
  {coreRegistry(), "realloc", nativeRealloc, "old_ptr, new_size"},
};
} // namespace
} // namespace ExpBuiltins
