#!/usr/bin/env bash
# End-to-end test of the Debian packages, as root (as on CI machines): builds them with
# scripts/package, checks them with lintian, installs them with apt-get, runs the installed
# player (its version, and an offline screenshot from an empty folder, which must find the
# installed data set), checks the desktop entry, metadata, icons and manual page with their
# validators, then purges the packages and checks that none of their files is left.
# It rebuilds everything, so it is a CI step of its own rather than part of scripts/test.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
fail() { echo "test_package: FAIL: $*" >&2; exit 1; }
step() { echo "test_package: $*" >&2; }
[ "$(id -u)" -eq 0 ] || fail "must run as root (it installs and purges packages)"

packages=(vantrelline vantrelline-data vantrelline-dbgsym)
apt_purge() { DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null 2>&1 || true; }
apt_purge

step "building the packages"
built_at=$SECONDS
printed="$("$root/scripts/package")" || fail "scripts/package failed"
step "scripts/package took $((SECONDS - built_at)) s"
mapfile -t debs < <(grep '\.deb$' <<<"$printed")
[ ${#debs[@]} -ge 2 ] || fail "scripts/package printed ${#debs[@]} .deb files"
player_deb="" data_deb=""
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || fail "$deb: printed but missing"
  case "$(dpkg-deb -f "$deb" Package)" in
    vantrelline) player_deb="$deb" ;;
    vantrelline-data) data_deb="$deb" ;;
  esac
done
[ -n "$player_deb" ] && [ -n "$data_deb" ] || fail "vantrelline or vantrelline-data was not built"
[ "$(dpkg-deb -f "$data_deb" Architecture)" = all ] || fail "vantrelline-data is not Architecture: all"

step "lintian"
lintian_out="$(lintian --pedantic --display-info "${debs[@]}" 2>&1 | grep -v 'running with root privileges' || true)"
[ -z "$lintian_out" ] || echo "$lintian_out" >&2
! grep -q '^[EW]:' <<<"$lintian_out" || fail "lintian reports errors or warnings"

step "installing"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$player_deb" "$data_deb" >/dev/null
trap apt_purge EXIT
mapfile -t installed < <(dpkg -L vantrelline vantrelline-data | sort -u)

player=/usr/games/vantrelline
[ -x "$player" ] || fail "$player is not installed"
version="$("$player" --version)"
[ "$version" = "vantrelline $(dpkg-query -W -f='${Version}' vantrelline)" ] || fail "--version printed '$version'"
[ -f /usr/share/games/vantrelline/music.mp3 ] || fail "the data set is not under /usr/share/games/vantrelline"

step "offline screenshot from an empty folder"
empty="$(mktemp -d)"
(cd "$empty" && SDL_AUDIODRIVER=dummy VANTRELLINE_NO_MESSAGE_BOXES=1 \
  "$player" --mode 320x240 --from 8000 --screenshot 8500:logo.png) || fail "the screenshot run failed"
[ "$(ls -A "$empty")" = logo.png ] || fail "the run left other files than logo.png: $(ls -A "$empty")"
# The logo frame is mostly black; its light is the logo picture read from the data set.
brightness="$(convert "$empty/logo.png" -colorspace Gray -format '%[fx:int(1000*mean)]' info:)"
[ "$brightness" -gt 5 ] || fail "the logo frame is black (mean brightness $brightness/1000)"
rm -rf "$empty"

step "validators"
desktop-file-validate /usr/share/applications/vantrelline.desktop || fail "desktop-file-validate"
grep -qx 'Exec=vantrelline' /usr/share/applications/vantrelline.desktop || fail "the entry does not start the setup dialog"
appstreamcli validate --no-net /usr/share/metainfo/org.tollervanquis.vantrelline.metainfo.xml >&2 || fail "appstreamcli validate"
for side in 48 64 128 256; do
  icon="/usr/share/icons/hicolor/${side}x${side}/apps/vantrelline.png"
  [ "$(identify -format '%m %wx%h' "$icon")" = "PNG ${side}x${side}" ] || fail "$icon is not a ${side}x${side} PNG"
done
manual="$(man -w 6 vantrelline)" || fail "man finds no vantrelline(6)"
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "man page warnings: $warnings"
"$root/tests/package/man_page_options.sh" "$player" "$manual" || fail "the man page lacks options"

step "purging"
trap - EXIT
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq vantrelline vantrelline-data >/dev/null
for path in "${installed[@]}"; do
  # Folders shared with other packages (/usr/share/icons/...) stay; our own ones are found below.
  [ -d "$path" ] && continue
  [ ! -e "$path" ] || fail "$path is left after the purge"
done
left="$(find /usr /etc /var -path '*vantrelline*' -not -path "$root/*" 2>/dev/null || true)"
[ -z "$left" ] || fail "left after the purge: $left"
step "ok"
