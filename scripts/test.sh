#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite:
# unit tests (plain, AddressSanitizer+UBSan, ThreadSanitizer), fuzz smoke runs,
# and the page and window suites when present. Ends with "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/deps.sh || { echo "dependency installation failed"; echo "0 passed, 1 failed"; exit 1; }
source scripts/node.sh && use_build_node "$root"

jobs=$(nproc)
# Many unit tests wait out a device's or a server's time-out rather than compute; running
# at least four at once overlaps those waits on a small machine.
test_jobs=$((jobs > 4 ? jobs : 4))
passed=0
failed=0
failed_suites=()

record() { # suite passed-count failed-count
  passed=$((passed + $2)); failed=$((failed + $3))
  if (($3 > 0)); then failed_suites+=("$1"); fi
  echo "=== $1: $2 passed, $3 failed"
}

configure_and_build() { # build-dir cmake-args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" 2>&1 | tail -n 40
  return "${PIPESTATUS[0]}"
}

ctest_suite() { # name build-dir cmake-args...
  local name=$1 dir=$2; shift 2
  mkdir -p build
  if ! configure_and_build "$dir" "$@"; then record "$name (build)" 0 1; return; fi
  local log="$dir.ctest.log"
  (cd "$dir" && ctest -j "$test_jobs" --output-on-failure --timeout 600) >"$log" 2>&1
  grep -E 'tests passed|Failed|\*\*\*' "$log" | tail -n 30
  local total failures
  total=$(sed -nE 's/.*tests failed out of ([0-9]+).*/\1/p' "$log" | tail -n 1)
  failures=$(sed -nE 's/.* ([0-9]+) tests failed out of.*/\1/p' "$log" | tail -n 1)
  if [ -z "$total" ]; then tail -n 60 "$log"; record "$name" 0 1; return; fi
  record "$name" $((total - failures)) "$failures"
  if ((failures > 0)); then grep -B2 -A40 'Failed\|FAILED' "$log" | head -n 200; fi
}

fuzz_suite() { # each target runs briefly on its seed corpus
  local dir=build/fuzz
  mkdir -p build
  if ! CC=clang CXX=clang++ configure_and_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DKQX_FUZZ=ON -DKQX_BENCH=OFF -DKQX_WINDOW=OFF; then
    record "fuzz (build)" 0 1; return
  fi
  local ok=0 bad=0 target name corpus
  for target in "$dir"/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target"); corpus="$dir/corpus-$name"
    mkdir -p "$corpus"
    [ -d "fuzz/corpus/${name#fuzz_}" ] && cp -r "fuzz/corpus/${name#fuzz_}/." "$corpus/"
    if "$target" -max_total_time="${KQX_FUZZ_SECONDS:-20}" -max_len=65536 "$corpus" >"$dir/$name.log" 2>&1; then
      ok=$((ok + 1))
    else
      bad=$((bad + 1)); tail -n 40 "$dir/$name.log"
    fi
  done
  record "fuzz" "$ok" "$bad"
}

# Line tables are all a failure's stack trace needs; full debug information would cost
# about a fifth more compile time in each of the three builds.
ctest_suite "unit" build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
ctest_suite "unit (asan+ubsan)" build/asan -DCMAKE_BUILD_TYPE=Debug -DKQX_SANITIZE=address \
  -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DKQX_BENCH=OFF -DKQX_WINDOW=OFF
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest_suite "unit (tsan)" build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKQX_SANITIZE=thread \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DKQX_BENCH=OFF -DKQX_WINDOW=OFF
fuzz_suite

for extra in scripts/test.d/*.sh; do
  [ -f "$extra" ] || continue
  # Each extra suite prints its own "N passed, N failed" as its last line.
  out=$(bash "$extra" 2>&1); echo "$out" | tail -n 60
  last=$(echo "$out" | grep -E '^[0-9]+ passed, [0-9]+ failed' | tail -n 1)
  if [ -n "$last" ]; then
    record "$(basename "$extra" .sh)" "$(echo "$last" | cut -d' ' -f1)" "$(echo "$last" | cut -d' ' -f3)"
  else
    record "$(basename "$extra" .sh)" 0 1
  fi
done

if ((${#failed_suites[@]})); then echo "failed suites: ${failed_suites[*]}"; fi
echo "$passed passed, $failed failed"
((failed == 0))
