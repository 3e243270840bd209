#!/usr/bin/env bash
# Builds MORVELIAN.vst3 in Release and installs it into ~/.vst3 of the account that runs it, the first folder
# Linux hosts scan. Run it from a normal account: missing Debian packages are installed through sudo. Started
# through sudo from an account, it installs the packages as root and builds and copies as that account, since
# sudo's HOME is root's and a DAW under the account never looks there. As root with no invoking account (a
# container, CI) it installs into root's ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD

fail()
{
    echo "build-and-install.sh: $*" >&2
    exit 1
}

if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    getent passwd "$SUDO_USER" >/dev/null ||
        fail "SUDO_USER names $SUDO_USER, which is no account here. Run this command from your own account."
    bash scripts/install-dependencies.sh
    runuser -u "$SUDO_USER" -- test -w "$checkout" ||
        fail "$SUDO_USER cannot write to $checkout, so the build cannot run as $SUDO_USER. Run this command in
a checkout that $SUDO_USER owns, or, to install into root's ~/.vst3 instead, as root alone:
    sudo env -u SUDO_USER bash scripts/build-and-install.sh
Nothing was built or installed."
    echo "Building and installing as $SUDO_USER."
    # runuser sets HOME to the account's home, so the rest of this script sees that account's ~/.vst3.
    exec runuser -u "$SUDO_USER" -- bash "$checkout/scripts/build-and-install.sh"
fi

bash scripts/install-dependencies.sh
bash scripts/check-build-owner.sh build/release

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVELIAN_BUILD_TESTS=OFF ||
    fail "configuring the build failed (see above); nothing was installed. Fix the cause, or remove
$checkout/build/release to start afresh, and run this command again."
cmake --build build/release --target Morvelian_VST3 ||
    fail "the build failed (see above); nothing was installed. Fix the cause, or remove
$checkout/build/release to start afresh, and run this command again."

bundle=build/release/Morvelian_artefacts/Release/VST3/MORVELIAN.vst3
[ -f "$bundle/Contents/x86_64-linux/MORVELIAN.so" ] ||
    fail "the build left no $bundle/Contents/x86_64-linux/MORVELIAN.so; nothing was installed. Remove
$checkout/build/release and run this command again."

# The bundle is copied under a temporary name beside its place and renamed into it, so a host never finds a
# half-copied MORVELIAN.vst3.
destination="${HOME:?HOME is not set}/.vst3"
installed="$destination/MORVELIAN.vst3"
mkdir -p "$destination" || fail "cannot create $destination; make it writable for $(id -un) and run again."
staging=$(mktemp -d "$destination/.MORVELIAN.vst3-installing.XXXXXX") ||
    fail "cannot write to $destination; make it writable for $(id -un) and run again."
trap 'rm -rf "$staging"' EXIT

cp -R "$bundle" "$staging/MORVELIAN.vst3" ||
    fail "copying the bundle into $destination failed (see above); the installed one is unchanged."
if [ -e "$installed" ] || [ -L "$installed" ]; then
    mv -T "$installed" "$staging/previous" ||
        fail "cannot replace $installed (see above); it is unchanged. Remove it and run again."
fi
if ! mv -T "$staging/MORVELIAN.vst3" "$installed"; then
    [ ! -e "$staging/previous" ] || mv -T "$staging/previous" "$installed"
    fail "cannot move the new bundle into $installed (see above); the previous one, if any, is back in place."
fi

echo "Installed $installed"
