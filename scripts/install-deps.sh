#!/usr/bin/env bash
# Installs everything Tessary needs to build, run and test on Debian 12: Debian packages, then the
# page build's npm packages. Safe to run again: apt skips what is already there, npm runs only when
# a lock file changed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libayatana-appindicator3-dev libkeybinder-3.0-dev libsecret-1-dev libsecret-tools
  libcurl4-openssl-dev libssl-dev openssl libmicrohttpd-dev nlohmann-json3-dev libsimdjson-dev libexpat1-dev libmodest-dev
  libpcre2-dev libzip-dev libpng-dev libwebp-dev webp libbrotli-dev brotli libfmt-dev libasio-dev libicu-dev
  librsvg2-bin
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  clang libclang-rt-14-dev
  xvfb xauth dbus dbus-x11 gnome-keyring at-spi2-core xclip xdotool x11-utils weston xwayland trayer
  iproute2 util-linux ca-certificates curl strace
  python3 python3-bs4 python3-soupsieve
  apache2 apache2-utils rclone unzip zip
  fonts-noto-cjk
  libjpeg-turbo-progs gstreamer1.0-libav gstreamer1.0-gl gstreamer1.0-plugins-bad ffmpeg
)
# Some machines carry a Node.js build of their own that bundles npm; take Debian's only where none is.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

# One query for all of them: a start pays for it every time.
declare -A installed=()
while IFS=$'\t' read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page build's npm packages (and the end-to-end suites', when they have any), installed only
# when the lock file changed since the last install: a stamp of its hash stays in node_modules,
# where `npm ci` (which empties the folder first) and a removal of the folder take it away too.
# npm from Debian is older than the one some machines carry; either runs `npm ci`.
npm_ci_when_changed() {
  local dir=$1
  [ -f "$dir/package-lock.json" ] || return 0
  local stamp="$dir/node_modules/.package-lock.sha256" hash
  hash=$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1)
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$hash" ] && return 0
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  echo "$hash" >"$stamp"
}
npm_ci_when_changed web
npm_ci_when_changed tests/e2e
