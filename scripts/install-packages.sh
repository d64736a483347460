#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that this machine lacks.
#   install-packages.sh          every package (the test command)
#   install-packages.sh gallery  those the main command needs
set -euo pipefail
list=$(dirname "$0")/packages.txt
want=${1:-}
packages=()
while read -r package use _; do
    [[ -z $package || $package == \#* ]] && continue
    [[ -z $want || $use == "$want" ]] && packages+=("$package")
done <"$list"

if ! command -v dpkg-query >/dev/null; then
    echo "not a Debian system: make sure these are installed: ${packages[*]}" >&2
    exit 0
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0
echo "installing: ${missing[*]}"
sudo=()
if (($(id -u) != 0)); then
    command -v sudo >/dev/null || {
        echo "missing packages and no sudo: install ${missing[*]}" >&2
        exit 1
    }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
