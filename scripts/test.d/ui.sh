#!/usr/bin/env bash
# Page suite: type check and production build, lint, then every Vitest test (the contract test
# with the core's records and commands from the plain build in build/release).
# Last line: "N passed, N failed" (a failed build, any lint finding or a file that fails to load
# counts as failed).
set -uo pipefail
cd "$(dirname "$0")/../../ui"
source ../scripts/node.sh && use_build_node "$(dirname "$PWD")"

passed=0
failed=0

# One counted item: a command that must succeed; the end of its output is shown when it fails.
counted() {
  local lines=$1 log
  shift
  log=$(mktemp)
  if "$@" >"$log" 2>&1; then
    passed=$((passed + 1))
  else
    tail -n "$lines" "$log"
    failed=$((failed + 1))
  fi
  rm -f "$log"
}

counted 40 npm run build
counted 60 npm run --silent lint

# The contract test compares the page's records and commands with what the plain build's
# korvanqx-contract prints; without that program the file is missing and the test fails.
contract=$PWD/../build/release/contract.json
rm -f "$contract"
program=../build/release/tools/korvanqx-contract
if [ -x "$program" ]; then "$program" >"$contract" || rm -f "$contract"; fi
export KQX_CONTRACT=$contract

report=$(mktemp)
npx vitest run --reporter=default --reporter=json --outputFile.json="$report" 2>&1 | tail -n 60
counts=$(node -e '
  const fs = require("fs");
  let r;
  try { r = JSON.parse(fs.readFileSync(process.argv[1], "utf8")); } catch { console.log("0 1"); process.exit(0); }
  // A test file that fails to load has no failed tests of its own; count it once.
  const brokenFiles = r.testResults.filter(f => f.status === "failed" && f.assertionResults.every(a => a.status !== "failed")).length;
  console.log(r.numPassedTests + " " + (r.numFailedTests + brokenFiles));
' "$report")
rm -f "$report"
passed=$((passed + ${counts% *}))
failed=$((failed + ${counts#* }))

echo "$passed passed, $failed failed"
