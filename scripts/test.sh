#!/usr/bin/env bash
# The test command: builds every configuration and runs every suite.
#   native  - the Linux module, behaviour tests, module image check
#   asan    - the same tests under AddressSanitizer, UBSan and LeakSanitizer
#   tsan    - the same tests under ThreadSanitizer
#   windows - the DLL, its image check, and the tests under Wine
# Extra suites (fuzzing, the reference host) join through scripts/test.d/.
set -euo pipefail
cd "$(dirname "$0")/.."

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

presets=${QV_DDS_PRESETS:-native asan tsan windows}
for preset in $presets; do
    echo "=== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    if [[ $preset == windows ]]; then
        # One wineserver for the tests under Wine and the suites after them.
        cmake/wine-server start build/windows
        export QV_DDS_WINESERVER_HELD=1
        trap 'cmake/wine-server stop build/windows' EXIT
    fi
    echo "=== $preset: test"
    ctest --preset "$preset"
done

for extra in scripts/test.d/*.sh; do
    [[ -e $extra ]] || continue
    echo "=== $(basename "$extra" .sh)"
    bash "$extra"
done
echo "=== all suites passed"
