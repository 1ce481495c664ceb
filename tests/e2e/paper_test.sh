# The paper end to end with no terminal: --paper, TFPAPER and the system's
# paper (libpaper's PAPERSIZE) give the virtual printer's PDF page size, the
# laser's page-size command in the printer stream, the dot-matrix form
# length, and the lines per mini-page of the crunched file; Letter is the
# paper of a system that names none.
#   bash paper_test.sh <path-to-tersefile> <source-dir>
set -u
PROG=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
WORK=$(mktemp -d /tmp/tf-paper.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

fail() {
  echo "FAIL paper_test: $*" >&2
  [ -s err ] && { echo "---- err"; head -c 2000 err; echo; } >&2
  exit 1
}

DATA=$WORK/data
mkdir -p "$DATA"
# Enough for three blocks on every paper.
for i in $(seq 1 400); do echo "Line $i of the document."; done > doc.txt

NO_TTY=()
command -v setsid > /dev/null && NO_TTY=(setsid -w)
HAVE_PDFINFO=1
command -v pdfinfo > /dev/null || HAVE_PDFINFO=0

# run [ENV=VALUE...] -- ARGS...: tersefile ARGS with the private data
# directory, no terminal and no paper of the machine's (no /etc/papersize):
# only what the case sets; standard error in err, the status in $STATUS.
run() {
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  env -u TFPRINTER -u TFLINE -u TFLENGTH -u TFPAPER -u PAPERSIZE PAPERCONF="$WORK/no-papersize" \
    TERSEFIL="$DATA" "${envs[@]}" "${NO_TTY[@]}" "$PROG" "$@" < /dev/null > /dev/null 2> err
  STATUS=$?
}

expect_status() { [ "$STATUS" = "$1" ] || fail "$2: exit status $STATUS, expected $1"; }

# block_lines FILE: the lines of a crunched file's first block (its header
# to the next header).
block_lines() {
  grep -an 'Tersefile Page' "$1" | head -2 | cut -d: -f1 | { read -r a; read -r b; echo $((b - a)); }
}

# page_size PDF: "WIDTH x HEIGHT" in whole points, as pdfinfo gives them.
page_size() {
  pdfinfo "$1" | awk '/^Page size:/ { printf "%.0f x %.0f\n", $3, $5 }'
}

# crunch NAME PRINTER [ENV=VALUE...] [-- OPTIONS...]: a batch run of doc.txt
# on printer type PRINTER into NAME.prn (a PDF for NAME.pdf) and NAME.tmp.
crunch() {
  local name=$1 printer=$2 envs=() output=$1.prn
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do envs+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  case $name in *.pdf) output=$name ;; esac
  rm -f "$output" "$name.tmp"
  run "${envs[@]}" -- --batch -q -p "$printer" -o "$output" --crunched "$name.tmp" "$@" doc.txt
  expect_status 0 "$name"
  [ ! -s err ] || fail "$name: said something"
}

# --- Letter, the paper of a system that names none: the stream of the
# program before there was a paper to choose.  PAPERSIZE=letter, --paper
# letter and TFPAPER=letter over a system's A4 give the same bytes.
for printer in 1 4; do
  crunch letter$printer $printer
  [ "$(block_lines letter$printer.tmp)" = "$([ $printer = 4 ] && echo 59 || echo 53)" ] ||
    fail "type $printer on Letter: blocks of $(block_lines letter$printer.tmp) lines"
  grep -qaE $'\e&l[0-9]+A|\eC' letter$printer.prn && fail "type $printer on Letter: a paper command was sent"
  for how in "PAPERSIZE=letter" "PAPERSIZE=a4 -- --paper letter" "PAPERSIZE=a4 TFPAPER=letter"; do
    # shellcheck disable=SC2086
    crunch same $printer $how
    cmp -s letter$printer.prn same.prn || fail "type $printer, $how: the stream differs from Letter's"
    cmp -s letter$printer.tmp same.tmp || fail "type $printer, $how: the crunched file differs from Letter's"
  done
done

# --- A4 and Legal, from the system and from --paper: the blocks of the
# paper's lines per mini-page, the laser's page size and the dot-matrix form
# length after the set-up strings.
check_paper() {  # NAME LINES COMMAND (the set-up's end and the command, as a Perl pattern)
  [ "$(block_lines "$1.tmp")" = "$(($2 + 4))" ] || fail "$1: blocks of $(block_lines "$1.tmp") lines, not $2 + 4"
  grep -qaP "$3" "$1.prn" || fail "$1: no paper command after the set-up strings"
}
crunch a4-laser 4 PAPERSIZE=a4
check_paper a4-laser 59 '\x1b\(1333X\x1b&l12D\x1b&l26A'
crunch a4-epson 1 -- --paper a4
check_paper a4-epson 52 '\x1bS0\x1b1\x1bCx'
crunch legal-laser 4 -- --paper LEGAL
check_paper legal-laser 73 '\x1b&l12D\x1b&l3A'
crunch legal-epson 3 PAPERSIZE=legal
check_paper legal-epson 64 '\x1bS\x01\x1bC\x00\x0e'
# A number of lines the user set stays.
crunch set-lines 1 PAPERSIZE=legal -- --lines 40
[ "$(block_lines set-lines.tmp)" = 44 ] || fail "--lines 40 on Legal: blocks of $(block_lines set-lines.tmp) lines"

# --- the virtual printer's sheets, and --render of a captured stream.
if [ "$HAVE_PDFINFO" = 1 ]; then
  crunch a4.pdf 4 PAPERSIZE=a4
  [ "$(page_size a4.pdf)" = "595 x 842" ] || fail "PAPERSIZE=a4: pages of $(page_size a4.pdf)"
  crunch a4p.pdf 1 -- --paper a4
  [ "$(page_size a4p.pdf)" = "595 x 842" ] || fail "--paper a4: pages of $(page_size a4p.pdf)"
  crunch legal.pdf 2 TFPAPER=legal PAPERSIZE=a4
  [ "$(page_size legal.pdf)" = "612 x 1008" ] || fail "TFPAPER=legal: pages of $(page_size legal.pdf)"
  crunch letter.pdf 4
  [ "$(page_size letter.pdf)" = "612 x 792" ] || fail "no paper: pages of $(page_size letter.pdf)"
  [ "$(pdfinfo a4.pdf | awk '/^Pages:/ { print $2 }')" = 2 ] || fail "the A4 laser sheets are not two"

  run -- --render a4-laser.prn r.pdf --printer 4 --paper a4
  expect_status 0 "--render --paper a4"
  [ "$(page_size r.pdf)" = "595 x 842" ] || fail "--render --paper a4: pages of $(page_size r.pdf)"
  [ ! -s err ] || fail "--render of an A4 stream on A4 said something"
  run PAPERSIZE=legal -- --render legal-epson.prn r.pdf --printer 3
  expect_status 0 "--render on the system's Legal"
  [ "$(page_size r.pdf)" = "612 x 1008" ] || fail "--render on PAPERSIZE=legal: pages of $(page_size r.pdf)"
  # An A4 stream drawn on Letter sheets: told, and printed.
  run -- --render a4-laser.prn r.pdf --printer 4
  expect_status 0 "--render of an A4 stream on Letter"
  [ "$(grep -c 'asks for A4 paper' err)" = 1 ] || fail "an A4 stream on Letter sheets was not told once"
fi

# --- names that are no paper.
run -- --batch -p 1 -o bad.prn --paper a5 doc.txt
expect_status 2 "--paper a5"
grep -q -- '--paper a5: the paper is a4, letter or legal' err || fail "--paper a5 does not list the names"
[ ! -e bad.prn ] || fail "--paper a5 printed"
run -- --render a4-laser.prn bad.pdf --printer 4 --paper b5
expect_status 2 "--render --paper b5"
grep -q -- '--paper b5: the paper is a4, letter or legal' err || fail "--render --paper b5 does not list the names"
[ ! -e bad.pdf ] || fail "--render --paper b5 drew"
# An unknown TFPAPER: said once for the whole run, and Letter it is.
cp doc.txt doc2.txt
run TFPAPER=A5 PAPERSIZE=a4 -- --batch -p 1 -o tf.prn --crunched tf.tmp doc.txt doc2.txt
expect_status 0 "TFPAPER=A5"
[ "$(grep -c 'TFPAPER=A5 is not a paper: A4, Letter or Legal. Printing on Letter.' err)" = 1 ] ||
  fail "TFPAPER=A5 was not said once"
[ "$(block_lines tf.tmp)" = 53 ] || fail "TFPAPER=A5: not on Letter"
grep -qaE $'\e&l[0-9]+A|\eC' tf.prn && fail "TFPAPER=A5: a paper command was sent"

echo "PASS paper_test"
