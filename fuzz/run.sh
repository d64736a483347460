#!/usr/bin/env bash
# Runs one fuzz target for a while:  fuzz/run.sh load|save SECONDS [libFuzzer flags...]
# Builds the fuzz preset (clang, libFuzzer, ASan + UBSan), writes the seed
# corpus, and fuzzes with a writable corpus in build/fuzz/corpus/TARGET. The
# loader also reads the peer samples in place (linked, never copied). Inputs
# that break a rule land in build/fuzz/artifacts/TARGET/; keep the small ones
# in fuzz/crashers/TARGET/, where the test command replays them.
#   FUZZ_JOBS=N   parallel jobs (default 1; keep it at 2 or less on a shared machine)
#   FUZZ_NO_BUILD=1  skip configure and build
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh load|save SECONDS [flags...]}
seconds=${2:?usage: fuzz/run.sh load|save SECONDS [flags...]}
shift 2
[[ $target == load || $target == save ]] || { echo "unknown target $target" >&2; exit 2; }

build=build/fuzz
if [[ -z ${FUZZ_NO_BUILD:-} ]]; then
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz -j 4 >/dev/null
fi
"$build/fuzz/qv_dds_seed_corpus" "$build/seeds/load" "$build/seeds/save"

corpus=$build/corpus/$target artifacts=$build/artifacts/$target
mkdir -p "$corpus" "$artifacts"
dirs=("$corpus" "$build/seeds/$target" "fuzz/crashers/$target")
peers=${QV_DDS_PEER_SAMPLES:-$(sed -n 's/^QV_DDS_PEER_SAMPLES:PATH=//p' "$build/CMakeCache.txt")}
if [[ $target == load && -d $peers ]]; then
    # Only the DDS files, and only those small enough to mutate usefully.
    links=$build/peer-links
    rm -rf "$links" && mkdir -p "$links"
    find "$(cd "$peers" && pwd)" -name '*.dds' -size -256k -print0 |
        while IFS= read -r -d '' f; do ln -s "$f" "$links/$(echo "$f" | md5sum | cut -c1-12).dds"; done
    dirs+=("$links")
fi

# The reference host's generated samples, when a native build has made them.
[[ $target == load && -d build/native/samples ]] && dirs+=(build/native/samples)

jobs=${FUZZ_JOBS:-1}
parallel=()
((jobs > 1)) && parallel=(-jobs="$jobs" -workers="$jobs")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/fuzz/qv_dds_fuzz_$target" "${dirs[@]}" -max_total_time="$seconds" -max_len=131072 \
    -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "${parallel[@]}" "$@"
