#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the optimised build first,
# then the core's tests built with clang, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the core's tests cross-built for Windows and run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh --with-sanitizer
jobs=$(nproc)
started=$SECONDS
# The benchmarks are built (not run) so that they keep building with the code they measure.
cmake --preset release -DCORVANTIS_BUILD_TESTS=ON -DCORVANTIS_BUILD_APP=ON -DCORVANTIS_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
echo "[test] optimised build and tests: $((SECONDS - started)) s"
# The second compiler: code only one of them takes fails here. The core's tests only, one
# process, which keeps the step short on a machine of two cores.
cmake --preset clang -DCORVANTIS_BUILD_TESTS=ON -DCORVANTIS_BUILD_APP=OFF >/dev/null
cmake --build --preset clang -j "$jobs"
build/clang/bin/core_tests --gtest_brief=1
echo "[test] clang build and core tests: $((SECONDS - started)) s"
cmake --preset sanitize -DCORVANTIS_BUILD_TESTS=ON -DCORVANTIS_BUILD_APP=ON >/dev/null
cmake --build --preset sanitize -j "$jobs"
# LeakSanitizer's leak check at a process's exit now and then crashes in its own tracer ("Tracer
# caught signal 11", a known fault of the tool when a thread ends meanwhile) after every test in it
# passed: a test that fails is run once more, and fails the step if it fails again.
ctest --preset sanitize -j "$jobs" --repeat until-pass:2
echo "[test] sanitizer build and tests: $((SECONDS - started)) s"
bash tools/package-windows.sh --core-tests
echo "[test] Windows core tests under Wine: $((SECONDS - started)) s"
