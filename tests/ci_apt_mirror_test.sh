#!/usr/bin/env bash
# The mirror that .ci/apt-mirror finds in apt folders laid out as machines
# have them: Debian's own sources in either format, next to other archives
# that also name their suite bookworm.
set -u
apt_mirror=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

failures=0
# check NAME EXPECTED: the folder $dir/NAME, what the script prints for it
# (nothing when it must fail).
check() {
  local name=$1 expected=$2 printed status
  printed=$(bash "$apt_mirror" "$dir/$name" 2>/dev/null)
  status=$?
  if [[ -n $expected && ($status -ne 0 || $printed != "$expected") ]] ||
    [[ -z $expected && ($status -eq 0 || -n $printed) ]]; then
    echo "FAILED: $name printed [$printed], status $status, expected [$expected]" >&2
    failures=$((failures + 1))
  fi
}
folder() { mkdir -p "$dir/$1/sources.list.d"; }
debian_sources() {  # FILE URI: Debian 12's deb822 file as its installer writes it
  printf 'Types: deb\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\nTypes: deb\nURIs: %s-security\nSuites: bookworm-security\nComponents: main\n' "$2" "$2" >"$1"
}

folder deb822
debian_sources "$dir/deb822/sources.list.d/debian.sources" http://one.invalid/debian
check deb822 http://one.invalid/debian

folder one-line
printf '# deb http://old.invalid/debian bookworm main\ndeb [signed-by=/k.gpg arch=amd64] http://one.invalid/debian bookworm main contrib\n' \
  >"$dir/one-line/sources.list"
check one-line http://one.invalid/debian

# Several sources name the suite: the first file's wins, and the script says
# so and succeeds.
folder both
printf 'deb http://one.invalid/debian bookworm main\n' >"$dir/both/sources.list"
debian_sources "$dir/both/sources.list.d/debian.sources" http://two.invalid/debian
printf 'deb http://three.invalid/debian bookworm main\n' >"$dir/both/sources.list.d/extra.list"
check both http://one.invalid/debian

# A vendor's archive names its suite bookworm too, but holds no Debian.
folder vendor
printf 'deb [arch=amd64 signed-by=/v.gpg] https://vendor.invalid/linux/debian bookworm stable\n' \
  >"$dir/vendor/sources.list.d/docker.list"
debian_sources "$dir/vendor/sources.list.d/debian.sources" http://one.invalid/debian
check vendor http://one.invalid/debian

folder disabled
printf 'Types: deb\nURIs: http://off.invalid/debian\nSuites: bookworm\nComponents: main\nEnabled: no\n\n' \
  >"$dir/disabled/sources.list.d/a.sources"
debian_sources "$dir/disabled/sources.list.d/debian.sources" http://one.invalid/debian
check disabled http://one.invalid/debian

folder none
printf 'deb http://one.invalid/debian bullseye main\ndeb-src http://one.invalid/debian bookworm main\n' \
  >"$dir/none/sources.list"
check none ''

exit $((failures > 0))
