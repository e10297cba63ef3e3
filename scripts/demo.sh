#!/usr/bin/env bash
# Installs what is needed, builds the library and its command-line host, and runs the host on the
# small card image shipped with the repository: it reads the card, converts it to 8-bit grey and
# writes it as a bitmap, printing size and depth of both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S . -B build/release "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)" --target quindle_convert
mkdir -p out
./build/release/quindle_convert tests/data/card_small.png out/card_small_gray.bmp --gray
echo "written: out/card_small_gray.bmp"
