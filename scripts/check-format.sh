#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as clang-format (with the tree's .clang-format) would
# write it, and names each such file. Fix with: clang-format -i <file>...
# Usage: scripts/check-format.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

if ! command -v clang-format >/dev/null 2>&1; then
  echo "FAIL: clang-format is not installed (it is in scripts/packages/ci.txt: run scripts/setup.sh)" >&2
  exit 1
fi
version=$(clang-format --version)
case "$version" in
  *" version 14."*) ;;
  *) echo "note: $version; the tree is kept formatted with clang-format 14 (Debian 12)" >&2 ;;
esac

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.cc' '*.hpp')
else
  mapfile -d '' files < <(find src tools tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
status=0
report=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 16 -P "$jobs" clang-format --dry-run -Werror 2>&1) || status=$?
if [ "$status" -ne 0 ]; then
  bad=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u || true)
  {
    echo "FAIL: clang-format would change $(wc -l <<<"$bad") files:"
    sed 's/^/  /' <<<"$bad"
    echo "First differences:"
    head -n 30 <<<"$report"
    echo "Fix with: clang-format -i" $bad
  } >&2
  exit 1
fi
echo "format: ${#files[@]} C++ files as clang-format writes them"
