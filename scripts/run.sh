#!/usr/bin/env bash
# Builds the toolkit, installs it into install/ (the host, plugins/ and extensions/) and starts
# the desktop host from that folder.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh
cmake -S . -B build -G Ninja
cmake --build build --parallel
cmake --install build --prefix "$PWD/install"
if [ -x install/Tarvo ]; then
  cd install && exec ./Tarvo
fi
echo "Built HalvaneLib into install/extensions/."
