#!/usr/bin/env bash
# Checks which way the source folders depend on one another, from their
# #include lines. Every folder with sources has a rule: the folders it may
# include from.
#   - the module (boundary, dds, loader, saver, pixels, platform) includes
#     itself and plugin/, what a host includes, and nothing around it;
#   - plugin/ includes only itself;
#   - tools/, examples/, fuzz/, bench/ and tests/ reach the module only
#     through plugin/ and its file: the kernel tests and the decoding-alone
#     benchmark, which link the kernels in, are the only ones that include
#     the module's own folders;
#   - nothing outside tests/ includes tests/.
#   check_include_directions.sh SOURCE_DIR
set -uo pipefail
cd "${1:?usage: check_include_directions.sh SOURCE_DIR}" || exit 1

module='boundary dds loader saver pixels platform'
# folder|folders it may include from|files or folders exempt, with why
rules=(
    "boundary dds loader saver pixels platform|$module plugin|"
    "plugin|plugin|"
    "tools|tools plugin|"
    "examples|plugin|"
    "fuzz|fuzz tools plugin|"
    "bench|bench tools plugin|bench/decode_alone_bench.cpp"
    "tests|tests tools plugin|tests/kernels"
)

failures=0
covered=()
for rule in "${rules[@]}"; do
    IFS='|' read -r folders allowed exempt <<<"$rule"
    read -ra folder_list <<<"$folders"
    covered+=("${folder_list[@]}")
    allowed_pattern=$(tr ' ' '|' <<<"$allowed")
    hits=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.c' --include='*.cpp' \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' "${folder_list[@]}" 2>/dev/null |
        grep -vE "#[[:space:]]*include[[:space:]]*\"($allowed_pattern)/")
    for path in $exempt; do hits=$(grep -v "^$path" <<<"$hits"); done
    if [[ -n $hits ]]; then
        echo "FAIL: $folders may include only from $allowed:"
        echo "$hits"
        failures=$((failures + 1))
    fi
done

# Every folder that holds sources has a rule.
for folder in */; do
    folder=${folder%/}
    [[ $folder == build || " ${covered[*]} " == *" $folder "* ]] && continue
    if [[ -n $(find "$folder" -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' | head -1) ]]; then
        echo "FAIL: $folder holds sources but no include rule"
        failures=$((failures + 1))
    fi
done

((failures == 0)) || exit 1
echo "include directions hold"
