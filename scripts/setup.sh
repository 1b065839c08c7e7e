#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (skipped when present).
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev clang-format tmux strace python3 clang-16 libclang-rt-16-dev
          # data out (kps-data): spreadsheets, PDF, archives, mail; and the tests' readers
          libxlsxwriter-dev libcairo2-dev libpango1.0-dev fonts-dejavu-core libarchive-dev
          libcurl4-openssl-dev libzstd-dev zstd python3-openpyxl poppler-utils python3-aiosmtpd sqlite3
          # head office (kps-office): the database, its web view, and a browser for the tests
          postgresql libpq-dev libcpp-httplib-dev libsodium-dev libssl-dev chromium
          # the web view's tests: requests by hand and a certificate for TLS
          curl openssl)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
