#!/usr/bin/env bash
# The Windows installer as a user meets it, under wine in a prefix of its
# own: an older version installed first, then this one over it (one entry
# left in the list of installed programs, with this version and publisher),
# the programs and the Start-menu shortcut where they belong, a file split
# with the installed linesieve-cli, the installed window started from the
# shortcut and closed, and after removal nothing of it left.
# Usage: installer_check.sh NEW.msi OLD.msi   (wine, Xvfb, xdotool installed)
set -euo pipefail
new_msi=$(realpath "$1")
old_msi=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
wait_tenths=300
source "$here/../x11_driving.sh"
export WINEPREFIX="$work/prefix" LOCPATH="$work/locale" HOME="$work/home"
# No menu entries or file types of the host's desktop from the prefix.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8
mkdir -p "$HOME"
stop_prefix() { bash "$here/wine-prefix.sh" stop; cleanup; }
trap stop_prefix EXIT
bash "$here/wine-prefix.sh" start
export DISPLAY=":$(cat "$WINEPREFIX.display")"

folder="$WINEPREFIX/drive_c/Program Files/linesieve"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
entries() { wine reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r'; }
shortcuts() { find "$WINEPREFIX/drive_c" -iname 'linesieve*.lnk'; }

wine msiexec /i "$old_msi" /qn || fail "the older version did not install"
wine msiexec /i "$new_msi" /qn || fail "the installer failed"
listed=$(entries)
[ "$(grep -c 'DisplayName *REG_SZ *linesieve$' <<<"$listed")" -eq 1 ] ||
  fail "not one entry in the list of installed programs after the upgrade"
version=$(sed -n 's/^ *DisplayVersion *REG_SZ *//p' <<<"$listed" | sort -u)
[ "$version" = "$(basename "$new_msi" | sed 's/^linesieve-\(.*\)-windows-x64\.msi$/\1/')" ] ||
  fail "installed version $version"
grep -q 'Publisher *REG_SZ *The linesieve developers$' <<<"$listed" || fail "no publisher"
for file in linesieve.exe linesieve-cli.exe README.txt LICENSE.txt; do
  [ -s "$folder/$file" ] || fail "$file not installed"
done
shortcut=$(shortcuts)
[ "$(wc -l <<<"$shortcut")" -eq 1 ] && [ -s "$shortcut" ] || fail "no Start-menu shortcut"
case "$shortcut" in */Start\ Menu/Programs/linesieve.lnk) ;; *) fail "shortcut at $shortcut" ;; esac

printf 'keep\r\n  drop me\n' >"$work/in.txt"
wine "C:\\Program Files\\linesieve\\linesieve-cli.exe" drop 'Z:'"${work//\//\\}"'\in.txt' ||
  fail "the installed linesieve-cli failed"
same_bytes "$work/in.txtedit.txt" 'keep\r\n' && same_bytes "$work/in.txt\$del.txt" 'drop me\r\n' ||
  fail "the installed linesieve-cli split wrongly"

# The installed program running in this prefix: a process started from the
# shortcut is no child of this script.
installed_ended() {
  local pid
  for pid in $(pgrep -f 'Program Files.linesieve.linesieve\.exe'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 1
  done
  return 0
}
# The window from its shortcut, closed with Alt+F4; the program must end,
# or it would hold its file against removal.
wine start /unix "$shortcut" >/dev/null 2>&1 || fail "the shortcut did not start"
wait_until "the installed window" has_window '^Выполох ;\)$'
xdotool windowfocus --sync "$(window_named '^Выполох ;\)$')"
sleep 0.3
xdotool key alt+F4
wait_until "the window to close" no_window '^Выполох ;\)$'
wait_until "the installed program to end" installed_ended

wine msiexec /x "$new_msi" /qn || fail "removal failed"
[ ! -e "$folder" ] || fail "left after removal: $(find "$folder")"
[ -z "$(shortcuts)" ] || fail "shortcut left after removal"
! grep -qi 'linesieve' <<<"$(entries)" || fail "still in the list of installed programs"
echo "installer under wine: installed over an older version, used and removed"
