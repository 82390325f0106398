#!/usr/bin/env bash
# Formatting: every C and C++ file as .clang-format sets it, every page, test and page-script
# file as .prettierrc.json sets it. A file that is not formatted fails and is named.
# Last line: "N passed, N failed" (one item per formatter).
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/node.sh && use_build_node "$PWD"

passed=0
failed=0

check() { # name command...
  local name=$1 log
  shift
  log=$(mktemp)
  if "$@" >"$log" 2>&1; then
    passed=$((passed + 1))
  else
    echo "$name: files that are not formatted:"
    head -n 40 "$log"
    failed=$((failed + 1))
  fi
  rm -f "$log"
}

mapfile -t cpp < <(git ls-files '*.cpp' '*.h')
check clang-format clang-format --dry-run --Werror "${cpp[@]}"

mapfile -t web < <(git ls-files '*.ts' '*.tsx' '*.js' '*.mjs' '*.css')
check prettier ui/node_modules/.bin/prettier --check --log-level warn "${web[@]}"

echo "$passed passed, $failed failed"
