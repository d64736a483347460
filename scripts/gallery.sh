#!/usr/bin/env bash
# The main command: installs the build tools it lacks (scripts/packages.txt),
# builds the native module, the reference host (ddshost) and the sample files,
# then decodes every sample, and the peer samples when ../shared/peer-samples
# exists, into a gallery page, and prints its path.
#   QV_DDS_PEER_SAMPLES  another folder of peer samples ("" for none); by default
#                        the folder the build was configured with
#   QV_DDS_JOBS          parallel build jobs (default 4)
set -euo pipefail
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
