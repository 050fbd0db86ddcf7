#!/usr/bin/env bash
# Fails when a ctest name holds a printed test parameter: a byte dump ("8-byte object <8F-C2 ...>")
# or gtest's "# GetParam() = ..." comment. Such names change from build to build, so a name
# copied from a CI log stops matching. Lists every offending name.
# Usage: scripts/check-test-names.sh [build-dir]   (default $LUMATIDE_BUILD_DIR or build/)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-${LUMATIDE_BUILD_DIR:-$root/build}}

names=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p') || names=
if [ -z "$names" ]; then
  echo "FAIL: check-test-names: ctest lists no tests in $build (configure and build it first)" >&2
  exit 1
fi
bad=$(grep -E '[0-9]+-byte object|GetParam\(\)|TypeParam' <<<"$names" || true)
if [ -n "$bad" ]; then
  {
    echo "FAIL: $(wc -l <<<"$bad") test names hold a printed parameter. Give the suite a name"
    echo "generator (PrintedName from tests/support/case_names.h, with an operator<< for the case):"
    sed 's/^/  /' <<<"$bad"
  } >&2
  exit 1
fi
echo "test names: $(wc -l <<<"$names") checked, none holds a printed parameter"
