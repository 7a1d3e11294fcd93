#!/usr/bin/env bash
# Installs what linesieve needs to build and run on Debian 12; with --tests,
# also what its tests need; with --windows, what the Windows cross build and
# its tests under wine need.
# Usage: tools/setup.sh [--tests | --windows]
set -euo pipefail
cd "$(dirname "$0")"
packages=(
  cmake g++ make pkg-config dpkg-dev file
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-liberation qt6-translations-l10n
  libhyperscan-dev
)
case "${1:-}" in
  "") ;;
  --tests)
    packages+=(
      googletest libgtest-dev
      xvfb xdotool x11-utils dbus-daemon
      at-spi2-core python3-pyatspi openbox wmctrl x11-apps
      clang libclang-rt-14-dev
    )
    ;;
  --windows)
    packages=(
      cmake make g++-mingw-w64-x86-64-posix googletest wine wine64 fonts-wine locales
      xvfb xdotool xclip msitools wixl
    )
    ;;
  *)
    echo "Usage: tools/setup.sh [--tests | --windows]" >&2
    exit 2
    ;;
esac
bash install-packages.sh "${packages[@]}"
