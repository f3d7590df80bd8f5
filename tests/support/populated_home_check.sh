#!/usr/bin/env bash
# Runs whole test programs as a player would run `make test`: with a home that holds presets of their
# own (usable ones that sort before and after the factory list's neighbours, another product's file and
# a damaged one) and settings. The programs must pass as they do in an empty home, and leave every file
# of that home as it was.
# Usage: populated_home_check.sh TEST_PROGRAM...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 TEST_PROGRAM..." >&2; exit 2; }
root=$(mktemp -d "${TMPDIR:-/tmp}/tarn-populated-home-XXXXXX")
trap 'rm -rf "$root"' EXIT
home=$root/home
presets="$home/.local/share/ORBIS AUDIO/Tarn 480"
mkdir -p "$presets" "$home/.config" "$home/.vst3" "$home/.lv2"

preset() { # name, params
  printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<OrbisPreset product="Tarn 480" version="1">\r\n%s</OrbisPreset>\r\n' "$2" \
    > "$presets/$1.oapreset"
}
preset "Aardvark Hall" '  <param id="program" value="0.0"/>\r\n  <param id="time" value="12.0"/>\r\n'
preset "Vocal Dark Ballad" '  <param id="mix" value="0.4000000059604645"/>\r\n'
preset "zz My Echo" '  <param id="program" value="4.0"/>\r\n  <param id="echo" value="40.0"/>\r\n'
printf '<?xml version="1.0"?>\n<OrbisPreset product="Other 480" version="1"><param id="mix" value="1"/></OrbisPreset>\n' \
  > "$presets/Foreign.oapreset"
printf '<?xml version="1.0"?>\n<OrbisPreset product="Tarn 480" version="1"><param id="mix" val' > "$presets/Damaged.oapreset"
mkdir -p "$presets/Old folder"
preset "Old folder/Inner" '  <param id="mix" value="0.2"/>\r\n'
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES><VALUE name="audioSetup" val="x"/></PROPERTIES>\n' \
  > "$home/.config/Tarn 480.settings"

listing() { (cd "$home" && find . -printf '%y %m %p\n' | sort && find . -type f -exec sha256sum {} + | sort); }
listing > "$root/before"

status=0
for program in "$@"; do
  echo "== $(basename "$program") with a populated home"
  if ! env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      XDG_CACHE_HOME="$home/.cache" "$program" --gtest_brief=1; then
    echo "FAILED: $(basename "$program") fails with presets and settings in the home folder" >&2
    status=1
  fi
done

listing > "$root/after"
if ! diff -u "$root/before" "$root/after"; then
  echo "FAILED: the test programs changed the files of the home they ran in" >&2
  status=1
fi
exit $status
