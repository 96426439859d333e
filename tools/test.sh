#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the optimised build first,
# then the same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
cmake --preset release -DCORVANTIS_BUILD_TESTS=ON -DCORVANTIS_BUILD_APP=ON >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
cmake --preset sanitize -DCORVANTIS_BUILD_TESTS=ON -DCORVANTIS_BUILD_APP=ON >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"
