#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. A second run
# finds everything present and skips apt-get altogether.
set -euo pipefail

build_packages=(
  cmake g++ make pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libnotify-dev
  libcurl4-openssl-dev libssl-dev libbrotli-dev libpng-dev libicu-dev libre2-dev
  nlohmann-json3-dev libasio-dev libsqlite3-dev
)
# Running the shell on the local demo platform: a private desktop (Xvfb, a
# window manager, a session bus, a notification daemon), the end-to-end
# harness that plays the platform on loopback, and a CJK font, so that the
# product's Chinese texts show where the desktop has none.
run_packages=(
  xvfb xauth imagemagick dbus dbus-x11 at-spi2-core fonts-wqy-microhei
  openbox xdotool x11-utils dunst
  python3 python3-gi gir1.2-glib-2.0
  openssl iproute2 util-linux ca-certificates
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev lintian
  wmctrl xclip python3-pytest curl procps
  binutils-mingw-w64-x86-64 icoutils desktop-file-utils appstream
)

wanted=("${build_packages[@]}" "${run_packages[@]}")
[ "${1:-}" = "--test" ] && wanted+=("${test_packages[@]}")
command -v node >/dev/null 2>&1 || wanted+=(nodejs npm)

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
