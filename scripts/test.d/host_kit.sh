#!/usr/bin/env bash
# What a host developer builds against, checked as one would use it:
#   - the host-facing headers compile, with every layout check holding, as C
#     and C++ in each language mode, with gcc, clang and MinGW, and under the
#     Windows compiler ABI (clang's MSVC target);
#   - the example host builds from a `cmake --install` prefix alone (natively)
#     and from the Windows ZIP alone (MinGW), through find_package(QV_DDS);
#   - run on samples of every kind (under Wine with the packed DLL), its PAM
#     pixels are the rows ddshost's raw dump shows, and the file it saves back
#     loads as the same image.
# The Windows part runs when the windows preset is among QV_DDS_PRESETS.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

echo "--- the host-facing headers in every language mode"
check=tests/host_kit/headers_check.c
strict=(-pedantic-errors -Wall -Wextra -Werror -I"$root")
mingw_c=x86_64-w64-mingw32-gcc-posix
mingw_cxx=x86_64-w64-mingw32-g++-posix
msvc=(clang --target=x86_64-pc-windows-msvc -ffreestanding)
# compiler|language|standards
matrix=(
    "gcc|c|c99 c11 c17"
    "clang|c|c99 c11 c17"
    "$mingw_c|c|c99 c11 c17"
    "${msvc[*]}|c|c99 c11 c17"
    "g++|c++|c++98 c++11 c++14 c++17 c++20"
    "clang++|c++|c++98 c++11 c++14 c++17 c++20"
    "$mingw_cxx|c++|c++98 c++11 c++14 c++17 c++20"
    "${msvc[*]}|c++|c++98 c++11 c++14 c++17 c++20"
)
checked=0
for row in "${matrix[@]}"; do
    IFS='|' read -r compiler language standards <<<"$row"
    read -ra command <<<"$compiler"
    for standard in $standards; do
        extra=()
        [[ $language == c ]] && extra=(-Wstrict-prototypes)
        what="$compiler -std=$standard"
        "${command[@]}" -fsyntax-only -x "$language" -std="$standard" "${strict[@]}" "${extra[@]}" "$check" \
            2>"$work/out" || fail "$what: $(head -c 600 "$work/out")"
        # The layout check must be able to fail in this mode too.
        if "${command[@]}" -fsyntax-only -x "$language" -std="$standard" "${strict[@]}" -DQV_DDS_CHECK_MUST_FAIL \
            "$check" 2>/dev/null; then
            fail "$what: a false layout check compiles"
        fi
        checked=$((checked + 1))
    done
done
echo "$checked compiler and language modes"

# compare_with_raw PAM RAW: the PAM's header and pixels against what ddshost
# received. Byte kinds are the rows as received, indexed images their palette
# colours; float kinds (16-bit samples there) are checked by size only.
compare_with_raw() {
    local pam=$1 raw=$2 kind size
    kind=$(sed -n 2p "$raw" | cut -d' ' -f2)
    size=$(sed -n 3p "$raw" | cut -d' ' -f2)
    [[ $(sed -n 1p "$raw") == "status STATUS_OK" ]] || { fail "$raw: $(head -1 "$raw")"; return; }
    local width=${size%x*} height=${size#*x}
    [[ $(sed -n 2,3p "$pam" | tr '\n' ' ') == "WIDTH $width HEIGHT $height " ]] || fail "$pam: not $size"
    case $kind in
    KIND_RGB8 | KIND_MONO8 | KIND_RGBA8)
        cmp -s <(tail -n +8 "$pam") <(tail -n +8 "$raw") || fail "$pam: pixels differ from $raw" ;;
    KIND_INDEXED8)
        cmp -s <(tail -n +8 "$pam" | od -An -v -tu1 | tr -s ' ' '\n' | grep .) \
            <(tail -n +8 "$raw" | od -An -v -tu1 | tr -s ' ' '\n' | grep . |
                awk 'NR <= 1024 { p[NR - 1] = $1; next } { print p[4 * $1]; print p[4 * $1 + 1]; print p[4 * $1 + 2] }') ||
            fail "$pam: colours differ from the palette and indices of $raw" ;;
    *)
        local depth
        depth=$(sed -n 4p "$pam" | cut -d' ' -f2)
        (($(tail -n +8 "$pam" | wc -c) == width * height * depth * 2)) || fail "$pam: not $size x $depth samples" ;;
    esac
}

# compare_round_trip ORIGINAL_RAW SAVED_RAW: the saved file loads as the
# image that was saved; three floats come back as four, alpha 1.0.
compare_round_trip() {
    local original=$1 saved=$2
    if [[ $(sed -n 2p "$original") == "kind KIND_RGB_F32" ]]; then
        [[ $(sed -n 2p "$saved") == "kind KIND_RGBA_F32" ]] || fail "$saved: $(sed -n 2p "$saved")"
        cmp -s <(tail -n +8 "$original" | od -An -v -tx4 | tr -s ' ' '\n' | grep . | awk '{ print } NR % 3 == 0 { print "3f800000" }') \
            <(tail -n +8 "$saved" | od -An -v -tx4 | tr -s ' ' '\n' | grep .) || fail "$saved: pixels differ from $original"
    else
        cmp -s "$original" "$saved" || fail "$saved differs from $original"
    fi
}

# One sample per kind: RGB8, MONO8, INDEXED8, MONO_F32, RGB_F32, RGBA8 (two), RGBA_F32.
samples="R8G8B8 L8 P8 R32F G16R16F A8R8G8B8 DXT5 A32B32G32R32F"

# run_example PLATFORM RUNNER... : runs the built example on every sample
# into $work/PLATFORM/{pam,saved}, then compares against raw dumps made by
# ddshost (given in $ddshost) before and after.
run_example() {
    local platform=$1
    shift
    local out=$work/$platform
    mkdir -p "$out/pam" "$out/saved" "$out/raw" "$out/raw-saved"
    local files=() saved=()
    for name in $samples; do
        files+=("$sample_dir/$name.dds")
        saved+=("$out/saved/$name.dds")
        "$@" "$module" "$sample_dir/$name.dds" "$out/pam/$name.pam" "$out/saved/$name.dds" >"$out/log" 2>&1 ||
            fail "$platform example on $name: $(head -c 300 "$out/log")"
    done
    "${ddshost[@]}" load "${files[@]}" -d "$out/raw" --raw >"$out/log" 2>&1 ||
        fail "$platform ddshost load: $(head -c 300 "$out/log")"
    "${ddshost[@]}" load "${saved[@]}" -d "$out/raw-saved" --raw >"$out/log" 2>&1 ||
        fail "$platform ddshost load of the saved files: $(head -c 300 "$out/log")"
    for name in $samples; do
        [[ -f $out/pam/$name.pam && -f $out/raw/$name.raw && -f $out/raw-saved/$name.raw ]] || {
            fail "$platform $name: missing output"
            continue
        }
        compare_with_raw "$out/pam/$name.pam" "$out/raw/$name.raw"
        compare_round_trip "$out/raw/$name.raw" "$out/raw-saved/$name.raw"
    done
    echo "$platform: the example on $(wc -w <<<"$samples") samples"
}

echo "--- the example host against the native installation"
jobs=${QV_DDS_JOBS:-4}
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs" --target QV_DDS ddshost qv_dds_samples >/dev/null
sample_dir=$root/build/native/samples
prefix=$work/linux
cmake --install build/native --prefix "$prefix" >/dev/null
cmake -S "$prefix/share/QV_DDS/examples" -B "$work/example-linux" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work/out" 2>&1 || fail "the example's configuration: $(tail -c 600 "$work/out")"
cmake --build "$work/example-linux" >"$work/out" 2>&1 || fail "the example's build: $(tail -c 600 "$work/out")"
if [[ -x $work/example-linux/example_host ]]; then
    module=$prefix/lib/QV_DDS.p
    ddshost=("$prefix/bin/ddshost" --module "$module")
    run_example linux "$work/example-linux/example_host"
fi

if [[ " ${QV_DDS_PRESETS:-windows} " == *" windows "* ]]; then
    echo "--- the example host against the Windows package"
    windows=$root/build/windows
    cmake --preset windows >/dev/null
    cmake --build --preset windows --target package >/dev/null
    zip=$windows/QV_DDS-$(sed -n 's/^project(QV_DDS VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-win64.zip
    mkdir -p "$work/zip"
    (cd "$work/zip" && cmake -E tar xf "$zip")
    top=$work/zip/$(basename "$zip" .zip)
    # Nothing of the build or of the toolchain file: the compiler and the ZIP,
    # with the settings the MinGW line of docs/writing-a-host.md gives, which INSTALL.txt repeats.
    readme_flags=$(sed -n 's|^    cmake -S ZIP/examples -B build/example \(.*CMAKE_SYSTEM_NAME=Windows.*\)$|\1|p' docs/writing-a-host.md)
    [[ -n $readme_flags ]] || fail "docs/writing-a-host.md gives no MinGW line for the example"
    read -ra flags <<<"${readme_flags//ZIP/$top}"
    for flag in "${flags[@]}"; do
        [[ $flag == -DCMAKE_PREFIX_PATH=* ]] || grep -qF -- "$flag" "$top/INSTALL.txt" ||
            fail "INSTALL.txt does not give $flag"
    done
    cmake -S "$top/examples" -B "$work/example-windows" -G Ninja "${flags[@]}" >"$work/out" 2>&1 ||
        fail "the Windows example's configuration: $(tail -c 600 "$work/out")"
    cmake --build "$work/example-windows" >"$work/out" 2>&1 || fail "the Windows example's build: $(tail -c 600 "$work/out")"
    if [[ -f $work/example-windows/example_host.exe ]]; then
        imports=$(x86_64-w64-mingw32-objdump -p "$work/example-windows/example_host.exe" | sed -n 's/.*DLL Name: //p' |
            sort | tr '\n' ' ')
        [[ $imports =~ ^((KERNEL32|msvcrt)\.dll\ )+$ ]] || fail "example_host.exe imports $imports"
        export QV_DDS_WINEPREFIX=$windows/wineprefix
        module=$top/QV_DDS.p
        ddshost=("$root/cmake/wine-run" "$top/ddshost.exe")
        run_example windows "$root/cmake/wine-run" "$work/example-windows/example_host.exe"
    fi
fi

((failures == 0)) || {
    echo "$failures checks failed" >&2
    exit 1
}
echo "host kit checks passed"
