#!/usr/bin/env bash
# Builds everything and runs every test through ctest three times: in Release, under AddressSanitizer with
# UBSan (memory errors and leaks), and under ThreadSanitizer (the audio thread against state loads). From a
# normal account, missing Debian packages are installed through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-dependencies.sh
bash scripts/check-build-owner.sh build/test build/asan build/tsan

run_suite()
{
    local build_dir=$1
    shift
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
    cmake --build "$build_dir"
    ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
}

run_suite build/test
run_suite build/asan -DMORVELIAN_SANITIZE=address
run_suite build/tsan -DMORVELIAN_SANITIZE=thread
