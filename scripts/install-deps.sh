#!/usr/bin/env bash
# Installs the Debian packages the build, the tests (python3 reads CSV output back; `make test`
# also builds the fuzz targets with clang), the screenshot script and the program at run time
# need.
# Asks dpkg first and only runs apt-get when something is missing.
#   --fuzz   accepted for older calls: the clang tool chain is among the packages anyway
#   --bench  also ledger, the yardstick that `make bench-compare` measures the converter against
set -eu
PACKAGES=(
  g++ cmake ninja-build make pkg-config
  qt6-base-dev libgl-dev
  libzip-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  libqt6svg6 desktop-file-utils
  # Run time: Help (F1) hands the user guide to the desktop's opener, xdg-open.
  xdg-utils
  # Real OFX and QIF readers that the format tests check the writers against.
  ofx python3 python3-ofxparse perl libfinance-qif-perl
  # The fuzz targets: clang with libFuzzer and the sanitizers, and the symbolizer.
  clang libclang-rt-dev llvm
)
BENCH_PACKAGES=(ledger)
for arg in "$@"; do
  case "$arg" in
    --fuzz) ;;
    --bench) PACKAGES+=("${BENCH_PACKAGES[@]}") ;;
    *) echo "Unknown option: $arg" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing+=("$p") ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root:  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
