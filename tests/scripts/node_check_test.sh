#!/usr/bin/env bash
# The set-up's Node.js check (scripts/node.sh) with fake node and npm commands as the only ones on
# PATH: it passes a node the page's tools take when npm is there, and otherwise says in one line
# what is needed and what it found. The build tree's own node, when set-up brought one, comes
# before the system's. Run as: node_check_test.sh <source tree>
set -uo pipefail
source "$1/scripts/node.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

needs="KorvanQX needs Node.js 20.19+, 22.13+ or 24+ with npm to build its page;"
# system node | npm on the system | node in build/node | what the check says
cases=(
  "v18.19.0|yes|-|$needs found node v18.19.0 and npm"
  "v18.19.0|no|-|$needs found node v18.19.0 and no npm"
  "-|no|-|$needs found node none and no npm"
  "v20.19.5|no|-|$needs found node v20.19.5 and no npm"
  "v20.18.3|yes|-|$needs found node v20.18.3 and npm"
  "v21.7.3|yes|-|$needs found node v21.7.3 and npm"
  "v22.12.0|yes|-|$needs found node v22.12.0 and npm"
  "v23.11.0|yes|-|$needs found node v23.11.0 and npm"
  "v20.19.0|yes|-|"
  "v20.20.2|yes|-|"
  "v22.13.0|yes|-|"
  "v24.0.0|yes|-|"
  "v18.19.0|yes|v20.20.2|"
  "-|yes|v20.20.2|"
)

fake_command() { # dir name output
  mkdir -p "$1"
  printf '#!/bin/sh\necho %s\n' "$3" >"$1/$2"
  chmod +x "$1/$2"
}

failures=0
for i in "${!cases[@]}"; do
  IFS='|' read -r node npm build_node expected <<<"${cases[$i]}"
  system=$work/$i/system tree=$work/$i/tree
  mkdir -p "$system" "$tree"
  [ "$node" = - ] || fake_command "$system" node "$node"
  [ "$npm" = no ] || fake_command "$system" npm 11.0.0
  [ "$build_node" = - ] || fake_command "$tree/build/node/node_modules/.bin" node "$build_node"
  said=$(PATH=$system; use_build_node "$tree"; node_check)
  status=$?
  wanted=0; [ -z "$expected" ] || wanted=1
  if [ "$said" != "$expected" ] || ((status != wanted)); then
    echo "node $node, npm $npm, build tree's node $build_node: said \"$said\" (status $status), expected \"$expected\""
    failures=$((failures + 1))
  fi
done
echo "${#cases[@]} cases, $failures failed"
((failures == 0))
