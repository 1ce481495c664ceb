# Batch mode end to end with no terminal at all: the program runs in a
# session of its own (no controlling terminal) with standard input, output
# and error on files and pipes.  Each case checks the crunched file
# (--crunched), the printer stream (--output FILE), standard output, standard
# error and the exit status.
#   bash batch_mode_test.sh <path-to-tersefile> <source-dir>
set -u
PROG=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
SRC=$(cd "$2" && pwd)
WORK=$(mktemp -d /tmp/tf-batch.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

fail() {
  echo "FAIL batch_mode_test: $*" >&2
  for f in out err; do [ -s "$WORK/$f" ] && { echo "---- $f"; head -c 2000 "$WORK/$f"; echo; } >&2; done
  exit 1
}

DATA=$WORK/data
TMP=$WORK/tmp
mkdir -p "$DATA" "$TMP"
printf '1\r\n' > "$DATA/PRINTER.DAT"
printf 'Hello world.\n\n\n\nSecond\tline.\n' > doc.txt
# Long lines to wrap, runs of empty lines, a tab, a character above 127 (the
# graphics flag's concern), enough lines for several blocks of 10.
{
  for i in $(seq 1 30); do
    printf 'Line %d of the table document, long enough to wrap at thirty columns or so.\n' "$i"
    [ $((i % 7)) = 0 ] && printf '\n\n\n'
  done
  printf 'Caf\xc3\xa9 au lait\tand a tab.\n'
} > table.txt

NO_TTY=()
command -v setsid > /dev/null && NO_TTY=(setsid -w)

# run [ENV=VALUE...] -- ARGS...: tersefile --batch ARGS with the private data
# directory, no terminal, standard input from $IN (/dev/null unless set);
# standard output in out, standard error in err, the status in $STATUS.  No
# run may leave a temporary file behind.
run() {
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  env -u TFPRINTER -u TFLINE -u TFLENGTH TERSEFIL="$DATA" TMPDIR="$TMP" "${envs[@]}" \
    "${NO_TTY[@]}" "$PROG" --batch "$@" < "${IN:-/dev/null}" > out 2> err
  STATUS=$?
  [ -z "$(ls -A "$TMP")" ] || fail "a temporary file was left: $(ls "$TMP")"
}

expect_status() { [ "$STATUS" = "$1" ] || fail "$2: exit status $STATUS, expected $1"; }

# settings FILE WRAP LINES GRAPHICS COLUMNS MARGIN: a settings file.
settings() {
  printf ' %s \r\n %s \r\n%s/\r\n%s\r\n%s\r\n%s\r\n' "$2" "$3" "$DATA" "$4" "$5" "$6" > "$1"
}

# --- the default run, byte for byte: what automatic mode makes of doc.txt.
source "$(dirname "$0")/fixtures.sh"
expected_crunch > expected.tmp
{ printf '%s%s' "$SETUP" "$SETUP"; cat expected.tmp; } > expected.prn
run -- doc.txt --crunched c.tmp --output p.prn
expect_status 0 "default run"
cmp -s expected.tmp c.tmp || fail "the crunched file differs from automatic mode's"
cmp -s expected.prn p.prn || fail "the printer stream differs from automatic mode's"
[ ! -s out ] || fail "the default run wrote to standard output"
# Standard error has the document's summary line, and nothing else.
[ "$(cat err)" = "doc.txt: 1 sheet (saved no pages) on p.prn" ] || fail "the default run's summary line"
run -- -q doc.txt --crunched c.tmp --output p.prn
expect_status 0 "a quiet run"
cmp -s expected.prn p.prn || fail "a quiet run printed otherwise"
[ ! -s out ] && [ ! -s err ] || fail "-q left a line on standard output or error"
[ ! -e "$DATA/TERSEFIL.CFG" ] && [ ! -e tersefil.tmp ] && [ ! -e tersefile.prn ] ||
  fail "the default run wrote a file of its own"

# --- every printer target takes the same stream: --output FILE, standard
# output, a command, TFPRINTER.
for target in "-o -" "-o |cat>t.prn" "TFPRINTER=t.prn" "-o t.prn TFPRINTER=elsewhere.prn"; do
  rm -f t.prn
  opts=() envs=()
  for w in $target; do
    case $w in *=*) envs+=("$w") ;; *) opts+=("$w") ;; esac
  done
  run "${envs[@]}" -- doc.txt "${opts[@]}"
  expect_status 0 "target $target"
  got=t.prn
  [ "$target" = "-o -" ] && got=out
  cmp -s expected.prn "$got" || fail "target $target: the stream differs"
  [ ! -e elsewhere.prn ] || fail "target $target: --output did not override TFPRINTER"
done

# --- each option as the setting it overrides: a run with the option over a
# settings file of defaults gives what a run with the setting saved gives,
# and differs from the defaults; the settings files stay as they were.
#   options | wrap lines graphics columns margin | PRINTER.DAT
CASES=(
  "                        | 0 0 ON] 2-COL] OFF] | 1"
  "--columns 1             | 0 0 ON] 1-COL] OFF] | 1"
  "--wrap 30               | 30 0 ON] 2-COL] OFF] | 1"
  "--lines 10              | 0 10 ON] 2-COL] OFF] | 1"
  "--margin                | 0 0 ON] 2-COL] ON] | 1"
  "--graphics no           | 0 0 OFF] 2-COL] OFF] | 1"
  "--printer 2             | 0 0 ON] 2-COL] OFF] | 2"
  "-p4                     | 0 0 ON] 2-COL] OFF] | 4"
  "--columns=1 --wrap 40 --lines=20 --margin --graphics=no -p 3 | 40 20 OFF] 1-COL] ON] | 3"
)
settings defaults.cfg 0 0 'ON]' '2-COL]' 'OFF]'
for c in "${CASES[@]}"; do
  IFS='|' read -r opts saved printer <<< "$c"
  read -r wrap lines graphics columns margin <<< "$saved"
  printer=$(echo $printer)
  name="case \"$(echo $opts)\""

  cp defaults.cfg "$DATA/TERSEFIL.CFG"
  run -- table.txt $opts --crunched opt.tmp -o opt.prn
  expect_status 0 "$name with the option"
  cmp -s defaults.cfg "$DATA/TERSEFIL.CFG" || fail "$name: the settings file changed"
  [ "$(cat "$DATA/PRINTER.DAT")" = $'1\r' ] || fail "$name: PRINTER.DAT changed"

  settings "$DATA/TERSEFIL.CFG" "$wrap" "$lines" "$graphics" "$columns" "$margin"
  printf '%s\r\n' "$printer" > "$DATA/PRINTER.DAT"
  rm -f saved.prn
  run -- table.txt --crunched saved.tmp -o saved.prn
  expect_status 0 "$name with the setting saved"
  printf '1\r\n' > "$DATA/PRINTER.DAT"

  cmp -s opt.tmp saved.tmp || fail "$name: the crunched file is not the saved setting's"
  cmp -s opt.prn saved.prn || fail "$name: the printer stream is not the saved setting's"
  if [ -z "$(echo $opts)" ]; then
    cp opt.tmp default.tmp
    cp opt.prn default.prn
  else
    ! cmp -s opt.prn default.prn || fail "$name: the option changed nothing"
  fi
  rm -f opt.prn
done
rm -f "$DATA/TERSEFIL.CFG"

# The laser printer: its soft font opens the job of every document (the
# data directory has none: the build's own program takes the source tree's),
# and the reset ends the run.
FONT=$SRC/data/TINY3.SFP
run -- -p 4 doc.txt doc.txt -o laser.prn
expect_status 0 "laser run"
cmp -s -n "$(stat -c %s "$FONT")" "$FONT" laser.prn || fail "the laser stream does not begin with the font"
[ "$(grep -c -a -F "$(head -c 12 "$FONT")" laser.prn)" = 2 ] || fail "the font is not sent once per document"
[ "$(tail -c 4 laser.prn | od -An -tx1 | tr -d ' ')" = 1b450d0a ] || fail "the laser stream does not end in the reset"
# With its font found, the laser printer leaves graphics on: the crunched
# file keeps the é of table.txt.
run -- -p 4 table.txt --crunched laser.tmp -o laser-table.prn
expect_status 0 "laser run of table.txt"
grep -q 'Café au lait' laser.tmp || fail "the laser printer with its font turned graphics off"

# --- standard input, from a pipe: the document's lines as from the file;
# the headers name it /DEV/STDIN.
cat doc.txt | env -u TFPRINTER TERSEFIL="$DATA" TMPDIR="$TMP" "${NO_TTY[@]}" "$PROG" --batch - \
  --crunched stdin.tmp -o stdin.prn > out 2> err
STATUS=$?
expect_status 0 "standard input"
head -1 stdin.tmp | grep -qF -- '-- /DEV/STDIN' || fail "the header does not name standard input"
cmp -s <(tail -n +2 expected.tmp) <(tail -n +2 stdin.tmp) || fail "standard input crunched differently"
# No document at all is standard input, as for other filters.
cat doc.txt | env -u TFPRINTER TERSEFIL="$DATA" TMPDIR="$TMP" "${NO_TTY[@]}" "$PROG" --batch \
  --crunched nodoc.tmp -o nodoc.prn > out 2> err
STATUS=$?
expect_status 0 "no document"
cmp -s stdin.tmp nodoc.tmp && cmp -s stdin.prn nodoc.prn || fail "no document did not read standard input"

# --- a reader of standard output that closes it early ends the run quietly,
# with the status of a broken pipe, and nothing left behind.
seq -f 'Line %g of a document longer than any pipe holds.' 5000 > long.txt
env -u TFPRINTER TERSEFIL="$DATA" TMPDIR="$TMP" "${NO_TTY[@]}" "$PROG" --batch long.txt doc.txt -o - \
  < /dev/null 2> err | head -c 100 > head.out
STATUS=${PIPESTATUS[0]}
expect_status 141 "a reader that closed standard output"
[ "$(wc -c < head.out)" = 100 ] || fail "the reader did not get its 100 bytes"
[ ! -s err ] || fail "a closed reader was not a quiet end"
[ -z "$(ls -A "$TMP")" ] || fail "a closed reader left a temporary file: $(ls "$TMP")"

# --- sheets as PostScript and SVG, as PDF and PNG: never a printer stream
# under a name that asks for something else.
run -- doc.txt -o sheets.ps
expect_status 0 "PostScript output"
[ "$(head -c 10 sheets.ps)" = '%!PS-Adobe' ] || fail "-o sheets.ps is not PostScript"
run -- doc.txt -o sheets.svg
expect_status 0 "SVG output"
[ "$(head -c 5 sheets-1.svg)" = '<?xml' ] && grep -q '</svg>' sheets-1.svg || fail "-o sheets.svg gave no SVG sheet"
[ ! -e sheets-2.svg ] && [ ! -e sheets.svg ] || fail "one sheet made more than sheets-1.svg"

# --- several documents, some unreadable: each unreadable one is told on
# standard error, the others are printed one after another, exit status 1.
run -- doc.txt -o a.prn
cp a.prn one.prn
run -- table.txt -o b.prn
mkdir -p adir
run -- doc.txt missing.txt adir table.txt -o several.prn
expect_status 1 "several documents"
cmp -s <(cat one.prn b.prn) several.prn || fail "the readable documents were not all printed"
[ "$(wc -l < err)" = 4 ] || fail "several documents: expected two messages and two summaries"
grep -qxF 'doc.txt: 1 sheet (saved no pages) on several.prn' err &&
  grep -qxF 'table.txt: 1 sheet (saved no pages) on several.prn' err || fail "the summaries of the printed documents"
grep -qxF 'tersefile: missing.txt: Error in automatic execution! Probable cause is invalid file specification. (No such file or directory)' err ||
  fail "the missing document's message"
grep -qxF 'tersefile: adir: Error in automatic execution! Probable cause is invalid file specification. (Is a directory)' err ||
  fail "the directory's message"

# --- --report: the figures the crunch report shows for the same documents
# (a 1,000-line document in two columns, ten lines in one column).
seq -f 'Line %g.' 1000 > thousand.txt
seq -f 'Line %g.' 10 > ten.txt
run -- thousand.txt --report -o r.prn
expect_status 0 "report, two columns"
diff <(printf '%s\n' 'Document: thousand.txt' 'Original file lines: 1001' 'Original file pages: 16' \
  'Tersefile lines: 1050' 'Tersefile pages: 6' 'Number of wraps: 0' 'Blank lines out: 0' 'Pages saved: 10' \
  'Characters the printer cannot print: 0') out ||
  fail "the two-column report"
run -- --columns 1 ten.txt doc.txt --report -o r.prn
expect_status 0 "report, one column"
diff <(printf '%s\n' 'Document: ten.txt' 'Original file lines: 11' 'Original file pages: 1' \
  'Tersefile lines: 50' 'Tersefile pages: 1' 'Number of wraps: 0' 'Blank lines out: 0' 'Pages saved: 0' \
  'Characters the printer cannot print: 0' 'Document: doc.txt' 'Original file lines: 6' 'Original file pages: 1' 'Tersefile lines: 50' \
  'Tersefile pages: 1' 'Number of wraps: 0' 'Blank lines out: 2' 'Pages saved: 0' \
  'Characters the printer cannot print: 0') out ||
  fail "the one-column report of two documents"

# --- stand-ins: what a printer cannot print is counted and told, on standard
# error and in --report.  The dot-matrix printer prints é from code page 437,
# ő as its closest form o and the emoji as "??"; the laser printer has fonts
# for all but the emoji.  A missing font package is named.
printf 'caf\xc3\xa9 \xc5\x91 \xf0\x9f\x98\x80 \xe6\xbc\xa2\n' > chars.txt
run -- -p 1 chars.txt --report -o s.prn
expect_status 0 "stand-ins on the dot-matrix printer"
grep -qxF 'tersefile: chars.txt: 3 characters printed as stand-ins (the printer has no U+0151 U+1F600 U+6F22)' err ||
  fail "the dot-matrix printer's stand-in line"
grep -qxF 'Characters the printer cannot print: 3' out || fail "the dot-matrix report's count"
LC_ALL=C grep -aq $'caf\x82 o ?? ??' s.prn || fail "the dot-matrix printer's closest forms"
run -- -p 4 chars.txt --report -o s.prn
expect_status 0 "stand-ins on the laser printer"
grep -qxF 'tersefile: chars.txt: 1 character printed as a stand-in (no font has U+1F600)' err ||
  fail "the laser printer's stand-in line"
grep -qxF 'Characters the printer cannot print: 1' out || fail "the laser report's count"
mkdir -p nofonts
run TFFONTDIR="$WORK/nofonts" -- -p 4 chars.txt --report -o s.prn
expect_status 0 "the laser printer without its font packages"
grep -q 'install xfonts-base' err || fail "the missing font package is not named: $(cat err)"
grep -q '^Missing font packages: ' out || fail "the report names no missing package"

# --- usage errors: exit status 2, a message, nothing printed or crunched.
USAGE=(
  "doc.txt --bogus"
  "doc.txt --printer"
  "doc.txt -p 9"
  "doc.txt --columns 3"
  "doc.txt --wrap 256"
  "doc.txt --lines 1"
  "doc.txt --graphics maybe"
  "doc.txt --margin=yes"
  "doc.txt -o u.txt"
  "doc.txt --report -o -"
  "doc.txt NO-PRINTER-DAT"
)
for u in "${USAGE[@]}"; do
  args=()
  for w in $u; do [ "$w" = NO-PRINTER-DAT ] && mv "$DATA/PRINTER.DAT" "$WORK/" || args+=("$w"); done
  rm -f u.prn u.tmp
  run -- -o u.prn --crunched u.tmp "${args[@]}"
  [ -e "$WORK/PRINTER.DAT" ] && mv "$WORK/PRINTER.DAT" "$DATA/"
  expect_status 2 "usage \"$u\""
  grep -q '^tersefile: ' err || fail "usage \"$u\": no message"
  [ ! -e u.prn ] && [ ! -e u.tmp ] && [ ! -s out ] || fail "usage \"$u\": something was printed"
done
grep -qF -- '--printer' err || fail "without PRINTER.DAT the message does not point at --printer"

# --- a printer that cannot be written: a message, exit status 1, nothing
# left behind; a document whose job fails leaves a printer file as it was.
run -- doc.txt -o "$WORK/no/such/dir/x.prn"
expect_status 1 "unwritable output"
grep -qF "(${WORK}/no/such/dir/x.prn: No such file or directory)" err || fail "unwritable output: no reason told"
[ ! -e "$WORK/no" ] || fail "unwritable output: something was made"
printf 'before' > kept.prn
run -- doc.txt --crunched /dev/full -o kept.prn
expect_status 1 "crunched file on a full device"
[ "$(cat kept.prn)" = before ] || fail "a failed document left part of its job in the printer file"

# --- a signal ends the run with the temporary crunched file removed.  The
# printer is a FIFO nobody reads, so the run waits with the crunched file
# open.
mkfifo fifo
for sig in INT:130 TERM:143 HUP:129; do
  env TERSEFIL="$DATA" TMPDIR="$TMP" env --default-signal=INT,TERM,HUP "$PROG" --batch doc.txt -o fifo \
    < /dev/null > out 2> err &
  pid=$!
  for ((i = 0; i < 500; i++)); do
    [ -n "$(ls -A "$TMP")" ] && break
    sleep 0.01
  done
  tmpfile=$(ls -A "$TMP")
  [ -n "$tmpfile" ] || fail "$sig: no temporary crunched file appeared"
  [ "$(stat -c %a "$TMP/$tmpfile")" = 600 ] || fail "the temporary crunched file is not private"
  sleep 0.2
  kill -s "${sig%:*}" "$pid"
  wait "$pid"
  status=$?
  [ "$status" = "${sig#*:}" ] || fail "$sig: exit status $status, expected ${sig#*:}"
  [ -z "$(ls -A "$TMP")" ] || fail "$sig: the temporary crunched file was left"
done

echo "PASS batch_mode_test"
