#!/usr/bin/env bash
# Bounded fuzzing in the test command: the kept crashers are replayed, then
# both targets fuzz at once for FUZZ_SECONDS (default 25) each. The long run
# is the same script: FUZZ_SECONDS=600.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-25}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 4 >/dev/null
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}

for target in load save; do
    crashers=()
    for f in fuzz/crashers/$target/*; do [[ -f $f ]] && crashers+=("$f"); done
    if ((${#crashers[@]})); then
        build/fuzz/fuzz/qv_dds_fuzz_$target "${crashers[@]}" >build/fuzz/replay_$target.log 2>&1 ||
            { tail -40 build/fuzz/replay_$target.log; echo "FAIL: a kept $target crasher breaks a rule again"; exit 1; }
    fi
    echo "replayed ${#crashers[@]} $target crashers"
done

pids=()
for target in load save; do
    FUZZ_NO_BUILD=1 fuzz/run.sh "$target" "$seconds" >build/fuzz/fuzz_$target.log 2>&1 &
    pids+=($!)
done
status=0
for i in 0 1; do
    target=$([[ $i == 0 ]] && echo load || echo save)
    if wait "${pids[$i]}"; then
        { grep -E '^#[0-9]+[[:space:]]+DONE' build/fuzz/fuzz_$target.log || true; } | tail -1 | sed "s/^/$target: /"
    else
        tail -60 build/fuzz/fuzz_$target.log
        echo "FAIL: fuzzing $target found an input that breaks a rule (see build/fuzz/artifacts/$target/)"
        status=1
    fi
done
exit $status
