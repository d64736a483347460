#!/usr/bin/env bash
# Checks the module file as the operating system sees it.
#   native:  the Linux library exports _mod_descrip and nothing else, and
#            uses nothing of the C++ runtime.
#   windows: the DLL exports _mod_descrip alone, as ordinal 1, under the module
#            name "QV_DDS.p"; carries only the standard manifest, execution
#            level asInvoker; and loading it runs nothing: its entry point
#            returns TRUE without calling anything, it has no TLS directory,
#            no constructor or destructor lists and no pseudo-relocations, and
#            it imports exactly the C runtime functions listed below. The
#            DLL is stripped, so symbol addresses come from its link map.
set -uo pipefail
module=$1 target=$2 link_map=${3:-}
fail() { echo "FAIL: $*"; exit 1; }

if [[ $target == native ]]; then
    symbols=$(nm -D --defined-only "$module" | awk '{print $3}' | sort -u)
    [[ $symbols == "_mod_descrip" ]] || fail "exported symbols: $symbols"
    kind=$(nm -D --defined-only "$module" | awk '$3=="_mod_descrip"{print $2}')
    [[ $kind == [BD] ]] || fail "_mod_descrip is not in writable data (type $kind)"
    # Nothing of the C++ runtime: no operator new or delete, no exception or RTTI support.
    cxx=$(nm -D --undefined-only "$module" | awk '{print $NF}' |
          grep -E '^(_Zn[wa]|_Zd[la]|_ZSt|_ZTI|_ZTV|__cxa_(allocate|throw|begin|end|rethrow|guard|atexit)|__gxx_personality|_Unwind_)' |
          tr '\n' ' ')
    [[ -z $cxx ]] || fail "uses the C++ runtime: $cxx"
    echo "ok: exports only _mod_descrip (writable data); no C++ runtime symbols"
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

# Every import, as dll:function. What the module itself calls, nothing more.
allowed_imports="msvcrt.dll:_aligned_free msvcrt.dll:_aligned_malloc msvcrt.dll:_fileno msvcrt.dll:_read
msvcrt.dll:fclose msvcrt.dll:fflush msvcrt.dll:fopen msvcrt.dll:fsetpos msvcrt.dll:fwrite msvcrt.dll:memcpy
msvcrt.dll:setvbuf"
imports=$(awk '/DLL Name:/{dll=tolower($3); next} dll && NF==3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ {print dll":"$3}
               /^$/{dll=""}' <<<"$dump" | sort | tr '\n' ' ')
[[ $imports == "$(tr ' \n' '\n\n' <<<"$allowed_imports" | grep . | sort | tr '\n' ' ')" ]] || fail "imports: $imports"

# The entry point: exactly "mov $1, %eax; ret".
base=$(awk '$1=="ImageBase"{print $2}' <<<"$dump")
entry=$(awk '$1=="AddressOfEntryPoint"{print $2}' <<<"$dump")
start=$(printf '0x%x' $((0x$base + 0x$entry)))
code=$("$objdump" -d --no-show-raw-insn --start-address="$start" --stop-address=$((start + 6)) "$module" |
       awk -F'\t' '/^ +[0-9a-f]+:/{gsub(/ +/, " ", $2); print $2}' | tr '\n' ';')
[[ $code == "mov \$0x1,%eax;ret;" ]] || fail "entry point code: $code"

# No TLS directory (data directory 9), so no callbacks on the host's threads.
grep -qE '^Entry 9 0+ 0+ ' <<<"$dump" || fail "TLS directory present"

# The shipped DLL is stripped; the link map written beside it at the same
# link names the addresses of its symbols.
[[ -f $link_map ]] || fail "no link map beside the DLL: '$link_map'"
address_of() {  # symbol -> absolute address
    awk -v s="$1" '($2==s && NF==2) || ($2==s && $3=="=") {print $1; exit}' "$link_map" |
    while read -r at; do printf '0x%x\n' $((at)); done
}

# No code of the runtime's start-up, no TLS, .CRT or initialiser sections.
grep -qE 'DllMainCRTStartup|__dyn_tls_init|_pei386_runtime_relocator|_initterm|atexit|dllcrt2\.o|crtbegin\.o' "$link_map" &&
    fail "runtime start-up code linked in"
sections=$("$objdump" -h "$module" | awk '$1 ~ /^[0-9]+$/ {print $2}')
bad=$(grep -E '^\.(tls|CRT|ctors|dtors|init_array|fini_array)' <<<"$sections")
[[ -z $bad ]] || fail "sections: $bad"

# The constructor and destructor lists the linker always lays out hold only
# their -1 head and 0 tail; the pseudo-relocation list is empty.
for list in __CTOR_LIST__ __DTOR_LIST__; do
    at=$(address_of $list)
    [[ -n $at ]] || fail "no $list"
    words=$("$objdump" -s --start-address="$at" --stop-address=$((at + 16)) "$module" | awk '/^ [0-9a-f]+ /{print $2 $3 $4 $5}')
    [[ $words == ffffffffffffffff0000000000000000 ]] || fail "$list is not empty: $words"
done
[[ $(address_of DllMain) == "$start" ]] || fail "the entry point is not DllMain"
[[ $(address_of __RUNTIME_PSEUDO_RELOC_LIST__) == "$(address_of __RUNTIME_PSEUDO_RELOC_LIST_END__)" ]] ||
    fail "pseudo-relocations present"

# One resource type (RT_MANIFEST, 24) holding one resource (id 2).
resources=$(sed -n '/The .rsrc Resource Directory section/,$p' <<<"$dump")
types=$(awk '/Type Table:/{t=1;next} /Name Table:/{t=0} t&&/Entry: ID:/{print $4}' <<<"$resources")
ids=$(awk '/Name Table:/{t=1;next} /Language Table:/{t=0} t&&/Entry: ID:/{print $4}' <<<"$resources")
[[ $types == "0x000018," || $types == "0x000018" ]] || fail "resource types: $types"
[[ $ids == "0x000002," || $ids == "0x000002" ]] || fail "manifest resource ids: $ids"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$module" "$tmp/rsrc" || fail "cannot extract .rsrc"
grep -q 'requestedExecutionLevel level="asInvoker"' "$tmp/rsrc" || fail "no asInvoker manifest"

echo "ok: export name QV_DDS.p, _mod_descrip @1 only; manifest asInvoker; entry returns TRUE at once;"
echo "    no TLS, constructors or pseudo-relocations; imports: $imports"
