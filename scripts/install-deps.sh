#!/usr/bin/env bash
# Installs the Debian packages this project needs, and only those missing.
# Usage: scripts/install-deps.sh [run|test|bench|package]...   (default: run)
set -euo pipefail

want=(build-essential cmake pkg-config libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev
      fonts-noto-cjk fonts-noto-color-emoji xvfb bubblewrap xdg-dbus-proxy)
for kind in "${@:-run}"; do
  case "$kind" in
    run) ;;
    test) want+=(libgtest-dev googletest xdotool x11-utils webkit2gtk-driver dbus-daemon chromium node
                 clang-14 libclang-rt-14-dev clang-tidy-14 clang-format-14 strace imagemagick lintian
                 desktop-file-utils appstream binutils-mingw-w64-x86-64 dpkg-dev file
                 librsvg2-bin icnsutils
                 at-spi2-core dbus-bin gir1.2-atspi-2.0 python3-gi
                 weston mutter chromium-headless-shell) ;;
    bench) want+=(libbenchmark-dev chromium xdotool x11-utils webkit2gtk-driver node
                  valgrind binutils) ;;
    package) want+=(dpkg-dev file librsvg2-bin imagemagick icnsutils) ;;
    *) echo "install-deps: unknown set '$kind'" >&2; exit 2 ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${want[@]}" | sort -u); do
  # Node may come from another packager; what matters is that node and npm run. Where node is
  # older than the suites need (Debian 12's is 18), scripts/node.sh brings a newer one with npm.
  if [ "$p" = node ]; then
    command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
    continue
  fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages (${missing[*]}); run as root or install them" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
