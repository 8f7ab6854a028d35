#pragma once
// Shared parts of the built-in function library (the core registry's natives): the types the
// functions compare with, the argument tests, and what the runtime knows of a block's extent.
#include "script/runtime/BaseType.h"
#include "script/runtime/ExpCell.h"
#include "script/runtime/VMContext.h"

#include <cstdint>

namespace ExpBuiltins
{
CCBaseType* intType();
CCBaseType* voidPointerType();

// A pointer to char or const char (constness ignored at both levels), or an array of char in
// storage, which stands for a pointer to its first char as in C.
bool isCharPointer(const SExpCell& cell);
// A char pointer whose characters are not const.
bool isWritableCharPointer(const SExpCell& cell);
// A value of the script type "int" (an unsigned int is not one).
bool isIntTyped(const SExpCell& cell);
// A pointer (not an array) type.
bool isPointerTyped(const SExpCell& cell);

// Bytes from the cell's address to the end of its storage when the runtime knows it (a cell typed
// as an array; a block of the instance's malloc set); -1 when it does not.
std::int64_t knownExtent(SVMContext* ctx, const SExpCell& cell);
// The text of a char pointer, or null when the cell is none or its known storage ends before the
// text's terminating zero; length receives the text's length.
const char* readableText(SVMContext* ctx, const SExpCell& cell, std::size_t* length = nullptr);
// Whether n bytes may be written (or read) from the cell's address.
bool fits(SVMContext* ctx, const SExpCell& cell, std::uint64_t n);

// Spends one unit of the run's instruction budget for each byte a call formats, copies, scans or
// compares, so that a loop of calls on long texts or blocks stops as soon as a loop of plain
// statements; false (reported) once the budget is spent. Outside a run nothing is counted.
bool chargeWork(SVMContext* ctx, std::uint64_t bytes);

// Scalar results keep the result cell's type pointer.
void setIntResult(SExpCell* result, std::int32_t value);
void setStringResult(SExpCell* result, const char* text);

// The natives of the string and memory part.
bool nativeSprintf(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);
bool nativeStrlen(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);
bool nativeStrcmp(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);
bool nativeStrcpy(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);
bool nativeStrcpyT(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);
bool nativeStrcat(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);
bool nativeStrlwr(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);
bool nativeStrstr(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);
bool nativeStrchr(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);
bool nativeAtoi(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);
bool nativeMemset(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);
bool nativeMemcmp(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);
bool nativeMalloc(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);
bool nativeFree(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);
bool nativeRealloc(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);
} // namespace ExpBuiltins
