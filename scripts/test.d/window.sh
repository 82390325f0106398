#!/usr/bin/env bash
# The window suite: the real program under WebKitWebDriver on a virtual display (tests/e2e).
# Builds the program first when needed. Ends with "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/node.sh && use_build_node "$PWD"

dir=build/release
if ! { cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$dir.window-configure.log" 2>&1 &&
  cmake --build "$dir" --target korvanqx -j "$(nproc)" >"$dir.window-build.log" 2>&1; }; then
  tail -n 40 "$dir.window-configure.log" "$dir.window-build.log" 2>/dev/null
  echo "0 passed, 1 failed"
  exit 1
fi

# The tests answer the program's native dialogs through the accessibility bus, so the
# suite runs on a session bus of its own with the accessibility bus up before any program
# starts (a program that finds none keeps its dialogs out of reach).
# The bus daemon started the session outside the display: whatever it starts on demand gets
# the display first. The wait asks whether the launcher holds its name without starting one:
# an accessibility bus won by a launcher started on demand came without the display, and the
# keys the tests type into native dialogs went nowhere.
suite='
  dbus-update-activation-environment DISPLAY XAUTHORITY
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  bus=$!
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
  done
  # One file at a time: every window shares this one display and its keyboard focus, and
  # the tests type and point at screen positions.
  # A test that hangs fails on its own after five minutes instead of holding up the run.
  node --test --test-concurrency=1 --test-timeout=300000 --test-force-exit --test-reporter=tap tests/e2e/
  status=$?
  kill "$bus"
  exit "$status"'

log="$dir.window-tests.log"
KQX_PROGRAM="$PWD/$dir/src/korvanqx" GTK_A11Y=atspi timeout -k 30 40m dbus-run-session -- \
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c "$suite" >"$log" 2>&1
grep -E '^ *not ok' -A 25 "$log" | head -n 200
passed=$(sed -nE 's/^# pass ([0-9]+)$/\1/p' "$log" | tail -n 1)
failed=$(sed -nE 's/^# fail ([0-9]+)$/\1/p' "$log" | tail -n 1)
cancelled=$(sed -nE 's/^# cancelled ([0-9]+)$/\1/p' "$log" | tail -n 1)
if [ -z "$passed" ] || [ -z "$failed" ] || [ -z "$cancelled" ]; then
  tail -n 40 "$log"
  echo "0 passed, 1 failed"
  exit 1
fi
# A test cut off by its time limit counts as failed.
failed=$((failed + cancelled))
echo "$passed passed, $failed failed"
((failed == 0))
