#!/usr/bin/env bash
# Builds everything in Release and runs every test through ctest.
# Extra arguments go to CMake, e.g. -DMORVELIAN_SANITIZE=thread (use another build folder with BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-dependencies.sh

build_dir=${BUILD_DIR:-build/test}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
