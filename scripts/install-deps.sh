#!/usr/bin/env bash
# Installs everything Tessary needs to build, run and test on Debian 12: Debian packages, then the
# page build's npm packages. Safe to run again: apt and npm skip what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libayatana-appindicator3-dev libkeybinder-3.0-dev libsecret-1-dev libsecret-tools
  libcurl4-openssl-dev libssl-dev openssl libmicrohttpd-dev nlohmann-json3-dev libsimdjson-dev libpugixml-dev libmodest-dev
  libpcre2-dev libzip-dev libpng-dev libwebp-dev webp libbrotli-dev brotli libfmt-dev libasio-dev libicu-dev
  librsvg2-bin
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  clang libclang-rt-14-dev
  xvfb xauth dbus dbus-x11 gnome-keyring at-spi2-core xclip xdotool x11-utils weston xwayland
  iproute2 util-linux ca-certificates curl strace
  python3 python3-bs4 python3-soupsieve
  apache2 apache2-utils rclone unzip zip
  fonts-noto-cjk
  libjpeg-turbo-progs gstreamer1.0-libav gstreamer1.0-gl gstreamer1.0-plugins-bad ffmpeg
)
# Some machines carry a Node.js build of their own that bundles npm; take Debian's only where none is.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm from Debian is older than the one some machines carry; either runs `npm ci`.
if [ -f web/package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi
if [ -f tests/e2e/package-lock.json ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error)
fi
