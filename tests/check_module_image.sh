#!/usr/bin/env bash
# Checks the module file as the operating system sees it.
#   native:  the Linux library exports _mod_descrip and nothing else.
#   windows: the DLL exports _mod_descrip alone, as ordinal 1, under the module
#            name "QV_DDS.p"; imports only system DLLs; carries only the
#            standard manifest, execution level asInvoker.
set -uo pipefail
module=$1 target=$2
fail() { echo "FAIL: $*"; exit 1; }

if [[ $target == native ]]; then
    symbols=$(nm -D --defined-only "$module" | awk '{print $3}' | sort -u)
    [[ $symbols == "_mod_descrip" ]] || fail "exported symbols: $symbols"
    kind=$(nm -D --defined-only "$module" | awk '$3=="_mod_descrip"{print $2}')
    [[ $kind == [BD] ]] || fail "_mod_descrip is not in writable data (type $kind)"
    echo "ok: exports only _mod_descrip (writable data)"
    exit 0
fi

objdump=x86_64-w64-mingw32-objdump
dump=$("$objdump" -p "$module") || fail "objdump cannot read $module"

name=$(awk '$1=="Name" && NF==3 {print $3}' <<<"$dump")
[[ $name == "QV_DDS.p" ]] || fail "export directory names '$name'"

grep -qE '^Ordinal Base[[:space:]]+1$' <<<"$dump" || fail "ordinal base is not 1"
addresses=$(awk '/^Export Address Table -- Ordinal Base/{t=1;next} t&&/^[[:space:]]*\[/{print} t&&!/^[[:space:]]*\[/{t=0}' <<<"$dump")
[[ $(grep -c . <<<"$addresses") == 1 && $addresses =~ \+base\[[[:space:]]*1\] ]] || fail "export addresses: $addresses"
names=$(awk '/^\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^[[:space:]]*\[/{print $NF} t&&!/^[[:space:]]*\[/{t=0}' <<<"$dump")
[[ $names == "_mod_descrip" ]] || fail "exported names: $names"

dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z' | sort -u)
while read -r dll; do
    [[ $dll =~ ^(kernel32|msvcrt|ucrtbase|api-ms-win-.*)\.dll$ ]] || fail "imports $dll"
done <<<"$dlls"

# One resource type (RT_MANIFEST, 24) holding one resource (id 2).
resources=$(sed -n '/The .rsrc Resource Directory section/,$p' <<<"$dump")
types=$(awk '/Type Table:/{t=1;next} /Name Table:/{t=0} t&&/Entry: ID:/{print $4}' <<<"$resources")
ids=$(awk '/Name Table:/{t=1;next} /Language Table:/{t=0} t&&/Entry: ID:/{print $4}' <<<"$resources")
[[ $types == "0x000018," || $types == "0x000018" ]] || fail "resource types: $types"
[[ $ids == "0x000002," || $ids == "0x000002" ]] || fail "manifest resource ids: $ids"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$module" "$tmp/rsrc" || fail "cannot extract .rsrc"
grep -q 'requestedExecutionLevel level="asInvoker"' "$tmp/rsrc" || fail "no asInvoker manifest"

echo "ok: export name QV_DDS.p, _mod_descrip @1 only; imports: $(tr '\n' ' ' <<<"$dlls"); manifest asInvoker"
