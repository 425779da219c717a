#!/usr/bin/env bash
# Installs the Debian 12 packages the program and its tests need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n
  libgl1-mesa-dev libfreexl-dev libgsf-1-dev libxlsxwriter-dev libsqlite3-dev fonts-noto-cjk libcups2-dev postgresql-client
)
if [ "${1:-}" = "--tests" ]; then
  PACKAGES+=(postgresql-15 xvfb xauth poppler-utils dpkg-dev file python3-openpyxl)
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
