#!/usr/bin/env bash
# Installs, on a Debian machine, whatever the build and the tests need and is missing. Runs as root (or with
# sudo).
set -euo pipefail
needed=(cmake ninja-build g++ make qt6-base-dev libgl-dev googletest libgtest-dev libgmock-dev libbenchmark-dev libcomedi-dev libxcb1-dev locales)
missing=()
for pkg in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests that numbers are written and read with "." whatever the user's locale need a locale with a
# decimal comma. localedef builds it from the data of "locales" without touching /etc/locale.gen; it exits
# with 1 when it only warned.
has_comma_locale() { locale -a 2>/dev/null | grep -qixE 'de_DE\.utf-?8'; }
if ! has_comma_locale; then
  echo "Making the locale de_DE.UTF-8 (for the tests of the decimal separator)"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || [ $? -eq 1 ]
  if ! has_comma_locale; then
    echo "The locale de_DE.UTF-8 could not be made; the tests of the decimal separator will fail." >&2
    exit 1
  fi
fi
