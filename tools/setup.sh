#!/usr/bin/env bash
# Installs what linesieve needs to build and run on Debian 12; with --tests,
# also what its tests need.
# Usage: tools/setup.sh [--tests]
set -euo pipefail
cd "$(dirname "$0")"
packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-liberation qt6-translations-l10n
  libhyperscan-dev
)
case "${1:-}" in
  "") ;;
  --tests)
    packages+=(
      googletest libgtest-dev
      xvfb xdotool x11-utils
      clang libclang-rt-14-dev
    )
    ;;
  *)
    echo "Usage: tools/setup.sh [--tests]" >&2
    exit 2
    ;;
esac
bash install-packages.sh "${packages[@]}"
