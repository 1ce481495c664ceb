# An install works out of the box under any prefix: the build installed with
# cmake --install into a fresh prefix, as a distribution would have it (the
# program stripped, the manual and the bash completion where man and
# bash-completion look), and the installed program, run in batch mode for
# the laser printer with a data directory that has no soft font, sends the
# font that the install put beside it.  Without that one the font is not
# found, though the source tree still has its own: only the build's own
# program looks there.
#   bash install_test.sh <path-to-tersefile> <source-dir>
set -u
PROG=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
SRC=$(cd "$2" && pwd)
WORK=$(mktemp -d /tmp/tf-install.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

fail() {
  echo "FAIL install_test: $*" >&2
  [ -s err ] && cat err >&2
  exit 1
}

"${CMAKE:-cmake}" --install "$(dirname "$PROG")" --prefix "$WORK/prefix" > install.log 2>&1 ||
  fail "cmake --install failed: $(cat install.log)"
INSTALLED=$WORK/prefix/bin/tersefile
SHARED=$WORK/prefix/share/tersefile/TINY3.SFP
COMPLETION=$WORK/prefix/share/bash-completion/completions/tersefile
for f in "$INSTALLED" "$SHARED" "$WORK/prefix/share/man/man1/tersefile.1" "$COMPLETION"; do
  [ -f "$f" ] || fail "the install has no $f"
done
cmp -s "$SRC/data/TINY3.SFP" "$SHARED" || fail "the installed font is not data/TINY3.SFP"
cmp -s "$SRC/completions/tersefile" "$COMPLETION" || fail "the installed completion is not completions/tersefile"
# Stripped: no symbol table and no debugging sections, though the build's
# own program has them.
sections=$(readelf -S -W "$INSTALLED") || fail "readelf cannot read the installed program"
! grep -qE '\.(symtab|debug_info)' <<< "$sections" || fail "the installed program is not stripped"
readelf -S -W "$PROG" | grep -qE '\.(symtab|debug_info)' || fail "the build's program has no symbols to strip"

mkdir data
printf 'Hello world.\n' > doc.txt
laser_run() {
  rm -f out.prn
  env -u TFPRINTER TERSEFIL="$WORK/data" "$INSTALLED" --batch -p 4 doc.txt -o out.prn < /dev/null > out 2> err
}

laser_run || fail "the installed program failed"
[ "$(cat err)" = "doc.txt: 1 sheet (saved no pages) on out.prn" ] || fail "the installed program complained"
cmp -s -n "$(stat -c %s "$SHARED")" "$SHARED" out.prn || fail "the printer stream does not begin with the installed font"

rm "$SHARED"
laser_run || fail "the installed program failed without its font"
grep -qxF 'tersefile: doc.txt: FONT FILE, TINY3.SFP, NOT FOUND! CHECK YOUR SETUP!' err ||
  fail "no font and no message"
[ "$(head -c 8 out.prn)" = $'\e(1333X\e' ] || fail "without a font the stream should begin with the set-up strings"

echo "PASS install_test"
