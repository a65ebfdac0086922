#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing (as root through apt-get;
# otherwise it names the command to run).
set -euo pipefail
need=()
# python3-dbf and R with foreign read and write the dBase and text files the import and export
# tests check against; libreadstat writes portable files and PSPP checks them; clang and
# libclang-rt-dev build the fuzz targets; gnumeric (ssconvert), libwps-tools (wks2csv) and
# LibreOffice open the Lotus worksheets the export writes; python3-xlrd and gnumeric read the
# Excel worksheets.
for pkg in cmake ninja-build g++ pkg-config libgtest-dev libncurses-dev tmux python3-dbf r-base-core r-cran-foreign libreadstat-dev pspp clang libclang-rt-dev gnumeric libwps-tools libreoffice-calc-nogui python3-xlrd; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo env DEBIAN_FRONTEND=noninteractive apt-get update
    exec sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
  fi
  echo "missing packages: ${need[*]}; install them with: apt-get install ${need[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${need[@]}"
