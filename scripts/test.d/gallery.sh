#!/usr/bin/env bash
# The reference host: builds ddshost and the sample files, checks its commands
# on the samples (names, statuses, messages, exit codes, round trips through
# the saver for every image kind), with the Linux ddshost, once with the
# ddshost of the asan preset (AddressSanitizer and UBSan, when asan is among
# QV_DDS_PRESETS) and, when the windows preset is among them, with
# ddshost.exe under Wine; then
# compares what the Windows DLL and the Linux module deliver for every sample
# and peer sample, byte for byte, and opens a gallery page in headless
# Chromium to check that every image on it shows. Only the browser part is
# skipped, and only when chromium is not installed.
set -euo pipefail
# Wine reads the Unix command line in the locale's character set, and the
# checks name files in other scripts: UTF-8 whatever the caller's locale.
export LC_ALL=C.UTF-8
cd "$(dirname "$0")/../.."
root=$(pwd)
build=$root/build/native
samples=$build/samples

cmake --preset native >/dev/null
cmake --build --preset native -j "${QV_DDS_JOBS:-4}" --target QV_DDS ddshost qv_dds_samples
# One sample per layout the loader reads, as the generator's layout table counts them.
layouts=$("$build/tools/samples/make_samples" --count)
sanitized=
if [[ " ${QV_DDS_PRESETS:-asan windows} " == *" asan "* ]]; then
    sanitized=$root/build/asan
    cmake --preset asan >/dev/null
    cmake --build --preset asan -j "${QV_DDS_JOBS:-4}" --target QV_DDS ddshost
fi
windows=
if [[ " ${QV_DDS_PRESETS:-asan windows} " == *" windows "* ]]; then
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
# Where the README and the documents count the layouts, the count is the
# layout table's, so a layout added or dropped cannot leave a stale number.
# Each hit is FILE:LINE:WORDS, so a failure says where to change the number.
while IFS= read -r hit; do
    stated=$(grep -oE '[0-9]+' <<<"${hit##*:}")
    [[ $stated == "$layouts" ]] || fail "${hit%:*} speaks of $stated layouts; the layout table has $layouts"
done < <(grep -onE '\b[0-9]+ (DDS )?pixel layouts\b|\ball [0-9]+\b|\bthe [0-9]+ layouts\b' README.md docs/*.md)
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
    : >zero.dds
    head -c 5000 A8R8G8B8.dds >short.dds
    mkdir -p emptydir
    # Sides and rows the loader refuses before it asks for a sink.
    cp A8R8G8B8.dds wide.dds && poke wide.dds 16 '\x00\x00\x00\x80'
    cp A8R8G8B8.dds tall.dds && poke tall.dds 12 '\x00\x00\x00\x80'
    cp A8R8G8B8.dds long.dds && poke long.dds 12 '\x04\x00\x00\x00' && poke long.dds 16 '\xff\xff\xff\xff'
    cp A8R8G8B8.dds row.dds && poke row.dds 12 '\x04\x00\x00\x00' && poke row.dds 16 '\x00\x00\x00\x40'
    cp "$samples/DXT1.dds" dxtwide.dds && poke dxtwide.dds 16 '\xff\xff\xff\x7f'
    head -c 600 P8.dds >palcut.dds
    # PNG files that are none, or are cut: the trns.png chunks are IHDR (8 to 33), then PLTE (to 51).
    printf 'no PNG at all' >garbage.png
    head -c 45 trns.png >cut-plte.png
    head -c 40 trns.png >cut-head.png
    head -c 33 trns.png >cut-ihdr.png
    # A8 (95x64: the top level ends at 128 + 6080) as a cube map of 10 levels, with 1000 bytes behind it.
    cp A8.dds cube.dds && poke cube.dds 8 '\x0f\x10\x02\x00' && poke cube.dds 28 '\x0a\x00\x00\x00'
    poke cube.dds 108 '\x08\x10\x40\x00' && poke cube.dds 112 '\x00\xfe\x00\x00'
    head -c 1000 /dev/zero >>cube.dds
    # A volume of 4 slices, with a flag bit that has no name.
    cp A8.dds volume.dds && poke volume.dds 8 '\x0f\x11\x80\x00' && poke volume.dds 24 '\x04\x00\x00\x00'
    poke volume.dds 112 '\x00\x00\x20\x00'
    cat A8.dds >>volume.dds
    # 10 mipmap levels named, none held.
    cp A8.dds mipless.dds && poke mipless.dds 8 '\x0f\x10\x02\x00' && poke mipless.dds 28 '\x0a\x00\x00\x00'
    # Standard input by a name the loader opens (the rows that use it get a pipe there).
    ln -sf /dev/stdin stdin.dds
    # 4096 x 4096 pixels of noise: PNG's worst case, 64 MiB.
    { head -c 12 A8R8G8B8.dds; printf '\x00\x10\x00\x00\x00\x10\x00\x00'; tail -c +21 A8R8G8B8.dds | head -c 108
      head -c $((4096 * 4096 * 4)) /dev/urandom; } >noise.dds
    make_name_files
    cd "$root"
}

# Names of other scripts, with spaces, and of paths past Windows's 260
# characters (lp) and Linux's 4096 (deep), in the current folder.
make_name_files() {
    local part
    mkdir -p nm nm2 cjk1 spaced asc
    cp A8.dds nm/中国.dds
    cp L8.dds nm2/é.dds
    cp L8.dds cjk1/日本.dds
    cp A8.dds "spaced/a b.dds"
    cp A8.dds asc/a.dds
    cp L8.dds asc/b.dds
    cp A8.dds ./-A8.dds
    base64 -d <<<"$TRNS_PNG" >é中国.png
    base64 -d <<<"$TRNS_PNG" >"spaced/a b.png"
    part=$(printf 'd%.0s' {1..120})
    mkdir -p "lp/$part/$part/$part"
    for name in x y z; do cp A8.dds "lp/$part/$part/$part/$name.dds"; done
    part=$(printf 'd%.0s' {1..250})
    local top=$PWD
    mkdir deep
    # Step by step: no single path may be that long.
    (cd deep && for _ in {1..20}; do mkdir "$part" && cd "$part"; done && cp "$top/A8.dds" x.dds)
}

# Each finding as (exit status, expected words, command): the words are
# separated by ";;" and each must appear exactly once on the two streams
# together (one message per failure); a word "@FILE=TEXT" means FILE holds
# TEXT, "@FILE!=TEXT" that it does not, "!FILE" that FILE does not exist,
# "~TEXT" that neither stream holds TEXT. A bad-arguments row (exit 2) must
# print one line on the error stream and nothing else. Commands run in the
# folder of make_finding_files, with a pipe on standard input (of a sample for
# "stdin.dds", else empty), and must end within 30 s; a command word "" is an
# empty word; "pipe.dds" is a FIFO that a writer fills, "openpipe.dds" one
# whose writer stays open after the file, "latepipe.dds" one whose writer
# comes a second after the reader.
FINDINGS_BOTH='
0|KIND_RGBA8	STATUS_OK|info pipe.dds
0|pipe.png|load pipe.dds -o pipe.png
0|D3DFMT_A8	95x64|--module QV_DDS.p info A8.dds
1|cannot load no-such.p: No such file or directory|--module no-such.p info A8.dds
1|full.dds: STATUS_FAILED (cannot write full.dds: No space left on device)|save rgba.png -o full.dds --kind rgba8
1|cannot write full.png: No space left on device|load A8.dds -o full.png
1|cannot write full.pfm: No space left on device|load R32F.dds -o full.pfm
1|text.dds	-	-	-	STATUS_UNSUPPORTED	;;ms	(not a DDS file)|info text.dds
1|empty.dds	-	-	-	-	-	(a folder without .dds files)|info empty.dds
1|a.dds.bak	D3DFMT_A8	95x64	-	STATUS_UNSUPPORTED	;;(the loader opens only names ending in ".dds")|info a.dds.bak
1|missing.dds	-	-	-	STATUS_READ_ERROR	;;ms	(cannot open missing.dds: No such file or directory)|info missing.dds
1|2 files, 1 done, 1 failed;;(cannot open missing.dds: |info A8.dds missing.dds
2|ddshost: load needs either -o OUT or -d DIR; try ddshost --help|load A8.dds
2|ddshost: unknown option --frobnicate; try ddshost --help|info A8.dds --frobnicate
1|cannot create plain.txt/sub: |load A8.dds -d plain.txt/sub
1|cannot create plain.txt/g/images: |gallery A8.dds -o plain.txt/g
1|cannot create nofolder/a.png: No such file or directory|load A8.dds -o nofolder/a.png
1|nofolder/a.dds: STATUS_FAILED (cannot create nofolder/a.dds: No such file or directory)|save rgba.png -o nofolder/a.dds --kind rgba8
1|A8.dds: STATUS_FAILED (gives KIND_MONO8: PFM holds float images; use .png);;!x.pfm|load A8.dds -o x.pfm
0|R32F.pfm|load R32F.dds -o R32F.pfm
1|./raw/A8.raw;;text.dds	-	-	-	STATUS_UNSUPPORTED	;;./raw/text.raw	(not a DDS file);;@raw/text.raw=status STATUS_UNSUPPORTED|load A8.dds text.dds -d ./raw --raw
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
0|中国.dds	D3DFMT_A8;;é.dds	D3DFMT_L8;;日本.dds	D3DFMT_L8;;a b.dds	D3DFMT_A8;;4 files, 4 done, 0 failed|info nm nm2 cjk1 spaced
0|cjk1/日本.dds	D3DFMT_L8|info cjk1/日本.dds
0|中国.png;;é.png;;日本.png;;a b.png;;@nd/中国.png=PNG;;@nd/é.png=PNG;;@nd/a b.png=PNG|load nm nm2 cjk1 spaced -d nd
0|é中国.dds	D3DFMT_A8R8G8B8	2x1	KIND_RGBA8	STATUS_OK|save é中国.png -o é中国.dds --kind rgba8
0|é中国.dds	D3DFMT_A8R8G8B8	2x1	KIND_RGBA8	STATUS_OK;;@日本.png=PNG|load é中国.dds -o 日本.png
0|@ng/index.html=>中国.<wbr>dds<;;@ng/index.html=>a b.<wbr>dds<;;@ng/index.html="images/0004-a b.png";;@ng/images/0001-中国.png=PNG;;@ng/images/0004-a b.png=PNG|gallery nm nm2 cjk1 spaced -o ng
0|x.dds	D3DFMT_A8;;y.dds	D3DFMT_A8;;z.dds	D3DFMT_A8;;3 files, 3 done, 0 failed|info lp
0|@lpout/x.png=PNG;;@lpout/z.png=PNG|load lp -d lpout
2|ddshost: load -o takes one file, not 3; use -d DIR; try ddshost --help;;!lpone.png|load lp -o lpone.png
2|ddshost: save writes DDS files: name the output *.dds, not o.png; try ddshost --help;;!o.png|save rgba.png -o o.png --kind rgba8
1|cannot load kernel32.dll: No such file or directory|--module kernel32.dll info A8.dds
1|cannot load QV_DDS_faults.p: No such file or directory|--module QV_DDS_faults.p info A8.dds
1|module no-such.p;;ddshost: cannot load no-such.p: No such file or directory|--module no-such.p --version
2|ddshost: --module takes a path, not an empty word; try ddshost --help|--module "" info A8.dds
2|ddshost: --module given twice; try ddshost --help|--module QV_DDS.p --module QV_DDS.p info A8.dds
2|ddshost: -o given twice; try ddshost --help|load A8.dds -o a.png -o b.png
0|-A8.dds	D3DFMT_A8|info -- -A8.dds
1|zero.dds	-	-	-	STATUS_UNSUPPORTED	;;ms	(0 bytes: shorter than the 128-byte header)|info zero.dds
1|short.dds	D3DFMT_A8R8G8B8	95x64	KIND_RGBA8	STATUS_READ_ERROR	;;ms	(pixel data ends after 12 of 64 rows)|info short.dds
0|A8.dds	D3DFMT_A8	95x64	KIND_MONO8	STATUS_OK	;;ms	-|info A8.dds
1|./raw2/zero.raw	(0 bytes: shorter than the 128-byte header);;./raw2/short.raw	(pixel data ends after 12 of 64 rows);;./raw2/A8.raw	-;;@raw2/zero.raw=status STATUS_UNSUPPORTED|load zero.dds short.dds A8.dds -d ./raw2 --raw
1|emptydir	-	-	-	-	-	(a folder without .dds files);;~STATUS_|info emptydir
1|emptydir	-	-	-	-	-	-	(a folder without .dds files);;~STATUS_;;!raw3/emptydir.raw|load emptydir -d raw3 --raw
1|ddshost: empty.dds: a folder without .dds files;;~STATUS_|load empty.dds -d out3
1|@g3/failures.txt=empty.dds: a folder without .dds files|gallery empty.dds -o g3
1|nothing.txt	-	-	-	STATUS_UNSUPPORTED	;;ms	(the loader opens only names ending in ".dds");;~cannot open|info nothing.txt
1|wide.dds	D3DFMT_A8R8G8B8	2147483648x64	-	STATUS_FAILED	;;ms	(width 2147483648: a side of 2^31 or more)|info wide.dds
1|ddshost: tall.dds: STATUS_FAILED (height 2147483648: a side of 2^31 or more)|load tall.dds -o tall.png
1|long.dds	D3DFMT_A8R8G8B8	4294967295x4	-	STATUS_FAILED	;;(width 4294967295: a side of 2^31 or more)|info long.dds
1|./raw4/row.raw	(a row too long to hold: 4294967296 bytes in the file, 2^32 or more)|load row.dds -d ./raw4 --raw
1|@gl/failures.txt=dxtwide.dds: STATUS_FAILED (a row of blocks too long to hold: 4294967296 bytes in the file, 2^32 or more)|gallery dxtwide.dds -o gl
1|palcut.dds	D3DFMT_P8	95x64	-	STATUS_FAILED	;;(the palette ends after 472 of its 1024 bytes)|info palcut.dds
1|ddshost: garbage.png: not a PNG file: it does not begin with the 8 bytes of the PNG signature;;!g.dds|save garbage.png -o g.dds --kind rgba8
1|ddshost: cut-plte.png: cut short: the file ends after 45 bytes, inside its PLTE chunk|save cut-plte.png -o c.dds --kind rgba8
1|ddshost: cut-head.png: cut short: the file ends after 40 bytes, inside the chunk at byte 33|save cut-head.png -o c.dds --kind rgba8
1|ddshost: cut-ihdr.png: cut short: the file ends after 33 bytes, before its IEND chunk|save cut-ihdr.png -o c.dds --kind indexed8
0|dwFlags               0x0002100f  DDSD_CAPS;;DDSD_PITCH;;DDSD_MIPMAPCOUNT;;dwMipMapCount         10;;dwCaps                0x00401008  DDSCAPS_COMPLEX;;DDSCAPS_MIPMAP;;dwCaps2               0x0000fe00  DDSCAPS2_CUBEMAP;;DDSCAPS2_CUBEMAP_NEGATIVEZ;;ddspf.dwABitMask      0x000000ff;;layout                D3DFMT_A8, loaded as KIND_MONO8;;read                  the first 6208 bytes: the header, the top-level surface;;not read              6 cube faces, 10 mipmap levels: 1000 bytes after the top-level surface|header cube.dds
0|dwFlags               0x0080110f  DDSD_CAPS;;DDSD_DEPTH ;;0x00000100;;dwDepth               4;;dwCaps2               0x00200000  DDSCAPS2_VOLUME;;4 volume slices: 6208 bytes after the top-level surface|header volume.dds
0|not read              10 mipmap levels, though the file ends with the top-level surface|header mipless.dds
0|layout                D3DFMT_P8, loaded as KIND_INDEXED8 (KIND_RGBA8 when its palette has alpha);;the first 7232 bytes: the header, a palette of 1024 bytes, the top-level surface;;nothing: the file ends with the top-level surface|header P8.dds
0|dxgiFormat            98 DXGI_FORMAT_BC7_UNORM;;layout                none (not read: FourCC "DX10", DXGI format 98 DXGI_FORMAT_BC7_UNORM)|header dx10.dds
1|ddshost: text.dds: not a DDS file;;A8.dds (6208 bytes);;ddshost: 2 files, 1 done, 1 failed|header text.dds A8.dds
0|cube.dds: note: 6 cube faces, 10 mipmap levels: the first face'\''s top level is shown|info cube.dds
0|cube.dds: note: 6 cube faces, 10 mipmap levels|load cube.dds -o cube.png
0|volume.dds: note: 4 volume slices: the first slice is shown|info volume.dds
0|mipless.dds	D3DFMT_A8;;~note:|info mipless.dds
0|@cg/index.html=<div class="holds">6 cube faces, 10 mipmap levels: the first face'\''s top level is shown</div>;;@cg/index.html=<figure>|gallery cube.dds -o cg
0|KIND_RGBA8	STATUS_OK|info openpipe.dds
0|A pipe loads through a name ending in .dds: a FIFO (mkfifo in.dds)|--help
0|its loader call, less the time spent|--help
0|ddshost: 2 files, 2 done, 0 failed;;@ag/index.html=2 files: 2 done, 0 failed;;@ag/index.html=its loader call, less the time spent in ddshost;;@ag/index.html=alpha only: drawn as alpha over the checkerboard;;@ag/index.html!=break-all|gallery A8.dds L8.dds -o ag
0|noise.png|load noise.dds -o noise.png
'
FINDINGS_LINUX='
0|out/A8.png|load A8.dds -d out
1|ddshost: cannot read the folder deep/;;: File name too long|info deep
0|nm/中国.dds	D3DFMT_A8;;a b.dds	D3DFMT_A8|info nm spaced
0|KIND_RGBA8	STATUS_OK|info stdin.dds
0|KIND_RGBA8	STATUS_OK|info latepipe.dds
'
FINDINGS_WINDOWS='
0|sub/A8.dds	D3DFMT_A8;;sub/L8.dds	D3DFMT_L8|info sub/*.dds
0|sub\A8.dds	D3DFMT_A8|info sub
1|(no file matches nothing*.dds)|info nothing*.dds
1|cannot load no-such.p: No such file or directory|--module no-such.p info A8.dds
1|cannot load bad.p: ;; (error 193)|--module bad.p info A8.dds
0|out\A8.png|load A8.dds -d out
0|nm\中国.dds	D3DFMT_A8|info nm\*
0|cjk1\日本.dds	D3DFMT_L8|info cjk1\日本.dds
0|nm\中国.dds	D3DFMT_A8;;spaced\a b.dds	D3DFMT_A8|info nm spaced
0|nd\中国.png;;nd\a b.png|load nm\中国.dds spaced -d nd
2|ddshost: load -o takes one file, not 2; use -d DIR; try ddshost --help;;!ascone.png|load asc\*.dds -o ascone.png
0|中国2.dds	D3DFMT_A8R8G8B8	2x1	KIND_RGBA8	STATUS_OK|save é中*.png -o 中国2.dds --kind rgba8
1|ddshost: no file matches nothing*.png|save nothing*.png -o nothing.dds --kind rgba8
2|ddshost: save takes one picture, not |save *.png -o many.dds --kind rgba8
0|spaced.dds	D3DFMT_A8R8G8B8	2x1	KIND_RGBA8	STATUS_OK|save spaced\a?b.png -o spaced.dds --kind rgba8
1|STATUS_UNSUPPORTED|info latepipe.dds
'

# finding_checks TABLE: runs each row of TABLE with the host in `ddshost`, in $at.
finding_checks() {
    local row want words command got word file text writer index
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
        # The words of the command line as written, * and ? kept for the host; "" is an empty word.
        local -a argv
        read -r -a argv <<<"$command"
        for index in "${!argv[@]}"; do [[ ${argv[index]} != '""' ]] || argv[index]=; done
        (cd "$at" && exec timeout 30 "${ddshost[@]}" "${argv[@]}") < <(cat "$input") >"$work/out" 2>"$work/err" ||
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
            elif [[ $word == '~'* ]]; then
                ! grep -qF -- "${word#\~}" "$work/out" "$work/err" ||
                    fail "ddshost $command: said '${word#\~}'"$'\n'"$(last_run "$got")"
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
    expect_message "text.dds"$'\t'"-"$'\t'"-"$'\t'"-"$'\t'"STATUS_UNSUPPORTED" "a text file"
    expect_message "ms"$'\t'"(not a DDS file)" "a text file"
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
    expect_exit 2 "${ddshost[@]}" save "$work/rgba.png" -o "$work/rgba-saved.png" --kind rgba8
    expect_message 'save writes DDS files: name the output *.dds, not ' "a DDS file named *.png"
    [[ ! -e $work/rgba-saved.png ]] || fail "a save named *.png wrote the file"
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
    # Once: the same checks with ddshost and its module under the sanitizers.
    if [[ -n $sanitized ]] && ((round == 1)); then
        ddshost=(env "ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
                 "UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" "$sanitized/ddshost")
        module=$sanitized/QV_DDS.p
        platform_findings=$FINDINGS_LINUX
        host_checks "ddshost under AddressSanitizer and UBSan"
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
