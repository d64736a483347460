#!/usr/bin/env bash
# The release: `cmake --install` of the native build places the module, the
# host-facing headers, the example host, the CMake package and ddshost, and
# the installed ddshost finds its module; the Windows package, named with the
# project's version, holds the DLL the tests checked, byte for byte, the
# headers, the example, the CMake package, ddshost.exe, the install note and
# the change log, and the packed ddshost.exe loads the packed DLL under Wine.
# ddshost --version and the install note name the project's version. The
# Windows part runs when the windows preset is among QV_DDS_PRESETS.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
work=$(mktemp -d)
# A module moved aside for a check goes back whatever happens.
restore() { [[ -e $work/moved.p ]] && mv "$work/moved.p" "$moved_from"; rm -rf "$work"; }
moved_from=
trap restore EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
sample=$root/build/native/samples/A8R8G8B8.dds
version=$(sed -n 's/^project(QV_DDS VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || fail "no project version in CMakeLists.txt"

echo "--- cmake --install of the native build"
cmake --preset native >/dev/null
cmake --build --preset native -j "${QV_DDS_JOBS:-4}" --target QV_DDS ddshost qv_dds_samples >/dev/null
cmake --install build/native --prefix "$work/linux" >/dev/null
for file in lib/QV_DDS.p bin/ddshost include/plugin/module_descriptor.h include/plugin/image_sink.h \
    share/QV_DDS/examples/example_host.c share/QV_DDS/examples/CMakeLists.txt share/QV_DDS/CHANGELOG.md \
    lib/cmake/QV_DDS/QV_DDSConfig.cmake lib/cmake/QV_DDS/QV_DDSConfigVersion.cmake; do
    [[ -f $work/linux/$file ]] || fail "the installation lacks $file"
done
[[ -z $(nm "$work/linux/lib/QV_DDS.p" 2>&1 | grep -v "no symbols") ]] || fail "the installed module is not stripped"
# Away from the build, with its module found in ../lib.
moved_from=$root/build/native/QV_DDS.p
mv "$moved_from" "$work/moved.p"
got=0
(cd / && "$work/linux/bin/ddshost" info "$sample" >"$work/out" 2>&1) || got=$?
mv "$work/moved.p" "$root/build/native/QV_DDS.p"
((got == 0)) || fail "the installed ddshost: exit $got: $(head -c 300 "$work/out")"
"$work/linux/bin/ddshost" --version >"$work/out" 2>&1 || true
module=$(sed -n 's/^module //p' "$work/out")
[[ $(head -1 "$work/out") == "ddshost $version" && -n $module && $(realpath "$module") == "$work/linux/lib/QV_DDS.p" ]] ||
    fail "ddshost --version: $(head -c 300 "$work/out")"
grep -q "^## $version\$" CHANGELOG.md || fail "CHANGELOG.md has no section for $version"

if [[ " ${QV_DDS_PRESETS:-windows} " == *" windows "* ]]; then
    echo "--- the Windows x64 package"
    windows=$root/build/windows
    cmake --preset windows >/dev/null
    cmake --build --preset windows --target package >/dev/null
    zip=$windows/QV_DDS-$version-win64.zip
    [[ -f $zip ]] || fail "no $zip"
    (cd "$work" && cmake -E tar xf "$zip")
    top=$work/$(basename "$zip" .zip)
    listing=$(cd "$top" && find . -type f | sort | tr '\n' ' ')
    want=$(printf '%s\n' ./CHANGELOG.md ./INSTALL.txt ./QV_DDS.p ./ddshost.exe ./examples/CMakeLists.txt \
        ./examples/example_host.c ./include/plugin/image_sink.h ./include/plugin/module_descriptor.h \
        ./lib/cmake/QV_DDS/QV_DDSConfig.cmake ./lib/cmake/QV_DDS/QV_DDSConfigVersion.cmake | sort | tr '\n' ' ')
    [[ $listing == "$want" ]] || fail "the package holds: $listing"
    cmp -s "$top/QV_DDS.p" "$windows/QV_DDS.p" || fail "the packed DLL is not the one the tests checked"
    grep -q "QV_DDS.p $version .*QV_DDS-$version-win64.zip" <(head -2 "$top/INSTALL.txt" | tr '\n' ' ') ||
        fail "INSTALL.txt does not name $version: $(head -2 "$top/INSTALL.txt")"
    for program in QV_DDS.p ddshost.exe; do
        imports=$(x86_64-w64-mingw32-objdump -p "$top/$program" | sed -n 's/.*DLL Name: //p' | sort | tr '\n' ' ')
        [[ $imports =~ ^((KERNEL32|msvcrt|ole32|OLEAUT32|WindowsCodecs)\.dll\ )+$ ]] ||
            fail "$program imports $imports"
    done
    # With the build's DLL out of the way: the packed one, beside ddshost.exe, is loaded.
    moved_from=$windows/QV_DDS.p
    mv "$moved_from" "$work/moved.p"
    got=0
    QV_DDS_WINEPREFIX=$windows/wineprefix "$root/cmake/wine-run" "$top/ddshost.exe" info "$sample" >"$work/out" 2>&1 ||
        got=$?
    mv "$work/moved.p" "$windows/QV_DDS.p"
    ((got == 0)) || fail "the packed ddshost.exe: exit $got: $(head -c 300 "$work/out")"
    QV_DDS_WINEPREFIX=$windows/wineprefix "$root/cmake/wine-run" "$top/ddshost.exe" --version >"$work/out" 2>&1 || true
    [[ $(head -1 "$work/out" | tr -d '\r') == "ddshost $version" && $(sed -n 2p "$work/out") == *QV_DDS.p* ]] ||
        fail "ddshost.exe --version: $(head -c 300 "$work/out")"
    echo "$(basename "$zip"): $(stat -c %s "$zip") bytes: $listing"
fi

((failures == 0)) || {
    echo "$failures checks failed" >&2
    exit 1
}
echo "release checks passed"
