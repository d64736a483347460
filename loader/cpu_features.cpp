#include "loader/cpu_features.h"

#include "boundary/export.h"

#include <atomic>
#include <cpuid.h>

namespace {

// Not yet asked. A trivial atomic is constant-initialised: no constructor
// runs at load, and racing first calls both store the same answer.
constexpr uint8_t UNKNOWN = 0xff;
std::atomic<uint8_t> supported{UNKNOWN};

// AVX registers are usable only when the operating system saves their upper
// halves (XCR0 bits 1 and 2), not merely when the processor has them.
// Volatile: xgetbv faults where OSXSAVE is clear, so it must not be hoisted
// above that test.
bool os_saves_ymm() {
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & 6u) == 6u;
}

SimdLevel probe() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return SimdLevel::sse2;
    const bool ssse3 = (c & bit_SSSE3) != 0;
    // The AVX2 kernels also convert halves with F16C, which every AVX2 processor has.
    const bool avx = (c & bit_OSXSAVE) != 0 && (c & bit_AVX) != 0 && (c & bit_F16C) != 0 && os_saves_ymm();
    unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
    const bool avx2 = avx && __get_cpuid_count(7, 0, &a7, &b7, &c7, &d7) && (b7 & bit_AVX2) != 0;
    if (avx2 && ssse3) return SimdLevel::avx2;
    return ssse3 ? SimdLevel::ssse3 : SimdLevel::sse2;
}

#if defined(QV_DDS_SIMD_CONTROL)
// Test builds only: a cap that the tests lower to run every lesser path.
std::atomic<uint8_t> cap{uint8_t(SimdLevel::avx2)};
#endif

}  // namespace

SimdLevel supported_simd_level() {
    uint8_t level = supported.load(std::memory_order_relaxed);
    if (level == UNKNOWN) {
        level = uint8_t(probe());
        supported.store(level, std::memory_order_relaxed);
    }
    return SimdLevel(level);
}

#if defined(QV_DDS_SIMD_CONTROL)
SimdLevel simd_level() {
    const uint8_t limit = cap.load(std::memory_order_relaxed);
    const uint8_t level = uint8_t(supported_simd_level());
    return SimdLevel(limit < level ? limit : level);
}

// Caps the level for every later call in the process and gives the level now
// in use, so that a test can tell which paths this processor can run.
extern "C" QV_DDS_EXPORT int qv_dds_simd_limit(int level) {
    if (level < 0) level = 0;
    if (level >= SIMD_LEVEL_COUNT) level = SIMD_LEVEL_COUNT - 1;
    cap.store(uint8_t(level), std::memory_order_relaxed);
    return int(simd_level());
}
#else
SimdLevel simd_level() { return supported_simd_level(); }
#endif
