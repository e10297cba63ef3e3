#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need on Debian (run as root, or with sudo).
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config ccache libleptonica-dev libgtest-dev libgmock-dev
          libtiff-dev # the strip check of compressed TIFF files (Leptonica's own TIFF library)
          libbenchmark-dev libopencv-dev libhwy-dev
          libhdate-dev # Gregorian to Hebrew dates of the Israeli date fields
          tesseract-ocr tesseract-ocr-eng tesseract-ocr-heb libtesseract-dev libfreetype-dev fonts-dejavu-core
          culmus fonts-liberation fonts-freefont-ttf fonts-urw-base35 # the simple font reader's sheets
          fonts-ocr-b # the rendered machine-readable zones of the passport tests
          dpkg-dev # dpkg-shlibdeps, which names the Debian package's library dependencies
          clang libclang-rt-14-dev libomp-dev # the fuzz targets (libomp: OpenMP with clang)
          clang-format # the format check of the changed files (scripts/check_format.sh)
          unicode-data # BidiTest.txt for the bidirectional reordering tests
          libzint-dev zint libzxing-dev # barcode fixtures of the tests; the benchmarks' yardstick reader
)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "install_deps: missing packages: ${missing[*]}" >&2
            echo "install_deps: run this script as root, or install sudo" >&2
            exit 1
        fi
        SUDO=sudo
    fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
