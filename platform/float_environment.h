// The module's own floating-point environment. A host may run with any legal
// MXCSR: another rounding direction, flush-to-zero, denormals-are-zero, or
// exceptions unmasked. The conversions must give the same bytes whatever it
// chose and must never trap, so each entry from the host runs its work with
// round-to-nearest, every exception masked and no flushing, and gives the
// host its own MXCSR back for every call into the host and when it returns
// (on Windows x64 the control bits are callee-saved: a host may count on
// them). Status flags the host's callbacks raise stay the host's; flags the
// module's own arithmetic raises are not reported to it.
#pragma once

#include <xmmintrin.h>

#include <cstdint>
#include <type_traits>

class ModuleFloatEnvironment {
public:
    // Round to nearest, all six exceptions masked, FTZ and DAZ clear, no flags.
    static constexpr uint32_t MODULE_MXCSR = 0x1f80;

    ModuleFloatEnvironment() : host_(_mm_getcsr()) { _mm_setcsr(MODULE_MXCSR); }
    ~ModuleFloatEnvironment() { _mm_setcsr(host_); }
    ModuleFloatEnvironment(const ModuleFloatEnvironment&) = delete;
    ModuleFloatEnvironment& operator=(const ModuleFloatEnvironment&) = delete;

    // Runs `call`, a call into the host, in the host's environment, and
    // keeps what the host leaves there for the return.
    template <typename Call>
    auto as_host(Call call) -> decltype(call()) {
        _mm_setcsr(host_);
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            back_to_module();
        } else {
            auto result = call();
            back_to_module();
            return result;
        }
    }

private:
    void back_to_module() {
        host_ = _mm_getcsr();
        _mm_setcsr(MODULE_MXCSR);
    }

    uint32_t host_;
};
