#!/usr/bin/env bash
# Checks which way the source folders depend on one another, from their
# #include lines:
#   - nothing outside tests/ includes tests/ (the tools, benchmarks and fuzz
#     targets share what they need through tools/file_format and tools/host);
#   - no tool includes the module's own folders: tools speak the file format
#     through tools/file_format and reach the module only through its file;
#   - the module includes nothing of the programs around it.
#   check_include_directions.sh SOURCE_DIR
set -uo pipefail
cd "${1:?usage: check_include_directions.sh SOURCE_DIR}" || exit 1

module_folders='dds|loader|saver|pixels|platform'

failures=0
# forbid WHAT FOLDERS PATTERN [EXCLUDED_FOLDER...]: fails on every include of
# PATTERN in FOLDERS outside the excluded folders.
forbid() {
    local what=$1 folders=$2 pattern=$3
    shift 3
    local excludes=()
    for folder in "$@"; do excludes+=(--exclude-dir="$folder"); done
    local hits
    # shellcheck disable=SC2086 # the folders are a word list
    hits=$(grep -rnE "${excludes[@]}" --include='*.h' --include='*.hpp' --include='*.c' --include='*.cpp' \
        "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)/" $folders 2>/dev/null)
    if [[ -n $hits ]]; then
        echo "FAIL: $what:"
        echo "$hits"
        failures=$((failures + 1))
    fi
}

others=$(ls -d -- */ | tr -d / | grep -vxE 'tests|build' | tr '\n' ' ')
forbid "includes of tests/ outside tests/" "$others" 'tests'
forbid "tools that include the module's folders" tools "$module_folders"
forbid "the module including the programs around it" "dds loader saver pixels platform plugin" 'tools|tests|bench|fuzz|examples'

((failures == 0)) || exit 1
echo "include directions hold"
