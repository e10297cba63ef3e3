#!/usr/bin/env bash
# Installs what is needed, builds the library and its command-line hosts, and runs the library's main
# job on the page shipped with the repository: quindle_segment finds the text lines of
# tests/data/phototest.tif, prints how many there are and their boxes, and writes the page with the
# lines drawn on it to out/phototest-lines.png.
#
# To run it on a colour card of the shared material instead (segmented per colour plane):
#   ./build/release/quindle_segment ../shared/data/cards/id_card_td1_a_front.png out/card-lines.png
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S . -B build/release "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)" --target quindle_segment quindle_convert
mkdir -p out
./build/release/quindle_segment tests/data/phototest.tif out/phototest-lines.png
