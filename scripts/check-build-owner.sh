#!/usr/bin/env bash
# Stops when one of the given build folders holds files of another account, as an earlier run as root leaves
# them: this account could not write there, and the build would fail halfway with permission errors.
set -euo pipefail
cd "$(dirname "$0")/.."

[ "$(id -u)" -ne 0 ] || exit 0

for dir in "$@"; do
    [ -e "$dir" ] || continue
    # A folder this account cannot even read counts as foreign too.
    foreign=$(find "$dir" ! -user "$(id -u)" -print -quit 2>/dev/null) || foreign=${foreign:-$dir}
    if [ -n "$foreign" ]; then
        cat >&2 <<MESSAGE
$PWD/$dir holds files that belong to $(stat -c %U "$foreign" 2>/dev/null || echo "another account") (e.g. $foreign),
left by an earlier run as root. It holds only build output: remove it, then run this command again:
    sudo rm -rf '$PWD/$dir'
Nothing was built or installed.
MESSAGE
        exit 1
    fi
done
