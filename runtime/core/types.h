// The scalar types of records and variables.
#pragma once
#include <cstdint>

namespace tq {
using BYTE = std::uint8_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using REAL = double;
// A day number counted from 28 December 1800 (0 = no date).
using Date = std::int32_t;
// Hundredths of a second since midnight plus 1 (0 = no time); durations use the same form.
using Time = std::int32_t;
}  // namespace tq
