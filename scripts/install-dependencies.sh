#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing MORVELIAN need, and only those that are missing:
# as root directly, from any other account through sudo (one apt-get session, so at most one password prompt).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source juce-tools
    libgtest-dev libbenchmark-dev
    xvfb xauth fonts-dejavu-core
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done

if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

install_command="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"

if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    if ! { apt-get update && apt-get install -y --no-install-recommends "${missing[@]}"; }; then
        echo "Installing ${missing[*]} failed (see above): check the network and the apt sources, then run" \
            "this command again. Nothing was built or installed." >&2
        exit 1
    fi
    exit 0
fi

if ! command -v sudo >/dev/null; then
    cat >&2 <<EOF
MORVELIAN needs these Debian packages, which are not installed: ${missing[*]}
sudo is not available to install them from this account. Have root install them:
    su -c '$install_command'
then run this command again. Nothing was built or installed.
EOF
    exit 1
fi

echo "Installing the missing Debian packages through sudo: ${missing[*]}"
# One sudo call, so one password prompt; sudo drops the environment, so the non-interactive front end is set inside.
as_root='export DEBIAN_FRONTEND=noninteractive && apt-get update && apt-get install -y --no-install-recommends "$@"'
if ! sudo -- sh -c "$as_root" install-dependencies "${missing[@]}"; then
    cat >&2 <<EOF
Installing the packages through sudo failed (see above). Install them as root:
    su -c '$install_command'
or from an account that may use sudo, then run this command again. Nothing was built or installed.
EOF
    exit 1
fi
