#pragma once
// Windows scalar types as the server's code spells them.
#include <cstdint>

using DWORD = std::uint32_t;
using UINT = unsigned int;
using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using MMRESULT = UINT;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
