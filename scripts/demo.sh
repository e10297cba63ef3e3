#!/usr/bin/env bash
# Installs what is needed, builds the library and its command-line hosts, and runs the library's main
# job on the card shipped with the repository: quindle_readcard locates the template of
# tests/data/id_card_td1_a_front.jpg among the general-cards templates, reads each of its text fields
# with Tesseract, prints the template and each field's name, text and box, and writes the card with the
# field boxes drawn on it to out/card-fields.jpg.
#
# It builds every host the README presents (quindle_readcard, quindle_segment, quindle_barcode,
# quindle_convert, quindle_template). The text lines of the shipped page, with the segmentation host:
#   ./build/release/quindle_segment tests/data/phototest.tif out/phototest-lines.png
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S . -B build/release "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)" --target quindle_readcard quindle_segment quindle_barcode quindle_convert \
    quindle_template
mkdir -p out
OMP_THREAD_LIMIT=1 ./build/release/quindle_readcard tests/data/id_card_td1_a_front.jpg out/card-fields.jpg
