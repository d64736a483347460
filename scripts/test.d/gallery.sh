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
failures=0
cleanup() {
    # The one wineserver of this script, if it started one.
    if [[ -n ${own_wineserver:-} ]]; then "$root/cmake/wine-server" stop "$windows"; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# What the last command did, for a failure message: its exit status and both streams.
last_run() { printf 'exit %s\n--- stdout:\n%s\n--- stderr:\n%s' "$1" "$(head -c 600 "$work/out")" "$(head -c 600 "$work/err")"; }
# expect_exit CODE COMMAND...: runs COMMAND with its output in $work/out, $work/err.
expect_exit() {
    local want=$1 got=0
    shift
    "$@" >"$work/out" 2>"$work/err" || got=$?
    [[ $got == "$want" ]] || fail "exit $got, not $want: $*"$'\n'"$(last_run "$got")"
}
# The pixel data of a DDS file: everything after the 128-byte header.
after_header() { tail -c +129 "$1"; }
# expect_message TEXT WHAT: the last command said TEXT, on either stream.
expect_message() {
    # grep reads both files itself: "cat | grep -q" fails under pipefail when grep stops early.
    grep -qF -- "$1" "$work/out" "$work/err" || fail "$2: no '$1' in:"$'\n'"$(last_run "?")"
}
# A 2x1 paletted PNG whose first entry is half transparent (tRNS).
TRNS_PNG=iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAMAAADD/I+4AAAABlBMVEX/AAAAAP9sof2OAAAAAXRSTlOArV5bRgAAAAtJREFUeJxjYGAEAAAEAAK/ej9KAAAAAElFTkSuQmCC

# poke FILE OFFSET BYTES: overwrites bytes of FILE at OFFSET (BYTES as printf escapes).
poke() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

# The files the table of findings runs on, in the folder $1, which each
# check runs in (so relative paths are the user's own).
make_finding_files() {
    local at=$1 module=$2
    rm -rf "$at"
    mkdir -p "$at/empty.dds" "$at/sub"
    cd "$at"
    cp "$module" QV_DDS.p
    printf 'not a module' >bad.p
    printf 'a file, not a folder' >plain.txt
    printf 'not a DDS file at all%.0s' {1..10} >text.dds
    for name in A8 L8 X8R8G8B8 A8R8G8B8 P8 R32F DXT2 DXT4; do cp "$samples/$name.dds" .; done
    cp A8.dds L8.dds sub/
    cp A8.dds a.dds.bak
    ln -sf /dev/full full.dds
    ln -sf /dev/full full.png
    ln -sf /dev/full full.pfm
    # dwPitchOrLinearSize 95, as writers that store a pitch there do.
    cp P8.dds pitch.dds && poke pitch.dds 20 '\x5f\x00\x00\x00'
    # Signed (bump) flags on the masks of unsigned layouts.
    cp X8R8G8B8.dds dudv.dds && poke dudv.dds 80 '\x40\x00\x08\x00'
    cp L8.dds bumpl.dds && poke bumpl.dds 80 '\x00\x00\x06\x00'
    # A DX10 file holding DXGI format 98.
    cp A8R8G8B8.dds dx10.dds && poke dx10.dds 80 '\x04\x00\x00\x00DX10' && poke dx10.dds 128 '\x62\x00\x00\x00'
    # A header that claims 2147483647 rows: far too many to keep, and checked arithmetic.
    cp A8R8G8B8.dds huge.dds && poke huge.dds 12 '\xff\xff\xff\x7f'
    # Floats outside 0..1: 2 and -1, saved through the module as mono_f32.
    printf 'Pf\n2 1\n-1.0\n\x00\x00\x00\x40\x00\x00\x80\xbf' >floats.pfm
    base64 -d <<<"$TRNS_PNG" >trns.png
    # Standard input by a name the loader opens (the rows that use it get a pipe there).
    ln -sf /dev/stdin stdin.dds
    # 4096 x 4096 pixels of noise: PNG's worst case, 64 MiB.
    { head -c 12 A8R8G8B8.dds; printf '\x00\x10\x00\x00\x00\x10\x00\x00'; tail -c +21 A8R8G8B8.dds | head -c 108
      head -c $((4096 * 4096 * 4)) /dev/urandom; } >noise.dds
    cd "$root"
}

# Each finding as (exit status, expected words, command): the words are
# separated by ";;" and each must appear exactly once on the two streams
# together (one message per failure); a word "@FILE=TEXT" means FILE holds
# TEXT, "@FILE!=TEXT" that it does not, "!FILE" that FILE does not exist. A
# bad-arguments row (exit 2) must print one line on the error stream and
# nothing else. Commands run in the folder of make_finding_files, with a pipe
# on standard input (of a sample for "stdin.dds", else empty), and must end
# within 30 s; "pipe.dds" is a FIFO that a writer fills, "openpipe.dds" one
# whose writer stays open after the file, "latepipe.dds" one whose writer
# comes a second after the reader.
FINDINGS_BOTH='
0|KIND_RGBA8	STATUS_OK|info pipe.dds
0|pipe.png|load pipe.dds -o pipe.png
0|D3DFMT_A8	95x64|--module QV_DDS.p info A8.dds
1|cannot load no-such.p: |--module no-such.p info A8.dds
1|full.dds: STATUS_FAILED (cannot write full.dds: No space left on device)|save rgba.png -o full.dds --kind rgba8
1|cannot write full.png: No space left on device|load A8.dds -o full.png
1|cannot write full.pfm: No space left on device|load R32F.dds -o full.pfm
1|text.dds	(not a DDS file)	-	-	STATUS_UNSUPPORTED|info text.dds
1|empty.dds	(a folder without .dds files)|info empty.dds
1|a.dds.bak	D3DFMT_A8	95x64	-	STATUS_UNSUPPORTED	;;(the loader opens only names ending in ".dds")|info a.dds.bak
1|missing.dds	(cannot open missing.dds: No such file or directory)|info missing.dds
1|2 files, 1 done, 1 failed;;(cannot open missing.dds: |info A8.dds missing.dds
2|ddshost: load needs either -o OUT or -d DIR; try ddshost --help|load A8.dds
2|ddshost: unknown option --frobnicate; try ddshost --help|info A8.dds --frobnicate
1|cannot create plain.txt/sub: |load A8.dds -d plain.txt/sub
1|cannot create plain.txt/g/images: |gallery A8.dds -o plain.txt/g
1|cannot create nofolder/a.png: No such file or directory|load A8.dds -o nofolder/a.png
1|nofolder/a.dds: STATUS_FAILED (cannot create nofolder/a.dds: No such file or directory)|save rgba.png -o nofolder/a.dds --kind rgba8
1|A8.dds: STATUS_FAILED (gives KIND_MONO8: PFM holds float images; use .png);;!x.pfm|load A8.dds -o x.pfm
0|R32F.pfm|load R32F.dds -o R32F.pfm
1|./raw/A8.raw;;text.dds	(not a DDS file)	-	-	STATUS_UNSUPPORTED;;./raw/text.raw;;@raw/text.raw=status STATUS_UNSUPPORTED|load A8.dds text.dds -d ./raw --raw
1|./g/failures.txt;;text.dds: STATUS_UNSUPPORTED (not a DDS file);;@g/failures.txt=text.dds: STATUS_UNSUPPORTED (not a DDS file)|gallery A8.dds text.dds -o ./g
0|pitch.dds: note: the palette length, taken from dwPitchOrLinearSize, is 95 bytes, not 1024|info pitch.dds
0|pitch.dds: note: the palette length|load pitch.dds -o pitch.png
0|@pg/index.html=<figure class="noted">;;@pg/index.html=note: the palette length|gallery pitch.dds -o pg
0|dudv.dds: note: the header marks signed (bump) data (DDPF_BUMPDUDV), but its masks are those of D3DFMT_X8R8G8B8|info dudv.dds
0|bumpl.dds: note: the header marks signed (bump) data (DDPF_BUMPLUMINANCE), but its masks are those of D3DFMT_L8|info bumpl.dds
0|DXT2.dds: note: DXT2 holds colour premultiplied by alpha|info DXT2.dds
0|DXT4.dds: note: DXT4 holds colour premultiplied by alpha|load DXT4.dds -o dxt4.png
1|(not read: FourCC "DX10", DXGI format 98 DXGI_FORMAT_BC7_UNORM)|info dx10.dds
1|huge.dds	D3DFMT_A8R8G8B8	95x2147483647	KIND_RGBA8	STATUS_READ_ERROR;;(pixel data ends after 64 of 2147483647 rows)|info huge.dds
0|floats.dds|save floats.pfm -o floats.dds --kind mono_f32
0|floats.dds: note: 2 of 2 float samples lie outside 0..1 (from -1 to 2) and are clipped in PNG; -d DIR --float or -o NAME.pfm keeps them|load floats.dds -o floats.png
0|@fg/index.html=note: 2 of 2 float samples lie outside 0..1|gallery floats.dds -o fg
0|read	D3DFMT_P8	KIND_INDEXED8;;read	D3DFMT_DXT5	KIND_RGBA8;;saved	KIND_RGBA8	D3DFMT_A8R8G8B8;;saved	KIND_RGB_F32	D3DFMT_A32B32G32R32F|formats
0|./sub/A8.dds	D3DFMT_A8;;./sub/L8.dds	D3DFMT_L8|info ./sub
0|./out/A8.png|load A8.dds -d ./out
0|KIND_RGBA8	STATUS_OK|info openpipe.dds
0|A pipe loads through a name ending in .dds: a FIFO (mkfifo in.dds)|--help
0|its loader call, less the time spent|--help
0|ddshost: 2 files, 2 done, 0 failed;;@ag/index.html=2 files: 2 done, 0 failed;;@ag/index.html=its loader call, less the time spent in ddshost;;@ag/index.html=alpha only: drawn as alpha over the checkerboard;;@ag/index.html!=break-all|gallery A8.dds L8.dds -o ag
0|noise.png|load noise.dds -o noise.png
'
FINDINGS_LINUX='
0|out/A8.png|load A8.dds -d out
0|KIND_RGBA8	STATUS_OK|info stdin.dds
0|KIND_RGBA8	STATUS_OK|info latepipe.dds
'
FINDINGS_WINDOWS='
0|sub/A8.dds	D3DFMT_A8;;sub/L8.dds	D3DFMT_L8|info sub/*.dds
0|sub\A8.dds	D3DFMT_A8|info sub
1|(no file matches nothing*.dds)|info nothing*.dds
1|cannot load no-such.p: Module not found (error 126)|--module no-such.p info A8.dds
1|cannot load bad.p: ;; (error 193)|--module bad.p info A8.dds
0|out\A8.png|load A8.dds -d out
1|STATUS_UNSUPPORTED|info latepipe.dds
'

# finding_checks TABLE: runs each row of TABLE with the host in `ddshost`, in $at.
finding_checks() {
    local row want words command got word file text writer
    while IFS= read -r row; do
        [[ -n $row ]] || continue
        want=${row%%|*}
        row=${row#*|}
        words=${row%%|*}
        command=${row#*|}
        writer=
        # The writer of each FIFO: the shell becomes its last command, so that one kill ends it.
        case $command in
        *openpipe.dds*) fifo=openpipe.dds script='exec >"$2"; cat "$1"; exec sleep 50' ;;
        *latepipe.dds*) fifo=latepipe.dds script='sleep 1; exec cat "$1" >"$2"' ;;
        *pipe.dds*) fifo=pipe.dds script='cat "$1" >"$2"' ;;
        *) fifo= ;;
        esac
        if [[ -n $fifo ]]; then
            rm -f "$at/$fifo"
            mkfifo "$at/$fifo"
            timeout 60 bash -c "$script" _ "$samples/A8R8G8B8.dds" "$at/$fifo" &
            writer=$!
        fi
        input=/dev/null
        [[ $command != *stdin.dds* ]] || input=$samples/A8R8G8B8.dds
        got=0
        # shellcheck disable=SC2086 # the words are the command line; set -f keeps * and ? for the host
        (set -f; cd "$at" && exec timeout 30 "${ddshost[@]}" $command) < <(cat "$input") >"$work/out" 2>"$work/err" ||
            got=$?
        [[ -z $writer ]] || { kill "$writer" 2>/dev/null || true; wait "$writer" 2>/dev/null || true; }
        if [[ $got != "$want" ]]; then
            fail "exit $got, not $want: ddshost $command"$'\n'"$(last_run "$got")"
            continue
        fi
        if [[ $want == 2 ]] && { [[ -s $work/out ]] || (($(wc -l <"$work/err") != 1)); }; then
            fail "bad arguments must give one line: ddshost $command"$'\n'"$(last_run "$got")"
        fi
        local items
        mapfile -t items <<<"${words//;;/$'\n'}"
        for word in "${items[@]}"; do
            if [[ $word == @*'!='* ]]; then
                file=${word#@}
                text=${file#*!=}
                file=${file%%!=*}
                ! grep -qF -- "$text" "$at/$file" 2>/dev/null || fail "ddshost $command: $file holds '$text'"
            elif [[ $word == @* ]]; then
                file=${word#@}
                text=${file#*=}
                file=${file%%=*}
                grep -qF -- "$text" "$at/$file" 2>/dev/null || fail "ddshost $command: $file does not hold '$text'"
            elif [[ $word == !* ]]; then
                [[ ! -e $at/${word#!} ]] || fail "ddshost $command: wrote ${word#!}"
            else
                local count
                count=$(cat "$work/out" "$work/err" | grep -cF -- "$word" || true)
                ((count == 1)) || fail "ddshost $command: '$word' said $count times, not once"$'\n'"$(last_run "$got")"
            fi
        done
    done <<<"$1"
}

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
    printf 'not a DDS file at all%.0s' {1..10} >"$work/text.dds"
    expect_exit 1 "${ddshost[@]}" info "$work/text.dds"
    expect_message "text.dds"$'\t'"(not a DDS file)"$'\t'"-"$'\t'"-"$'\t'"STATUS_UNSUPPORTED" "a text file"
    expect_exit 1 "${ddshost[@]}" info "$work/missing.dds"
    expect_message "STATUS_READ_ERROR" "a missing file"
    head -c 5000 "$samples/A8R8G8B8.dds" >"$work/short.dds"
    expect_exit 1 "${ddshost[@]}" info "$samples/A8R8G8B8.dds" "$work/short.dds"
    expect_message "short.dds"$'\t'"D3DFMT_A8R8G8B8"$'\t'"95x64"$'\t'"KIND_RGBA8"$'\t'"STATUS_READ_ERROR" "a truncated file"
    expect_exit 2 "${ddshost[@]}"
    expect_exit 2 "${ddshost[@]}" load "$samples/A8.dds" "$samples/L8.dds" -o "$work/two.png"
    expect_exit 2 "${ddshost[@]}" save "$work/in.png" -o "$work/out.dds"
    expect_exit 1 "${ddshost[@]}" --module "$work/no-such-module.p" info "$samples/A8.dds"

    echo "--- one-line reasons for refusals and failures"
    cp "$samples/A8.dds" "$work/a.dds.bak"
    expect_exit 1 "${ddshost[@]}" info "$work/a.dds.bak"
    expect_message '(the loader opens only names ending in ".dds")' "the name rule"
    rm -rf "$work/folder.dds"
    mkdir -p "$work/folder.dds"
    expect_exit 1 "${ddshost[@]}" info "$work/folder.dds"
    expect_message "(a folder without .dds files)" "a folder"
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

    echo "--- each finding of the first users, with its exit status and words"
    at=$work/findings
    make_finding_files "$at" "$module"
    cp "$work/rgba.png" "$at/rgba.png"
    finding_checks "$FINDINGS_BOTH"
    finding_checks "$platform_findings"

    echo "--- the gallery: a folder before its subfolders, an alpha-only file as alpha"
    (cd "$at" && "${ddshost[@]}" gallery sub A8.dds -o order) >"$work/out" 2>"$work/err" || fail "gallery sub A8.dds"
    folders=$(sed -n 's/<wbr>//g; s/^<h2>\([^ ]*\) .*/\1/p' "$at/order/index.html" | tr '\n' ' ')
    [[ $folders == ". sub " ]] || fail "the gallery's folders come in the order '$folders', not '. sub '"
    # PNG colour type (byte 25): 0 grey, 4 grey and alpha, 6 RGBA. Inputs are numbered
    # in the order given: sub's A8.dds and L8.dds, then A8.dds.
    colour_type() { od -An -tu1 -j25 -N1 "$1" | tr -d ' '; }
    [[ $(colour_type "$at/order/images/0002-L8.png") == 0 ]] || fail "the gallery's L8 image is not grey"
    [[ $(colour_type "$at/order/images/0003-A8.png") == [46] ]] || fail "the gallery's A8 image has no alpha"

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
        (($(wc -l <"$work/err") == 1)) || fail "a usage error said more than its line: $usage"$'\n'"$(last_run 2)"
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

# QV_DDS_HOST_ROUNDS runs the host checks that many times in a row (to see
# that they are stable, under Wine above all); QV_DDS_HOSTS_ONLY=1 stops after them.
rounds=${QV_DDS_HOST_ROUNDS:-1}
if [[ -n $windows ]]; then
    # One wineserver for the whole script, so that no check waits for one to
    # start or races one that is shutting down; the test command may hold
    # one already, else it goes with the script.
    wine_run=("$root/cmake/wine-run")
    if [[ -z ${QV_DDS_WINESERVER_HELD:-} ]]; then
        "$root/cmake/wine-server" start "$windows"
        own_wineserver=1
    fi
fi
for ((round = 1; round <= rounds; ++round)); do
    ((rounds == 1)) || echo "=== round $round of $rounds"
    if [[ -z ${QV_DDS_WINE_ONLY:-} ]]; then
        ddshost=("$build/ddshost")
        module=$build/QV_DDS.p
        platform_findings=$FINDINGS_LINUX
        host_checks ddshost
    fi
    if [[ -n $windows ]]; then
        ddshost=("$root/cmake/wine-run" "$windows/ddshost.exe")
        module=$windows/QV_DDS.p
        platform_findings=$FINDINGS_WINDOWS
        host_checks "ddshost.exe under Wine"
    fi
done
if [[ -n ${QV_DDS_HOSTS_ONLY:-} ]]; then
    ((failures == 0)) || { echo "$failures checks failed" >&2; exit 1; }
    echo "host checks passed"
    exit 0
fi

echo "--- the main command: its help, and a peer folder that is not there"
expect_exit 0 bash scripts/gallery.sh --help
for word in "usage: bash scripts/gallery.sh" QV_DDS_PEER_SAMPLES QV_DDS_JOBS; do expect_message "$word" "gallery.sh --help"; done
! grep -q "^===" "$work/out" || fail "gallery.sh --help ran the gallery"
expect_exit 0 env QV_DDS_PEER_SAMPLES="$work/no-such-peers" bash scripts/gallery.sh
expect_message "warning: QV_DDS_PEER_SAMPLES=$work/no-such-peers is not a folder: no peer samples" "gallery.sh"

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
    if [[ -n $peers && -d $peers ]]; then
        # A folder stands for its files: no command line has to hold them all.
        count=$(find "$peers" -iname '*.dds' | wc -l)
        got=0
        "$root/cmake/wine-run" "$windows/ddshost.exe" info "$peers" >"$work/out" 2>"$work/err" || got=$?
        ((got == 1)) || fail "ddshost.exe info on the peer folder: exit $got"$'\n'"$(last_run "$got")"
        expect_message "ddshost: $count files, " "ddshost.exe info on the peer folder"
        (($(wc -l <"$work/out") == count)) || fail "ddshost.exe info on the peer folder: not $count rows"
    fi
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
