#!/usr/bin/env bash
# Checks of the Debian package, one per call: package_checks.sh CHECK
# Environment: BUILD (the build tree), WORK (where the package is made and
# unpacked), VERSION (the project's), APP_ID.
set -euo pipefail
check=$1
deb_dir=$WORK/deb
root=$WORK/root

fail() { echo "FAIL: $*" >&2; exit 1; }

the_deb() {
  local arch
  arch=$(dpkg --print-architecture)
  local deb=$deb_dir/velmora_${VERSION}_${arch}.deb
  [ -f "$deb" ] || fail "no $deb"
  echo "$deb"
}

case $check in
build)
  rm -rf "$WORK"
  mkdir -p "$deb_dir"
  cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$deb_dir" >"$WORK/cpack.log" 2>&1 ||
    { cat "$WORK/cpack.log"; fail "cpack"; }
  deb=$(the_deb)
  dpkg-deb -x "$deb" "$root"
  echo "built $deb"
  ;;

contents)
  deb=$(the_deb)
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$WORK/files.txt"
  cat "$WORK/files.txt"
  for f in /usr/bin/velmora \
           "/usr/share/applications/$APP_ID.desktop" \
           "/usr/share/metainfo/$APP_ID.metainfo.xml" \
           "/usr/share/icons/hicolor/scalable/apps/$APP_ID.svg" \
           "/usr/share/icons/hicolor/48x48/apps/$APP_ID.png" \
           "/usr/share/icons/hicolor/256x256/apps/$APP_ID.png" \
           /usr/share/man/man1/velmora.1.gz \
           /usr/share/doc/velmora/copyright \
           /usr/share/doc/velmora/changelog.gz; do
    grep -qxF "$f" "$WORK/files.txt" || fail "$f is not in the package"
  done
  # Owned by root, as a package's files are.
  if dpkg-deb -c "$deb" | awk '$2 != "root/root"' | grep .; then fail "files not owned by root/root"; fi
  [ "$(dpkg-deb -f "$deb" Package)" = velmora ] || fail "package name"
  [ "$(dpkg-deb -f "$deb" Version)" = "$VERSION" ] || fail "version $(dpkg-deb -f "$deb" Version) is not $VERSION"
  # A long description: more lines than the synopsis.
  [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "no long description"
  file -b "$root/usr/bin/velmora" | grep -q ', stripped' || fail "the program is not stripped"
  grep -qF /usr/share/common-licenses/GPL-3 "$root/usr/share/doc/velmora/copyright" || fail "copyright"
  zcat "$root/usr/share/doc/velmora/changelog.gz" | head -n 1 | grep -qF "velmora ($VERSION)" ||
    fail "the changelog's first entry is not $VERSION"
  for size in 48 256; do
    identify -format '%w %h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png" | grep -qx "$size $size" ||
      fail "the ${size} px icon has another size"
  done
  ;;

depends)
  deb=$(the_deb)
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  # One item a line, version constraints dropped.
  items=$(tr ',' '\n' <<<"$depends" | sed 's/([^)]*)//g; s/^ *//; s/ *$//')
  # What dpkg-shlibdeps found is there: Qt, X11 and the C and C++ libraries at least.
  for p in libqt6widgets6 libqt6core6 libx11-6 libstdc++6 libc6 \
           libmpv2 libavformat59 libavcodec59 libavutil57 libswresample4 qt6-translations-l10n \
           'fonts-noto-cjk | fonts-wqy-zenhei'; do
    grep -qxF "$p" <<<"$items" || fail "'$p' is not in Depends"
  done
  ;;

libraries)
  # Every library the package's programs need, linked (DT_NEEDED) or opened
  # by name at run time (a library name among their strings), belongs here
  # to a package that Depends names.
  deb=$(the_deb)
  allowed=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | sort -u)
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  mapfile -t elves < <(find "$root" -type f -exec sh -c 'file -b "$1" | grep -q "^ELF"' _ {} \; -print)
  [ ${#elves[@]} -gt 0 ] || fail "no program in the package"
  needed=() opened=()
  for elf in "${elves[@]}"; do
    mapfile -t -O ${#needed[@]} needed < <(objdump -p "$elf" | awk '$1 == "NEEDED" {print $2}')
    mapfile -t -O ${#opened[@]} opened < <(strings -n 6 "$elf" | grep -E '^lib[A-Za-z0-9_+.-]+\.so(\.[0-9]+)+$')
  done
  [ ${#opened[@]} -gt 0 ] || fail "no library opened at run time was found (libmpv is one)"
  bad=0
  for lib in $(printf '%s\n' "${needed[@]}" "${opened[@]}" | sort -u); do
    if find "$root" -name "$lib" | grep -q .; then
      printf '%-28s the package itself\n' "$lib"
      continue
    fi
    # The package holding it in a library folder of this architecture.
    owner=$(dpkg -S "*/$lib" 2>/dev/null | awk -F': ' -v lib="$lib" -v ma="$multiarch" '
      { path = $2; n = split(path, part, "/")
        if (part[n] == lib && (index(path, "/" ma "/") || path ~ /^\/(usr\/)?lib(64)?\/[^\/]+$/)) {
          split($1, pkg, ":"); print pkg[1]; exit } }')
    if [ -z "$owner" ]; then
      echo "$lib: no installed package has it"; bad=1; continue
    fi
    printf '%-28s %s\n' "$lib" "$owner"
    grep -qxF "$owner" <<<"$allowed" || { echo "  $owner is not in Depends"; bad=1; }
  done
  [ $bad -eq 0 ] || fail "libraries without a package in Depends"
  ;;

desktop)
  entry=$root/usr/share/applications/$APP_ID.desktop
  desktop-file-validate "$entry" || fail "desktop-file-validate"
  while IFS= read -r line; do
    grep -qxF "$line" "$entry" || fail "'$line' is not in the desktop entry"
  done <<'LINES'
Version=1.4
Name=Velmora
Name[zh_CN]=Velmora 字幕制作
GenericName=Subtitle Maker
GenericName[zh_CN]=SRT字幕制作
Comment=Make SRT subtitles by ear: mark each line with F9/F10 while the media plays
Comment[zh_CN]=边听边做SRT字幕：播放音、视频时用F9/F10标记每一行
Exec=velmora %f
Categories=AudioVideo;AudioVideoEditing;
MimeType=application/x-subrip;text/vtt;
LINES
  for key in Keywords 'Keywords\[zh_CN\]'; do
    kw=$(grep -E "^$key=" "$entry") || fail "no $key"
    for word in 字幕 SRT subtitle; do
      grep -qE "[=;]$word;" <<<"$kw" || fail "$key lacks $word"
    done
  done
  # Types the desktop's shared-mime-info knows: none of our own invention.
  types=$(sed -n 's/^MimeType=//p' "$entry")
  IFS=';' read -ra types <<<"$types"
  for type in "${types[@]}"; do
    grep -qF "<mime-type type=\"$type\"" /usr/share/mime/packages/freedesktop.org.xml ||
      fail "shared-mime-info knows no type $type"
  done
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the icon $icon is not installed"
  ;;

icon)
  # The scalable icon looks like the bitmaps, which the program's own icon
  # code drew: rendered at their sizes, the pictures differ by a few
  # anti-aliased edge pixels at most (a missing shape gives an RMSE near 0.2).
  icons=$root/usr/share/icons/hicolor
  for size in 48 256; do
    rsvg-convert -w "$size" -h "$size" "$icons/scalable/apps/$APP_ID.svg" -o "$WORK/svg-$size.png"
    # compare exits with 1 for pictures that differ at all; the figure decides.
    rmse=$({ compare -metric RMSE "$WORK/svg-$size.png" "$icons/${size}x${size}/apps/$APP_ID.png" null: 2>&1 || true; } |
           sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
    echo "$size px: RMSE $rmse"
    awk -v e="$rmse" 'BEGIN { exit !(e != "" && e < 0.02) }' || fail "the SVG does not look like the $size px icon"
  done
  ;;

appstream)
  meta=$root/usr/share/metainfo/$APP_ID.metainfo.xml
  appstreamcli validate --no-net --pedantic "$meta" || fail "appstreamcli validate"
  grep -qE "<release version=\"$VERSION\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"" "$meta" || fail "no release $VERSION"
  grep -qF "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$meta" || fail "launchable"
  grep -qF "<project_license>GPL-3.0-or-later</project_license>" "$meta" || fail "project licence"
  ! grep -q '<screenshot' "$meta" || fail "screenshots without a web address"
  ;;

hardening)
  # Built as Debian builds its packages, for the /usr the package installs to.
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  module=$root/usr/lib/$multiarch/velmora/libvelmora_decoder.so
  [ -f "$module" ] || fail "the waveform module is not in /usr/lib/$multiarch/velmora"
  # Each listing is read whole: grep -q would end the pipe early, and with
  # pipefail the reader's broken pipe would fail the check.
  for elf in "$root/usr/bin/velmora" "$module"; do
    name=${elf#"$root"}
    headers=$(readelf -lW "$elf")
    dynamic=$(readelf -dW "$elf")
    symbols=$(readelf -sW --dyn-syms "$elf")
    grep -q GNU_RELRO <<<"$headers" || fail "$name has no RELRO"
    grep -qE 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "$name is not linked with BIND_NOW"
    grep -q __stack_chk_fail <<<"$symbols" || fail "$name has no stack protector"
  done
  # FORTIFY shows in a binary only where a libc call has a checked form,
  # which the program may not make: the compile flags say it.
  grep -q -- '-D_FORTIFY_SOURCE=' "$BUILD/app/CMakeFiles/velmora.dir/flags.make" ||
    fail "the program is not built with FORTIFY"
  strings=$(strings "$root/usr/bin/velmora")
  if grep -F /usr/local <<<"$strings"; then fail "the program looks for its files under /usr/local"; fi
  # No maintainer scripts: a private module needs no ldconfig.
  control=$(dpkg-deb -I "$(the_deb)")
  if grep -E ' (postinst|postrm) ' <<<"$control"; then fail "maintainer scripts"; fi
  ;;

manpage)
  page=$root/usr/share/man/man1/velmora.1.gz
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man"
  [ -z "$out" ] || { echo "$out"; fail "man page warnings"; }
  zcat "$page" | grep -qF "Velmora $VERSION" || fail "the man page's version"
  ;;

lintian)
  deb=$(the_deb)
  set +e
  lintian --no-cfg "$deb" >"$WORK/lintian.txt" 2>&1
  set -e
  cat "$WORK/lintian.txt"
  if grep -qE '^[EW]:' "$WORK/lintian.txt"; then fail "lintian reports errors or warnings"; fi
  ;;

*)
  fail "unknown check $check"
  ;;
esac
echo "ok: $check"
