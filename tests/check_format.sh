#!/usr/bin/env bash
# Checks that every C and C++ source the repository tracks is laid out as
# .clang-format says: the style is applied once and kept, so a diff shows
# only what changed. Tables laid out by hand sit between clang-format off
# and on markers.
#   check_format.sh SOURCE_DIR CLANG_FORMAT
set -uo pipefail
cd "${1:?usage: check_format.sh SOURCE_DIR CLANG_FORMAT}" || exit 1
clang_format=${2:?usage: check_format.sh SOURCE_DIR CLANG_FORMAT}

mapfile -t sources < <(git ls-files -- '*.c' '*.h' '*.cpp')
if ((${#sources[@]} == 0)); then
    echo "no sources found: is $(pwd) a git work tree?" >&2
    exit 1
fi
if ! "$clang_format" --dry-run --Werror "${sources[@]}"; then
    echo "FAIL: the files above differ from .clang-format; run: $clang_format -i FILE" >&2
    exit 1
fi
echo "${#sources[@]} sources laid out as .clang-format says"
