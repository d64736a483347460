#!/usr/bin/env bash
# The reference host: builds ddshost and the sample files, checks its commands
# on the samples (names, statuses, messages, exit codes, round trips through
# the saver for every image kind), with the Linux ddshost and, when the
# windows preset is among QV_DDS_PRESETS, with ddshost.exe under Wine; then
# compares what the Windows DLL and the Linux module deliver for every sample
# and peer sample, byte for byte, and opens a gallery page in headless
# Chromium to check that every image on it shows. Only the browser part is
# skipped, and only when chromium is not installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=$root/build/native
samples=$build/samples

cmake --preset native >/dev/null
cmake --build --preset native -j "${QV_DDS_JOBS:-4}" --target QV_DDS ddshost qv_dds_samples
# One sample per layout the loader reads, as the generator's layout table counts them.
layouts=$("$build/tools/samples/make_samples" --count)
windows=
if [[ " ${QV_DDS_PRESETS:-windows} " == *" windows "* ]]; then
    windows=$root/build/windows
    cmake --preset windows >/dev/null
    cmake --build --preset windows -j "${QV_DDS_JOBS:-4}" --target QV_DDS ddshost
    export QV_DDS_WINEPREFIX=$windows/wineprefix
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# expect_exit CODE COMMAND...: runs COMMAND with its output in $work/out, $work/err.
expect_exit() {
    local want=$1 got=0
    shift
    "$@" >"$work/out" 2>"$work/err" || got=$?
    [[ $got == "$want" ]] || fail "exit $got, not $want: $* ($(head -c 300 "$work/err"))"
}
# The pixel data of a DDS file: everything after the 128-byte header.
after_header() { tail -c +129 "$1"; }
# expect_message TEXT WHAT: the error stream of the last command holds TEXT.
expect_message() { grep -qF -- "$1" "$work/err" || fail "$2: no '$1' in: $(head -c 300 "$work/err")"; }
# A 2x1 paletted PNG whose first entry is half transparent (tRNS).
TRNS_PNG=iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAMAAADD/I+4AAAABlBMVEX/AAAAAP9sof2OAAAAAXRSTlOArV5bRgAAAAtJREFUeJxjYGAEAAAEAAK/ej9KAAAAAElFTkSuQmCC

# host_checks NAME: the command checks on the samples, run with the host in
# the array `ddshost` (the Linux program, or the Windows one under Wine).
host_checks() {
    local name=$1
    echo "=== checks of $name"
    echo "--- info on the samples: every layout named as the generator wrote it, every file loads"
    mapfile -t names < <(cut -f1 "$samples/samples.tsv")
    ((${#names[@]} == layouts)) || fail "samples.tsv lists ${#names[@]} files, not $layouts"
    expect_exit 0 "${ddshost[@]}" info "${names[@]/#/$samples/}"
    while IFS=$'\t' read -r name layout width height; do
        line=$(grep -F "$samples/$name"$'\t' "$work/out" || true)
        IFS=$'\t' read -r _ got_layout got_size got_kind got_status _ <<<"$line"
        [[ $got_layout == "$layout" ]] || fail "$name: layout '$got_layout', not '$layout'"
        [[ $got_size == "${width}x$height" ]] || fail "$name: size $got_size, not ${width}x$height"
        [[ $got_status == STATUS_OK ]] || fail "$name: $got_status"
        [[ $got_kind == KIND_* ]] || fail "$name: no kind delivered"
    done <"$samples/samples.tsv"

    echo "--- failures by status name, and exit codes"
    printf 'not a DDS file at all' >"$work/text.dds"
    expect_exit 1 "${ddshost[@]}" info "$work/text.dds"
    grep -q "text.dds: STATUS_UNSUPPORTED" "$work/err" || fail "a text file is not reported as STATUS_UNSUPPORTED"
    expect_exit 1 "${ddshost[@]}" info "$work/missing.dds"
    grep -q "missing.dds: STATUS_READ_ERROR" "$work/err" || fail "a missing file is not reported as STATUS_READ_ERROR"
    head -c 5000 "$samples/A8R8G8B8.dds" >"$work/short.dds"
    expect_exit 1 "${ddshost[@]}" info "$samples/A8R8G8B8.dds" "$work/short.dds"
    grep -q "short.dds: STATUS_READ_ERROR" "$work/err" || fail "a truncated file is not reported as STATUS_READ_ERROR"
    expect_exit 2 "${ddshost[@]}"
    expect_exit 2 "${ddshost[@]}" load "$samples/A8.dds" "$samples/L8.dds" -o "$work/two.png"
    expect_exit 2 "${ddshost[@]}" save "$work/in.png" -o "$work/out.dds"
    expect_exit 2 "${ddshost[@]}" --module "$work/no-such-module.p" info "$samples/A8.dds"

    echo "--- one-line reasons for refusals and failures"
    cp "$samples/A8.dds" "$work/a.dds.bak"
    expect_exit 1 "${ddshost[@]}" info "$work/a.dds.bak"
    expect_message 'STATUS_UNSUPPORTED (the loader opens only names ending in ".dds")' "the name rule"
    mkdir -p "$work/folder.dds"
    expect_exit 1 "${ddshost[@]}" info "$work/folder.dds"
    expect_message "(a folder, not a file)" "a folder"
    head -c 50 "$samples/A8.dds" >"$work/tiny.dds"
    expect_exit 1 "${ddshost[@]}" info "$work/tiny.dds"
    expect_message "(50 bytes: shorter than the 128-byte header)" "a short file"
    expect_exit 1 "${ddshost[@]}" info "$work/missing.dds"
    expect_message "(cannot open $work/missing.dds: " "a missing file"
    expect_exit 1 "${ddshost[@]}" load "$samples/A8.dds" -o "$work/no-such-folder/a.png"
    expect_message "cannot create $work/no-such-folder/a.png: " "a PNG that cannot be created"
    expect_exit 0 "${ddshost[@]}" load "$samples/A8R8G8B8.dds" -o "$work/rgba.png"
    expect_exit 1 "${ddshost[@]}" save "$work/rgba.png" -o "$work/no-such-folder/a.dds" --kind rgba8
    expect_message "STATUS_FAILED (cannot create $work/no-such-folder/a.dds: " "a DDS file that cannot be created"

    echo "--- usage errors, found before any file is read"
    for usage in "load $samples/A8.dds -o $work/out.jpg" "save $work/rgba.png -o $work/s.dds --kind rgba8 --seed abc" \
        "save $work/rgba.png -o $work/s.dds --kind rgba8 --order shuffle --seed 4294967296" \
        "save $work/rgba.png -o $work/s.dds --kind rgba8 --seed 7" "info $samples/A8.dds --kind rgba8" \
        "load $samples/A8.dds -o $work/a.png --kind rgba8" "load $samples/A8.dds -o $work/a.png --png tiny" \
        "info $samples/A8.dds --order reverse" "save $work/rgba.png -o $work/s.dds --kind rgba9" \
        "save $work/rgba.jpg -o $work/s.dds --kind rgba8" "gallery $samples/A8.dds -o $work/g --float"; do
        # shellcheck disable=SC2086 # the words are the command line
        expect_exit 2 "${ddshost[@]}" $usage
        [[ ! -s $work/out ]] || fail "a usage error read a file first: $usage"
    done
    [[ ! -e $work/s.dds && ! -e $work/out.jpg ]] || fail "a usage error wrote a file"

    echo "--- what save drops, and names the loader will not open"
    expect_exit 0 "${ddshost[@]}" save "$work/rgba.png" -o "$work/rgb.dds" --kind rgb8
    expect_message "alpha is dropped" "RGBA saved as rgb8"
    expect_exit 0 "${ddshost[@]}" save "$work/rgba.png" -o "$work/mono.dds" --kind mono8
    expect_message "alpha is dropped" "RGBA saved as mono8"
    expect_message "colours become grey" "RGBA saved as mono8"
    base64 -d <<<"$TRNS_PNG" >"$work/trns.png"
    expect_exit 0 "${ddshost[@]}" save "$work/trns.png" -o "$work/trns.dds" --kind indexed8
    expect_message "the palette's alpha (tRNS) is dropped" "a tRNS palette saved as indexed8"
    expect_exit 0 "${ddshost[@]}" save "$work/rgba.png" -o "$work/rgba-saved.png" --kind rgba8
    expect_message 'warning: the name does not end in ".dds"' "a DDS file named *.png"
    expect_exit 0 "${ddshost[@]}" save "$work/rgba.png" -o "$work/rgba-saved.dds" --kind rgba8
    [[ ! -s $work/err ]] || fail "a lossless save said: $(head -c 200 "$work/err")"

    echo "--- palette lengths that are not 1024 in files with room for a full palette"
    # dwPitchOrLinearSize (header offset 20) holding the row pitch, 95, as other writers do.
    for layout in P8 A8P8; do
        cp "$samples/$layout.dds" "$work/pitch.dds"
        printf '\x5f\x00\x00\x00' | dd of="$work/pitch.dds" bs=1 seek=20 conv=notrunc status=none
        expect_exit 0 "${ddshost[@]}" info "$work/pitch.dds"
        expect_message "note: the palette length, taken from dwPitchOrLinearSize, is 95 bytes, not 1024" "$layout pitch"
        expect_exit 0 "${ddshost[@]}" info "$samples/$layout.dds"
        [[ ! -s $work/err ]] || fail "a full $layout palette got a note: $(head -c 200 "$work/err")"
    done
    # A file too short for a full palette and its rows gets no note.
    head -c 600 "$samples/P8.dds" >"$work/pitch.dds"
    printf '\x00\x00\x00\x00' | dd of="$work/pitch.dds" bs=1 seek=20 conv=notrunc status=none
    expect_exit 1 "${ddshost[@]}" info "$work/pitch.dds"
    ! grep -qF "note:" "$work/err" || fail "a short palette file got a note: $(head -c 200 "$work/err")"
    rm -rf "$work/all"
    expect_exit 0 "${ddshost[@]}" load "${names[@]/#/$samples/}" -d "$work/all"
    (($(find "$work/all" -name '*.png' | wc -l) == layouts)) || fail "load -d did not write $layouts PNG files"

    echo "--- round trips through the saver, one per kind"
    # round_trip SAMPLE KIND ORDER [--float]: load the sample, save what was written
    # as KIND in ORDER, and compare the saved file's pixel data with the sample's.
    # The saver's layout for these kinds is the sample's own, so the bytes agree.
    round_trip() {
        local sample=$1 kind=$2 order=$3 float=${4:-} extension=png
        [[ -n $float ]] && extension=pfm
        local picture=$work/$kind.$extension saved=$work/$kind.dds
        expect_exit 0 "${ddshost[@]}" load "$samples/$sample" -o "$picture"
        expect_exit 0 "${ddshost[@]}" save "$picture" -o "$saved" --kind "$kind" --order "$order"
        cmp -s <(after_header "$samples/$sample") <(after_header "$saved") ||
            fail "$sample saved as $kind ($order) differs from the sample"
        expect_exit 0 "${ddshost[@]}" load "$saved" -o "$work/again.$extension"
        cmp -s "$picture" "$work/again.$extension" || fail "$sample: $kind file loads differently"
    }
    round_trip A8R8G8B8.dds rgba8 shuffle
    round_trip R8G8B8.dds rgb8 reverse
    round_trip A8.dds mono8 in
    round_trip P8.dds indexed8 shuffle
    round_trip R32F.dds mono_f32 reverse --float
    round_trip A32B32G32R32F.dds rgba_f32 shuffle --float
    # Three floats are saved with alpha 1.0: the colour planes come back unchanged.
    expect_exit 0 "${ddshost[@]}" save "$work/rgba_f32.pfm" -o "$work/rgb_f32.dds" --kind rgb_f32
    expect_exit 0 "${ddshost[@]}" load "$work/rgb_f32.dds" -o "$work/rgb_f32.pfm"
    cmp -s "$work/rgba_f32.pfm" "$work/rgb_f32.pfm" || fail "rgb_f32 changed the colours"
    # 16-bit PNG of a float kind, saved as floats and loaded again: the same PNG.
    expect_exit 0 "${ddshost[@]}" load "$samples/A16B16G16R16.dds" -o "$work/sixteen.png"
    expect_exit 0 "${ddshost[@]}" save "$work/sixteen.png" -o "$work/sixteen.dds" --kind rgba_f32 --order shuffle
    expect_exit 0 "${ddshost[@]}" load "$work/sixteen.dds" -o "$work/sixteen-again.png"
    cmp -s "$work/sixteen.png" "$work/sixteen-again.png" || fail "a 16-bit PNG did not survive rgba_f32"
}

ddshost=("$build/ddshost")
host_checks ddshost
if [[ -n $windows ]]; then
    ddshost=("$root/cmake/wine-run" "$windows/ddshost.exe")
    host_checks "ddshost.exe under Wine"
fi

mapfile -t names < <(cut -f1 "$samples/samples.tsv")
files=("${names[@]/#/$samples/}")
peers=$(sed -n 's/^QV_DDS_PEER_SAMPLES:PATH=//p' "$build/CMakeCache.txt")
if [[ -n $peers && -d $peers ]]; then
    while IFS= read -r -d '' file; do files+=("$file"); done < <(find "$peers" -iname '*.dds' -print0 | sort -z)
fi

if [[ -n $windows ]]; then
    echo "--- the Windows DLL and the Linux module on every sample and peer sample"
    # Status, kind, size, rows, palette and pixels as the host received them,
    # 100 files per run: a Windows command line holds at most 32767 characters.
    for ((first = 0; first < ${#files[@]}; first += 100)); do
        batch=("${files[@]:first:100}")
        got=0
        "$build/ddshost" load "${batch[@]}" -d "$work/raw-linux/$first" --raw >/dev/null 2>&1 || got=$?
        ((got <= 1)) || fail "raw dumps on Linux: exit $got"
        got=0
        "$root/cmake/wine-run" "$windows/ddshost.exe" load "${batch[@]}" -d "$work/raw-windows/$first" --raw \
            >/dev/null 2>&1 || got=$?
        ((got <= 1)) || fail "raw dumps under Wine: exit $got"
    done
    dumps=$(find "$work/raw-linux" -name '*.raw' | wc -l)
    ((dumps == ${#files[@]})) || fail "$dumps dumps on Linux for ${#files[@]} files"
    if diff -r -q "$work/raw-linux" "$work/raw-windows" >"$work/differences"; then
        echo "$dumps files: the same status, kind, size and bytes from both modules"
    else
        fail "the modules differ on $(wc -l <"$work/differences") files: $(head -n 5 "$work/differences")"
    fi
fi

echo "--- gallery of the samples and the peer samples"
gallery=$work/gallery
got=0
"$build/ddshost" gallery "${files[@]}" -o "$gallery" >"$work/out" 2>"$work/err" || got=$?
((got <= 1)) || fail "gallery exit $got: $(tail -n 3 "$work/err")"
shown=$(find "$gallery/images" -name '*.png' | wc -l)
((shown >= layouts)) || fail "the gallery shows $shown images, fewer than the $layouts samples"
echo "${#files[@]} files, $shown images"

if ! command -v chromium >/dev/null; then
    echo "chromium is not installed: the browser check is skipped"
    ((failures == 0)) || exit 1
    exit 0
fi

# page_check PAGE: prints "LOADED TOTAL" as the page's own script counted them.
page_check() {
    local profile flags
    profile=$(mktemp -d)
    flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
           --disable-component-update --disable-sync --user-data-dir="$profile")
    # The sandbox cannot start as root; anyone else keeps it.
    (($(id -u) == 0)) && flags+=(--no-sandbox)
    timeout 120 chromium "${flags[@]}" --dump-dom "file://$1" 2>"$work/chromium.log" >"$work/dom.html" || true
    rm -rf "$profile"
    sed -n 's/.*<p id="image-check" data-state="done" data-loaded="\([0-9]*\)" data-total="\([0-9]*\)".*/\1 \2/p' \
        "$work/dom.html"
}

echo "--- the page in headless Chromium"
read -r loaded total <<<"$(page_check "$gallery/index.html")" || true
if [[ -z ${total:-} ]]; then
    fail "the page never finished its image check ($(tail -n 2 "$work/chromium.log"))"
else
    echo "chromium: $loaded of $total images shown"
    ((total == shown)) || fail "the page has $total images, the gallery wrote $shown"
    ((loaded == total)) || fail "only $loaded of $total images showed"
fi
# The check must notice an image that does not decode.
cp -r "$gallery" "$work/broken"
broken=$(find "$work/broken/images" -name '*.png' -print -quit)
printf 'not a picture' >"$broken"
read -r loaded total <<<"$(page_check "$work/broken/index.html")" || true
[[ ${loaded:-} == $((shown - 1)) ]] || fail "a broken image was not noticed (${loaded:-none} of ${total:-none})"

((failures == 0)) || {
    echo "$failures checks failed" >&2
    exit 1
}
echo "reference host checks passed"
