// 16-bit machine arithmetic, made explicit.
//
// The driver computes in 16-bit words that wrap, 32-bit products and quotients truncated toward
// zero. C++ promotes to int and makes signed overflow undefined, so every sum or difference that
// the driver computes "in 16 bits" goes through these helpers instead of relying on promotions.
#pragma once

#include <cstdint>

namespace pc98 {

// The low 16 bits of v, as a signed word (two's complement wrap).
inline constexpr int16_t wrap16(int32_t v) {
    return int16_t(uint16_t(uint32_t(v)));
}
inline constexpr int16_t add16(int16_t a, int16_t b) {
    return wrap16(int32_t(a) + b);
}
inline constexpr int16_t sub16(int16_t a, int16_t b) {
    return wrap16(int32_t(a) - b);
}
inline constexpr int16_t neg16(int16_t a) {
    return wrap16(-int32_t(a));
}

// Unsigned 16-bit arithmetic that wraps.
inline constexpr uint16_t addu16(uint16_t a, uint16_t b) {
    return uint16_t(a + b);
}
inline constexpr uint16_t subu16(uint16_t a, uint16_t b) {
    return uint16_t(a - b);
}

// Signed 32-bit product of two words (never overflows).
inline constexpr int32_t mul32(int16_t a, int16_t b) {
    return int32_t(a) * int32_t(b);
}
// Unsigned 32-bit product of two unsigned words (computed in uint32_t, never overflows).
inline constexpr uint32_t mulu32(uint16_t a, uint16_t b) {
    return uint32_t(a) * uint32_t(b);
}

// Absolute value of a word as an unsigned word: |-32768| is 32768.
inline constexpr uint16_t abs16u(int16_t a) {
    return a < 0 ? uint16_t(-int32_t(a)) : uint16_t(a);
}

} // namespace pc98
