// The x87 unit in the mode the installer computes percentages in: 64-bit significand,
// round to nearest, all exceptions masked.
#pragma once

namespace quorvex {

inline void SetExtendedPrecisionFpu() {
#if defined(__i386__) || defined(__x86_64__)
  unsigned short controlWord = 0x037F;
  __asm__ __volatile__("fldcw %0" : : "m"(controlWord));
#endif
}

}  // namespace quorvex
