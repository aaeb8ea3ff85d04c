#!/usr/bin/env bash
# Checks that the host's world libraries, given bottom to top, form a one-way
# stack at link level too: no library uses a symbol that only a library above
# it defines (the include check cannot see a call through a header of its own
# layer whose definition sits higher up).
# Usage: world_link_check.sh LIB.a... (in the order of the layers table)
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
i=0
for archive in "$@"; do
  i=$((i + 1))
  nm -g --defined-only "$archive" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' | sort -u >"$tmp/defined.$i"
  nm -u "$archive" 2>/dev/null | awk 'NF >= 1 && $NF != "" && $NF !~ /:$/ { print $NF }' | sort -u >"$tmp/used.$i"
done
count=$i
status=0
for ((low = 1; low <= count; low++)); do
  for ((high = low + 1; high <= count; high++)); do
    upward=$(comm -12 "$tmp/used.$low" "$tmp/defined.$high")
    if [ -n "$upward" ]; then
      status=1
      lowName=$(basename "${!low}")
      highName=$(basename "${!high}")
      echo "$lowName uses what only $highName above it defines:"
      echo "$upward" | c++filt | sed 's/^/  /'
    fi
  done
done
[ "$status" -eq 0 ] && echo "world libraries: no call reaches a library above its own"
exit "$status"
