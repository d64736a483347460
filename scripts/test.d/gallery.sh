#!/usr/bin/env bash
# The reference host: builds ddshost and the sample files, checks its commands
# on the samples (names, statuses, exit codes, round trips through the saver
# for every image kind), then opens a gallery page in headless Chromium and
# checks that every image on it shows. Only the browser part is skipped, and
# only when chromium is not installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=$root/build/native
samples=$build/samples
ddshost=$build/ddshost

cmake --preset native >/dev/null
cmake --build --preset native -j "${QV_DDS_JOBS:-4}" --target QV_DDS ddshost qv_dds_samples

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

echo "--- info on the samples: every layout named as the generator wrote it, every file loads"
mapfile -t names < <(cut -f1 "$samples/samples.tsv")
((${#names[@]} == 35)) || fail "samples.tsv lists ${#names[@]} files, not 35"
expect_exit 0 "$ddshost" info "${names[@]/#/$samples/}"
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
expect_exit 1 "$ddshost" info "$work/text.dds"
grep -q "text.dds: STATUS_UNSUPPORTED" "$work/err" || fail "a text file is not reported as STATUS_UNSUPPORTED"
expect_exit 1 "$ddshost" info "$work/missing.dds"
grep -q "missing.dds: STATUS_READ_ERROR" "$work/err" || fail "a missing file is not reported as STATUS_READ_ERROR"
head -c 5000 "$samples/A8R8G8B8.dds" >"$work/short.dds"
expect_exit 1 "$ddshost" info "$samples/A8R8G8B8.dds" "$work/short.dds"
grep -q "short.dds: STATUS_READ_ERROR" "$work/err" || fail "a truncated file is not reported as STATUS_READ_ERROR"
expect_exit 2 "$ddshost"
expect_exit 2 "$ddshost" load "$samples/A8.dds" "$samples/L8.dds" -o "$work/two.png"
expect_exit 2 "$ddshost" save "$work/in.png" -o "$work/out.dds"
expect_exit 2 "$ddshost" --module "$work/no-such-module.p" info "$samples/A8.dds"
expect_exit 0 "$ddshost" load "${names[@]/#/$samples/}" -d "$work/all"
(($(find "$work/all" -name '*.png' | wc -l) == 35)) || fail "load -d did not write 35 PNG files"

echo "--- round trips through the saver, one per kind"
# round_trip SAMPLE KIND ORDER [--float]: load the sample, save what was written
# as KIND in ORDER, and compare the saved file's pixel data with the sample's.
# The saver's layout for these kinds is the sample's own, so the bytes agree.
round_trip() {
    local sample=$1 kind=$2 order=$3 float=${4:-} extension=png
    [[ -n $float ]] && extension=pfm
    local picture=$work/$kind.$extension saved=$work/$kind.dds
    expect_exit 0 "$ddshost" load "$samples/$sample" -o "$picture"
    expect_exit 0 "$ddshost" save "$picture" -o "$saved" --kind "$kind" --order "$order"
    cmp -s <(after_header "$samples/$sample") <(after_header "$saved") ||
        fail "$sample saved as $kind ($order) differs from the sample"
    expect_exit 0 "$ddshost" load "$saved" -o "$work/again.$extension"
    cmp -s "$picture" "$work/again.$extension" || fail "$sample: $kind file loads differently"
}
round_trip A8R8G8B8.dds rgba8 shuffle
round_trip R8G8B8.dds rgb8 reverse
round_trip A8.dds mono8 in
round_trip P8.dds indexed8 shuffle
round_trip R32F.dds mono_f32 reverse --float
round_trip A32B32G32R32F.dds rgba_f32 shuffle --float
# Three floats are saved with alpha 1.0: the colour planes come back unchanged.
expect_exit 0 "$ddshost" save "$work/rgba_f32.pfm" -o "$work/rgb_f32.dds" --kind rgb_f32
expect_exit 0 "$ddshost" load "$work/rgb_f32.dds" -o "$work/rgb_f32.pfm"
cmp -s "$work/rgba_f32.pfm" "$work/rgb_f32.pfm" || fail "rgb_f32 changed the colours"
# 16-bit PNG of a float kind, saved as floats and loaded again: the same PNG.
expect_exit 0 "$ddshost" load "$samples/A16B16G16R16.dds" -o "$work/sixteen.png"
expect_exit 0 "$ddshost" save "$work/sixteen.png" -o "$work/sixteen.dds" --kind rgba_f32 --order shuffle
expect_exit 0 "$ddshost" load "$work/sixteen.dds" -o "$work/sixteen-again.png"
cmp -s "$work/sixteen.png" "$work/sixteen-again.png" || fail "a 16-bit PNG did not survive rgba_f32"

echo "--- gallery of the samples and the peer samples"
files=("${names[@]/#/$samples/}")
peers=$(sed -n 's/^QV_DDS_PEER_SAMPLES:PATH=//p' "$build/CMakeCache.txt")
if [[ -n $peers && -d $peers ]]; then
    while IFS= read -r -d '' file; do files+=("$file"); done < <(find "$peers" -iname '*.dds' -print0 | sort -z)
fi
gallery=$work/gallery
got=0
"$ddshost" gallery "${files[@]}" -o "$gallery" >"$work/out" 2>"$work/err" || got=$?
((got <= 1)) || fail "gallery exit $got: $(tail -n 3 "$work/err")"
shown=$(find "$gallery/images" -name '*.png' | wc -l)
((shown >= 35)) || fail "the gallery shows $shown images, fewer than the 35 samples"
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
