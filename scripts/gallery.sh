#!/usr/bin/env bash
# The main command: installs the build tools it lacks (scripts/packages.txt),
# builds the native module, the reference host (ddshost) and the sample files,
# then decodes every sample, and the peer samples when ../shared/peer-samples
# exists, into a gallery page, and prints its path. The usage text below says
# what it takes.
set -euo pipefail

usage() {
    cat <<'TEXT'
usage: bash scripts/gallery.sh [--help]

Builds the native module, ddshost and one sample file per layout the loader
reads, decodes them and the peer samples into build/native/gallery/index.html
(each file on a checkerboard, with its layout, size, kind, status and the
module's load time) and failures.txt beside it, and prints both paths.
Missing build tools and libraries are installed first (the "gallery" packages
of scripts/packages.txt, through apt-get, with sudo when not run as root).

Environment:
  QV_DDS_PEER_SAMPLES  a folder of other projects' .dds files to add, searched
                       through; "" for none. Default: the folder the build was
                       configured with (../shared/peer-samples), when it exists.
                       A folder named here that does not exist is warned about.
  QV_DDS_JOBS          parallel build jobs (default 4)
TEXT
}
case ${1:-} in
"") ;;
-h | --help) usage; exit 0 ;;
*) echo "gallery.sh: unknown argument $1; try --help" >&2; exit 2 ;;
esac

# A relative folder is the caller's, not one inside the project, which the script moves to.
if [[ -n ${QV_DDS_PEER_SAMPLES:-} ]]; then
    if [[ -d $QV_DDS_PEER_SAMPLES ]]; then
        QV_DDS_PEER_SAMPLES=$(cd "$QV_DDS_PEER_SAMPLES" && pwd)
    else
        echo "gallery.sh: warning: QV_DDS_PEER_SAMPLES=$QV_DDS_PEER_SAMPLES is not a folder: no peer samples" >&2
    fi
fi

cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build/native

bash scripts/install-packages.sh gallery
echo "=== building the native module, ddshost and the samples"
cmake --preset native >/dev/null
cmake --build --preset native -j "${QV_DDS_JOBS:-4}" --target QV_DDS ddshost qv_dds_samples

# The project's samples in the generator's order (one per layout), then the peers'.
files=()
while IFS=$'\t' read -r name _; do files+=("$build/samples/$name"); done <"$build/samples/samples.tsv"
configured=$(sed -n 's/^QV_DDS_PEER_SAMPLES:PATH=//p' "$build/CMakeCache.txt")
peers=${QV_DDS_PEER_SAMPLES-$configured}
if [[ -n $peers && -d $peers ]]; then
    peers=$(cd "$peers" && pwd)
    while IFS= read -r -d '' file; do files+=("$file"); done < <(find "$peers" -iname '*.dds' -print0 | sort -z)
fi

out=$build/gallery
rm -rf "$out"
mkdir -p "$out"
echo "=== decoding ${#files[@]} files"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# ddshost writes failures.txt beside the page itself, one line per failed file.
"$build/ddshost" gallery "${files[@]}" -o "$out" >/dev/null 2>"$log" || status=$?
if ((status > 1)) || [[ ! -f $out/index.html ]]; then
    cat "$log" >&2
    exit 1
fi
# Files in layouts the module does not read (DX10 and others) are expected to fail.
tail -n 1 "$log"
echo "failures, one per line: $out/failures.txt"
echo "gallery: $out/index.html"
