#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts KorvanQX.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
source scripts/node.sh && use_build_node "$PWD"
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DKQX_BENCH=OFF >/dev/null
cmake --build build/run -j "$(nproc)" --target korvanqx
exec build/run/src/korvanqx
