#!/usr/bin/env bash
# scripts/build-and-install.sh as people run it, on a clean copy of the checkout owned by a throw-away
# unprivileged account:
#   1. from the account without sudo while a package is missing: a message naming it, nothing built or copied;
#   2. from the account: the bundle lands in its ~/.vst3, owned by it, and nothing in the copy belongs to root;
#   3. as root started through sudo (SUDO_USER names the account, HOME is root's): the same;
# then the host tests load the installed bundle. Creating the account needs root; otherwise this skips.
# Usage: check-install-script.sh SOURCE_DIR HOST_TESTS_EXECUTABLE RUN_WITH_XVFB
set -euo pipefail

source_dir=$(realpath "$1")
host_tests=$(realpath "$2")
run_with_xvfb=$(realpath "$3")
skip_code=77

if [ "$(id -u)" -ne 0 ]; then
    echo "Skipped: this check creates a throw-away account, which needs root. Run the test command as root" \
        "(as CI does) to include it."
    exit "$skip_code"
fi

git_in_source() { git -c safe.directory='*' -C "$source_dir" "$@"; }
if ! git_in_source rev-parse --git-dir >/dev/null 2>&1; then
    echo "Skipped: $source_dir is no git checkout, so its files cannot be told from build output."
    exit "$skip_code"
fi

fail()
{
    echo "FAILED: $*" >&2
    exit 1
}

account="morvelian-check-$$"
work=$(mktemp -d /tmp/morvelian-install-check.XXXXXX)
chmod 755 "$work"
# The account runs its commands from here, a folder it may enter.
cd "$work"
home="$work/home"
checkout="$home/morvelian"
root_home="$work/root-home"
account_created=false

cleanup()
{
    if $account_created; then
        userdel --force --remove "$account" 2>/dev/null || echo "warning: could not remove account $account" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

getent passwd "$account" >/dev/null && fail "an account named $account exists already"
useradd --create-home --home-dir "$home" --shell /bin/bash --comment "MORVELIAN install check" "$account"
account_created=true

# The tracked and the untracked-but-not-ignored files, so uncommitted work is checked too; no build folders.
git_in_source ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
        [ ! -e "$source_dir/$file" ] || printf '%s\0' "$file"
    done |
    tar -C "$source_dir" --null -T - -cf - |
    runuser -u "$account" -- sh -c 'mkdir "$1" && tar -C "$1" -xf -' copy "$checkout"

# Each run gets ten minutes; a hung build ends here, so the account is still removed.
as_account_in_checkout()
{
    timeout 600 runuser -u "$account" -- env -i HOME="$home" USER="$account" LOGNAME="$account" LANG=C.UTF-8 \
        "$@" bash -c 'cd "$1" && bash scripts/build-and-install.sh' install "$checkout"
}

installed="$home/.vst3/MORVELIAN.vst3"

expect_installed_for_the_account()
{
    [ -f "$installed/Contents/x86_64-linux/MORVELIAN.so" ] || fail "no bundle at $installed"
    local foreign
    foreign=$(find "$home/.vst3" ! -user "$account" -print)
    [ -z "$foreign" ] || fail "files in $home/.vst3 that $account does not own: $foreign"
    local entries
    entries=$(ls -A "$home/.vst3")
    [ "$entries" = MORVELIAN.vst3 ] || fail "$home/.vst3 holds more than the bundle: $entries"
    foreign=$(find "$checkout" -user root -print)
    [ -z "$foreign" ] || fail "files in the checkout that belong to root: $foreign"
}

echo "== 1. From $account without sudo, while xauth is missing"
# Every command on the PATH but sudo, and a dpkg-query that reports xauth as not installed.
no_sudo="$work/no-sudo-bin"
mkdir "$no_sudo"
cat >"$no_sudo/dpkg-query" <<'EOF'
#!/bin/sh
for last; do :; done
[ "$last" != xauth ] || exit 1
exec /usr/bin/dpkg-query "$@"
EOF
chmod 755 "$no_sudo/dpkg-query"
for dir in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
    for tool in "$dir"/*; do
        name=${tool##*/}
        [ "$name" = sudo ] || [ -e "$no_sudo/$name" ] || ln -s "$tool" "$no_sudo/$name"
    done
done

if as_account_in_checkout PATH="$no_sudo" >"$work/no-sudo.log" 2>&1; then
    cat "$work/no-sudo.log"
    fail "the script succeeded although a package was missing and sudo was not there"
fi
cat "$work/no-sudo.log"
grep -q 'xauth' "$work/no-sudo.log" || fail "the message does not name the missing package xauth"
grep -q 'apt-get install' "$work/no-sudo.log" || fail "the message does not give the command that installs it"
[ ! -e "$checkout/build" ] || fail "the script built although a package was missing"
[ ! -e "$home/.vst3" ] || fail "the script touched ~/.vst3 although a package was missing"

echo "== 2. From $account, on the clean copy"
as_account_in_checkout PATH=/usr/local/bin:/usr/bin:/bin || fail "the install script failed as $account"
expect_installed_for_the_account

echo "== 3. As root through sudo from $account (SUDO_USER=$account, HOME is root's)"
# A fresh install, and a build with something to do, so files written as root would show.
runuser -u "$account" -- sh -c 'rm -rf "$1" && touch "$2"' prepare "$installed" \
    "$checkout/source/processor/Parameters.cpp"
mkdir -m 700 "$root_home"
timeout 600 env -i HOME="$root_home" USER=root LOGNAME=root SUDO_USER="$account" SUDO_UID="$(id -u "$account")" \
    SUDO_GID="$(id -g "$account")" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 bash -c 'cd "$1" && bash scripts/build-and-install.sh' install "$checkout" ||
    fail "the install script failed through sudo"
expect_installed_for_the_account
[ ! -e "$root_home/.vst3" ] || fail "the bundle went to root's ~/.vst3"

echo "== 4. The host tests load the installed bundle"
host_filter='HostedIdentity.*:HostedModule.*'
# First a bundle that does not exist, which must fail by its name: the host tests load the bundle they are given.
if MORVELIAN_HOSTED_BUNDLE="$work/nowhere/MORVELIAN.vst3" "$run_with_xvfb" "$host_tests" \
    --gtest_filter="$host_filter" >"$work/nowhere.log" 2>&1; then
    fail "the host tests passed with a bundle that does not exist"
fi
grep -q "$work/nowhere/MORVELIAN.vst3" "$work/nowhere.log" ||
    fail "the host tests did not try the bundle they were given: $(tail -n 20 "$work/nowhere.log")"
MORVELIAN_HOSTED_BUNDLE="$installed" "$run_with_xvfb" "$host_tests" --gtest_filter="$host_filter" |
    tee "$work/host.log" || fail "the installed bundle did not pass the host tests"
grep -q '^\[  PASSED  \] [1-9]' "$work/host.log" || fail "no host test ran"

echo "The install script installs into the account's ~/.vst3, from the account and through sudo."
