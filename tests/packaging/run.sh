#!/usr/bin/env bash
# Packaging checks: the icon renders and their script, the desktop entry and AppStream metainfo,
# the Windows resources (compiled with mingw-w64 windres and read back), and the Debian package
# built with CPack from a release build, unpacked into a throwaway root.
# Usage: tests/packaging/run.sh <release build dir>
# The build dir must hold a configured and built host (aroven-vimora, CPackConfig.cmake).
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 2
build=${1:?usage: tests/packaging/run.sh <release build dir>}
build=$(cd "$build" && pwd) || exit 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

app_id=com.corvane.vimora
desktop=packaging/linux/$app_id.desktop
metainfo=packaging/linux/$app_id.metainfo.xml
passed=0
failed=0

check() { # name, command...
  local name=$1
  shift
  if "$@" >"$work/log" 2>&1; then
    passed=$((passed + 1))
    echo "ok - $name"
  else
    failed=$((failed + 1))
    echo "FAILED - $name"
    sed 's/^/    /' "$work/log"
  fi
}
fail() { echo "$*"; return 1; }
same() { # what, found, expected
  [ "$2" = "$3" ] || fail "$1: found '$2', expected '$3'"
}
desktop_key() { sed -n "s/^$1=//p" "$2"; }

# --- Artwork -----------------------------------------------------------------------------------

render_fresh() {
  mkdir -p "$work/fresh" && cp icons/render.sh icons/vimora.svg "$work/fresh/" &&
    "$work/fresh/render.sh" && node tests/packaging/check-icons.mjs "$work/fresh"
}
check "committed icon renders: sizes, formats, raw window icon, .ico and .icns" \
  node tests/packaging/check-icons.mjs icons
check "icons/render.sh renders every image in its format" render_fresh
check "committed renders show the current drawing" \
  node tests/packaging/check-icons.mjs icons "$work/fresh"

# --- Desktop entry and metainfo -----------------------------------------------------------------

validate_desktop() { # hints count too: the entry should be clean
  local out
  out=$(desktop-file-validate "$1" 2>&1) || fail "$out" || return 1
  [ -z "$out" ] || fail "$out"
}
desktop_entry_fields() {
  same "Type" "$(desktop_key Type "$desktop")" "Application" &&
    same "Name" "$(desktop_key Name "$desktop")" "Aroven Vimora" &&
    same "Comment" "$(desktop_key Comment "$desktop")" "Aroven Vimora — 年轻人猝死预防助手" &&
    same "GenericName[zh_CN]" "$(desktop_key 'GenericName\[zh_CN\]' "$desktop")" "年轻人猝死预防助手" &&
    same "Exec" "$(desktop_key Exec "$desktop")" "aroven-vimora" &&
    same "Icon" "$(desktop_key Icon "$desktop")" "$app_id" &&
    same "StartupWMClass (the window's class)" "$(desktop_key StartupWMClass "$desktop")" "$app_id" &&
    same "metainfo id" "$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")" "$app_id" &&
    same "metainfo launchable" \
      "$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")" "$app_id.desktop" || return 1
  local key tag
  for key in GenericName 'Name\[zh_CN\]' 'Comment\[zh_CN\]'; do
    [ -n "$(desktop_key "$key" "$desktop")" ] || fail "desktop entry: no ${key//\\/}" || return 1
  done
  for tag in '<name xml:lang="zh_CN">' '<summary xml:lang="zh_CN">' '<display_length compare="ge">' '<control>pointing</control>'; do
    grep -qF "$tag" "$metainfo" || fail "metainfo: no $tag" || return 1
  done
}
# The desktop pairs a window with its menu entry through StartupWMClass, which it compares with
# the window's WM_CLASS: the instance half exactly, the class half (which GTK capitalises) also
# without regard to case. A mismatch shows a generic icon and a second task-bar entry.
window_class() {
  local display app wid wm_class status=0
  coproc XVFB { exec scripts/xvfb.sh 1280x800 2>/dev/null; }
  local xvfb=$XVFB_PID
  read -r -t 30 display <&"${XVFB[0]}" || { kill "$xvfb"; fail "the virtual display (Xvfb) did not start"; return 1; }
  XDG_DATA_HOME=$work/data DISPLAY=:$display "$build/aroven-vimora" >"$work/app.log" 2>&1 &
  app=$!
  for _ in $(seq 150); do
    wid=$(DISPLAY=:$display xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -1)
    [ -n "$wid" ] || ! kill -0 "$app" 2>/dev/null && break
    sleep 0.2
  done
  [ -n "$wid" ] && wm_class=$(DISPLAY=:$display xprop -id "$wid" WM_CLASS)
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  [ -n "$wid" ] || fail "the executable showed no window (waited up to 30 s); its output:
$(cat "$work/app.log")" || return 1
  local wanted instance class
  wanted=$(desktop_key StartupWMClass "$desktop")
  instance=$(sed -n 's/^WM_CLASS(STRING) = "\([^"]*\)", "\([^"]*\)"$/\1/p' <<<"$wm_class")
  class=$(sed -n 's/^WM_CLASS(STRING) = "\([^"]*\)", "\([^"]*\)"$/\2/p' <<<"$wm_class")
  same "WM_CLASS instance" "$instance" "$wanted" || status=1
  same "WM_CLASS class, ignoring case" "${class,,}" "${wanted,,}" || status=1
  return "$status"
}

check "desktop entry passes desktop-file-validate" validate_desktop "$desktop"
check "metainfo passes appstreamcli validate --no-net" appstreamcli validate --no-net "$metainfo"
check "desktop entry and metainfo name the app, its binary, icon and window class" desktop_entry_fields
check "the running window's WM_CLASS matches the desktop entry's StartupWMClass" window_class

# --- Windows resources --------------------------------------------------------------------------

windows_resources() {
  local windres=x86_64-w64-mingw32-windres args=()
  # windres preprocesses with the mingw-w64 gcc when there is one; the host's cpp does as well.
  command -v x86_64-w64-mingw32-gcc >/dev/null || args+=(--preprocessor=cpp)
  "$windres" "${args[@]}" packaging/windows/vimora.rc -O res -o "$work/vimora.res" &&
    node tests/packaging/check-windows-resources.mjs "$work/vimora.res" icons || return 1
  # The object form is what a Windows link takes in.
  "$windres" "${args[@]}" packaging/windows/vimora.rc -O coff -o "$work/vimora.o" || return 1
  x86_64-w64-mingw32-objdump -h "$work/vimora.o" | grep -q '\.rsrc' || fail "the resource object has no .rsrc section"
}
check "Windows resources compile and carry the icon group, version resource and manifest" windows_resources

# --- Debian package -----------------------------------------------------------------------------

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$work/deb/aroven-vimora_${version}_$(dpkg --print-architecture).deb
root=$work/root

build_package() {
  [ -n "$version" ] || fail "no project version in $build/CMakeCache.txt" || return 1
  cpack --config "$build/CPackConfig.cmake" -B "$work/deb" || return 1
  [ -f "$deb" ] || fail "no $(basename "$deb"); built: $(cd "$work/deb" && ls ./*.deb)" || return 1
  dpkg -x "$deb" "$root"
}
check "cpack builds $(basename "$deb") and dpkg -x unpacks it" build_package
[ -f "$deb" ] || { echo "packaging: $passed passed, $((failed + 1)) failed (no package to check)"; exit 1; }

# Prints "library package" for each shared library the executable names (NEEDED), the package
# being the Debian package that ships the file the loader resolves it to.
library_owners() {
  local exe=$1 lib path candidates=() owners
  declare -A path_of
  while read -r lib path; do path_of[$lib]=$path; done < <(ldd "$exe" | awk '$2 == "=>" { print $1, $3 }')
  for path in "${path_of[@]}"; do candidates+=("$path" "${path#/usr}" "/usr$path"); done
  # One dpkg query for all paths; dpkg records some libraries under /lib, others under /usr/lib.
  owners=$(dpkg -S "${candidates[@]}" 2>/dev/null | grep -v '^diversion')
  for lib in $(objdump -p "$exe" | awk '$1 == "NEEDED" { print $2 }'); do
    path=${path_of[$lib]:-}
    echo "$lib $(awk -v a="$path" -v b="${path#/usr}" -v c="/usr$path" '
      { split($0, part, ": "); if (part[2] == a || part[2] == b || part[2] == c) { sub(/[:,].*/, "", part[1]); print part[1]; exit } }' <<<"$owners")"
  done
}
control_fields() {
  same "Package" "$(dpkg-deb -f "$deb" Package)" "aroven-vimora" &&
    same "Version" "$(dpkg-deb -f "$deb" Version)" "$version" &&
    same "newest metainfo release" "$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)" "$version" &&
    same "Architecture" "$(dpkg-deb -f "$deb" Architecture)" "$(dpkg --print-architecture)" &&
    same "Recommends" "$(dpkg-deb -f "$deb" Recommends)" "fonts-noto-cjk, fonts-noto-color-emoji" || return 1
  local depends owners lib owner
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  owners=$(library_owners "$build/aroven-vimora")
  [ -n "$owners" ] || fail "the executable names no shared library" || return 1
  while read -r lib owner; do
    [ -n "$owner" ] || fail "no Debian package ships $lib" || return 1
    # Compared as whole names, not patterns: names such as libstdc++6 hold regex characters.
    tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -Fxq "$owner" || fail "Depends lacks $owner, which ships $lib" || return 1
  done <<<"$owners"
  # The page process's sandbox: programs the engine runs, named by no library.
  for owner in bubblewrap xdg-dbus-proxy; do
    tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -Fxq "$owner" || fail "Depends lacks $owner, which the page's sandbox runs" || return 1
  done
}
check "control fields: name, version, architecture, Depends covering every needed library and the sandbox's programs, Recommends" control_fields

expected_files() {
  printf '%s\n' ./usr/bin/aroven-vimora \
    "./usr/share/applications/$app_id.desktop" \
    "./usr/share/metainfo/$app_id.metainfo.xml" \
    "./usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    ./usr/share/man/man1/aroven-vimora.1.gz \
    ./usr/share/doc/aroven-vimora/copyright \
    ./usr/share/doc/aroven-vimora/changelog.gz
  for size in 16 32 48 64 128 256; do echo "./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"; done
}
file_list() {
  local found
  found=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)
  [ "$found" = "$(expected_files | sort)" ] ||
    fail "package files differ (< found, > expected):
$(diff <(echo "$found") <(expected_files | sort) | grep '^[<>]')"
}
check "package holds exactly the executable, desktop entry, metainfo, hicolor icons, manual page, copyright and changelog" file_list

installed_files() {
  local exe=$root/usr/bin/aroven-vimora size kind
  [ -x "$exe" ] || fail "usr/bin/aroven-vimora is not executable" || return 1
  file -b "$exe" | grep -q '^ELF 64-bit LSB' || fail "usr/bin/aroven-vimora: $(file -b "$exe")" || return 1
  same "libraries of the installed executable" \
    "$(objdump -p "$exe" | awk '$1 == "NEEDED" { print $2 }')" \
    "$(objdump -p "$build/aroven-vimora" | awk '$1 == "NEEDED" { print $2 }')" || return 1
  for size in 16 32 48 64 128 256; do
    kind=$(file -b "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
    [[ $kind == "PNG image data, $size x $size, 8-bit/color RGBA"* ]] ||
      fail "hicolor ${size}x${size} icon: $kind" || return 1
  done
  cmp "$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg" icons/vimora.svg
}
check "installed executable and icons are what the build made" installed_files

installed_entry() {
  local entry=$root/usr/share/applications/$app_id.desktop
  validate_desktop "$entry" || return 1
  appstreamcli validate-tree --no-net "$root" || return 1
  [ -x "$root/usr/bin/$(desktop_key Exec "$entry")" ] || fail "Exec names no installed executable"
}
check "installed desktop entry and metainfo validate together (appstreamcli validate-tree)" installed_entry

# Debian's own checker. Informational tags are shown but pass, except the hardening ones (missing
# release build flags, reported as information); every error or warning fails. Left as it is:
# "binary-has-unneeded-section .comment", the compiler's version string, which strip keeps.
lintian_clean() {
  local out
  out=$(lintian --display-info "$deb" 2>&1 | grep -v '^running with root privileges')
  [ -n "$out" ] && echo "$out"
  ! grep -q -e '^[EW]: ' -e ' hardening-' <<<"$out"
}
check "lintian: no error, no warning, the release hardening flags" lintian_clean

# A build that WebDriver may drive (and that keeps the engine's inspector variables) is never
# installed, whatever its cache says: configured alone (not built), its install refuses before any
# file. CPack installs through the same script (it would build the whole tree first, so it is not
# run here).
automation_refused() {
  cmake -S . -B "$work/automation" -DVIMORA_AUTOMATION=ON -DVIMORA_BUILD_TESTS=OFF >/dev/null || return 1
  local out
  if out=$(cmake --install "$work/automation" --prefix "$work/automation-root" 2>&1); then
    fail "cmake --install accepted the automation build"
    return 1
  fi
  grep -q 'VIMORA_AUTOMATION=ON' <<<"$out" || fail "no reason given: $out" || return 1
  [ -z "$(find "$work/automation-root" -type f 2>/dev/null)" ] || fail "files installed before the refusal"
}
check "an automation build is refused by install (and so by cpack)" automation_refused

echo "packaging: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
