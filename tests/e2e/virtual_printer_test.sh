# The virtual printer end to end: automatic mode with TFPRINTER naming a PDF,
# for each printer type, gives one page per sheet, and the first page's text
# where the printer's pitch and line spacing put it (read back with pdfinfo
# and pdftotext -bbox); the same stream rendered by --render gives the same
# pages; --render's refusals and its sheet limit; an output that cannot be
# written shows the printer message.
source "$(dirname "$0")/lib.sh"
tf_init "$@"

if ! command -v pdftotext > /dev/null || ! command -v pdfinfo > /dev/null; then
  echo "SKIP $TF_NAME: poppler-utils (pdfinfo, pdftotext) is not installed" >&2
  exit 0
fi

# 250 numbered lines: three mini-page blocks of two columns on every type,
# so two sheets.
for i in $(seq -w 1 250); do echo "line$i of the document"; done > "$TF_WORK/doc.txt"

pages_of() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }

# The first word of page 1 that is WORD: its xMin and yMin.
word_box() {
  pdftotext -f 1 -l 1 -bbox "$1" - |
    awk -v w="$2" -F'"' '/<word / { t = $0; sub(/.*">/, "", t); sub(/<\/word>.*/, "", t);
                                     if (t == w) { print $2, $4; exit } }'
}

near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(d < 0.01 && d > -0.01) }'; }

# type, x of the header's "Tersefile" (after one blank), distance from the
# header line to the first joined line (two lines down), in points.
check_type() {
  local type=$1 header_x=$2 two_lines=$3
  local data="$TF_WORK/data$type" pdf="$TF_WORK/out$type.pdf"
  mkdir -p "$data"
  printf '%s\r\n' "$type" > "$data/PRINTER.DAT"
  [ "$type" = 4 ] && cp "$TF_SRC/data/TINY3.SFP" "$data/"
  tf_start -e TERSEFIL="$data" -e TFPRINTER="$pdf" doc.txt
  tf_wait_for 'Make sure your printer is on and has paper!'
  tf_keys Enter
  tf_wait_exit 20
  tf_expect_status 0
  [ -s "$pdf" ] || tf_fail "type $type: no PDF"
  local pages
  pages=$(pages_of "$pdf")
  [ "$pages" = 2 ] || tf_fail "type $type: $pages pages, expected 2 sheets"
  read -r hx hy <<< "$(word_box "$pdf" Tersefile)"
  read -r lx ly <<< "$(word_box "$pdf" line001)"
  [ -n "$hx" ] && [ -n "$lx" ] || tf_fail "type $type: the first page's text was not found"
  near "$hx" "$header_x" || tf_fail "type $type: header at x $hx, expected $header_x"
  near "$lx" 18 || near "$lx" 18.24 || tf_fail "type $type: first line at x $lx, expected the left edge"
  near "$(awk -v a="$ly" -v b="$hy" 'BEGIN { print a - b }')" "$two_lines" ||
    tf_fail "type $type: first line $ly below the header at $hy, expected $two_lines points"
  # The printed stream of the same run, rendered from the command line.
  rm -f "$TF_WORK/stream.prn"
  tf_start -e TERSEFIL="$data" -e TFPRINTER="$TF_WORK/stream.prn" doc.txt
  tf_wait_for 'Make sure your printer is on and has paper!'
  tf_keys Enter
  tf_wait_exit 20
  "$TF_PROG" --render "$TF_WORK/stream.prn" "$TF_WORK/again$type.pdf" --printer "$type" ||
    tf_fail "type $type: --render failed"
  [ "$(pages_of "$TF_WORK/again$type.pdf")" = 2 ] || tf_fail "type $type: --render gave other pages"
}

# Elite condensed is 20 characters an inch (3.6 points), condensed pica 120/7
# (4.2 points), lines 7/72 inch; the laser's TINY3 is 12 dots of 300 a
# character from the page's quarter-inch edge, 12 lines an inch.
check_type 1 21.6 14
check_type 2 22.2 14
check_type 3 21.6 14
check_type 4 20.88 12

# PNG: one file a sheet.
"$TF_PROG" --render "$TF_WORK/stream.prn" "$TF_WORK/sheet.png" --printer 4 || tf_fail "--render to PNG failed"
[ -s "$TF_WORK/sheet-1.png" ] && [ -s "$TF_WORK/sheet-2.png" ] && [ ! -e "$TF_WORK/sheet-3.png" ] ||
  tf_fail "--render to PNG: not one file per sheet"

# Refusals: one line on standard error, a non-zero status.
expect_refusal() {
  local what=$1 pattern=$2
  shift 2
  local err status
  err=$("$TF_PROG" "$@" 2>&1 > /dev/null)
  status=$?
  [ "$status" -ne 0 ] || tf_fail "$what: exit status 0"
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || tf_fail "$what: not one line: $err"
  printf '%s' "$err" | grep -q -- "$pattern" || tf_fail "$what: message '$err' lacks '$pattern'"
}
expect_refusal "missing stream" "cannot read $TF_WORK/none.prn" --render "$TF_WORK/none.prn" "$TF_WORK/x.pdf" --printer 1
expect_refusal "unwritable output" "cannot write" --render "$TF_WORK/stream.prn" /nonexistent/dir/x.pdf --printer 1
expect_refusal "bad printer" "must be 1, 2, 3, 4 or 5" --render "$TF_WORK/stream.prn" "$TF_WORK/x.pdf" --printer 9
expect_refusal "no printer" "usage" --render "$TF_WORK/stream.prn" "$TF_WORK/x.pdf"
expect_refusal "other output" "must end in .pdf, .png, .ps or .svg" --render "$TF_WORK/stream.prn" "$TF_WORK/x.txt" --printer 1
"$TF_PROG" --help | grep -q -- "--render STREAM" || tf_fail "--help does not tell of --render"
# A stream past the sheet limit stops there, its first sheets written; one
# that prints nothing writes nothing.
printf 'a\fb\fc\f' > "$TF_WORK/three.prn"
expect_refusal "sheet limit" "three.prn: more than 2 sheets; stopped after the first 2 (--max-sheets raises the limit)" \
  --render "$TF_WORK/three.prn" "$TF_WORK/limited.pdf" --printer 1 --max-sheets 2
[ "$(pages_of "$TF_WORK/limited.pdf")" = 2 ] || tf_fail "--max-sheets 2: not the first two sheets"
"$TF_PROG" --render "$TF_WORK/three.prn" "$TF_WORK/three.pdf" --printer 1 --max-sheets=3 ||
  tf_fail "--max-sheets=3: three sheets refused"
expect_refusal "no limit" "the limit must be a number of sheets" \
  --render "$TF_WORK/three.prn" "$TF_WORK/x.pdf" --printer 1 --max-sheets 0
: > "$TF_WORK/empty.prn"
expect_refusal "empty stream" "empty.prn: nothing in it is printed" \
  --render "$TF_WORK/empty.prn" "$TF_WORK/empty.png" --printer 4
[ ! -e "$TF_WORK/empty-1.png" ] || tf_fail "an empty stream wrote a sheet"

# Every sheet's text is the crunched file's words in their order, on every
# printer type and in both column layouts: pdftotext reads each page's lines
# back as the crunched file has them.
awk 'BEGIN { srand(21); split("the of and to a in that is was he for it with as his on be at by had", w);
             for (i = 1; i <= 3000; i++) { n = 3 + int(rand() * 12); s = "";
               for (j = 0; j < n; j++) s = s w[1 + int(rand() * 20)] " "; print s i } }' > "$TF_WORK/words.txt"
for type in 1 2 3 4; do
  for columns in 1 2; do
    env -u TFPRINTER TERSEFIL="$TF_WORK/data$type" "$TF_PROG" --batch -p "$type" --columns "$columns" \
      --crunched "$TF_WORK/words.tmp" -o "$TF_WORK/words.pdf" "$TF_WORK/words.txt" ||
      tf_fail "type $type, $columns columns: the document did not print"
    [ "$(pages_of "$TF_WORK/words.pdf")" -ge 2 ] || tf_fail "type $type, $columns columns: not several sheets"
    pdftotext -raw "$TF_WORK/words.pdf" "$TF_WORK/words.out"
    cmp <(tr -s ' \r\n\f' '\n\n\n\n' < "$TF_WORK/words.tmp" | grep .) \
      <(tr -s ' \r\n\f' '\n\n\n\n' < "$TF_WORK/words.out" | grep .) > /dev/null ||
      tf_fail "type $type, $columns columns: the PDF's words are not the crunched file's"
  done
done

# A document in many scripts on the laser printer: the PDF's text is the
# document's characters in reading order (Hebrew turned back from the
# paper's visual order, Arabic from its joined forms), the emoji, which no
# font has, "??" stand-ins.
env -u TFPRINTER TERSEFIL="$TF_WORK/data1" "$TF_PROG" --batch -p 4 --columns 1 -o "$TF_WORK/scripts.pdf" \
  "$TF_SRC/samples/multi-script.txt" 2> "$TF_WORK/scripts.err" || tf_fail "the multi-script document did not print"
grep -q '2 characters printed as stand-ins (no font has U+1F600 U+1F389)' "$TF_WORK/scripts.err" ||
  tf_fail "the emoji were not told as stand-ins: $(cat "$TF_WORK/scripts.err")"
pdftotext "$TF_WORK/scripts.pdf" "$TF_WORK/scripts.txt"
python3 - "$TF_SRC/samples/multi-script.txt" "$TF_WORK/scripts.txt" <<'PY' || tf_fail "the PDF's text is not the document's"
import sys, unicodedata
def clean(line):
    # Reading order marks the extraction adds; joined forms back to letters.
    line = "".join(c for c in line if c not in "\u202a\u202b\u202c\u202d\u202e")
    return unicodedata.normalize("NFKC", line).strip()
document = [clean(l) for l in open(sys.argv[1], encoding="utf-8")]
extracted = [clean(l) for l in open(sys.argv[2], encoding="utf-8")]
document[-1] = "Emoji: ?? ??"
missing = [l for l in document if l not in extracted]
if missing:
    print("not in the PDF's text:", missing, file=sys.stderr)
    sys.exit(1)
PY

# A PDF that cannot be written is a printer that fails: its message shows.
tf_start -e TERSEFIL="$TF_WORK/data1" -e TFPRINTER=/nonexistent/dir/out.pdf doc.txt
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_for 'TURN YOUR PRINTER ON OR CORRECT OTHER PRINTER PROBLEM!'
tf_stop

tf_pass
