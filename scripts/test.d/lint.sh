#!/usr/bin/env bash
# The lint suite: clang-tidy with the checks of .clang-tidy over every file of src/, tools/
# and bench/ that the plain build (build/release) compiles, read from its compile commands,
# and over the headers of those folders that they include. One result per compiled file: it
# passes when clang-tidy finds nothing in it or in the headers it brings in. Ends with
# "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

database=build/release/compile_commands.json
if [ ! -f "$database" ]; then
  echo "no $database: the test command's plain build writes it"
  echo "0 passed, 1 failed"
  exit 1
fi

ours="^$root/(src|tools|bench)/"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The compile commands are g++'s: clang does not know all of its warning options, and needs
# the two asio settings that the build gives clang itself (see CMakeLists.txt).
run-clang-tidy-14 -clang-tidy-binary "$(command -v clang-tidy-14)" -p build/release -j "$(nproc)" -quiet \
  -extra-arg=-Wno-unknown-warning-option -extra-arg=-DASIO_HAS_CO_AWAIT -extra-arg=-DASIO_HAS_STD_COROUTINE \
  -header-filter="$ours" "$ours" >"$log" 2>&1

# run-clang-tidy prints each file's command line, then what clang-tidy found in it.
sed 's/\x1b\[[0-9;]*m//g' "$log" | awk -v root="$root/" '
  /^[^ ]*clang-tidy(-[0-9]+)? / { file = $NF; sub(root, "", file); files[file] = 1; next }
  /: (warning|error): / { if (file != "") bad[file] = 1; line = $0; sub(root, "", line); if (!(line in seen)) { seen[line] = 1; print line } }
  END {
    passed = 0; failed = 0
    for (f in files) { if (f in bad) { failed++; print "FAILED: " f } else passed++ }
    if (passed + failed == 0) failed = 1
    print passed " passed, " failed " failed"
  }'
