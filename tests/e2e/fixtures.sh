# What printer type 1 makes of the small document the automatic-mode and
# batch-mode tests print, built here from the layout rules rather than
# taken from the program: the document, one block of two columns (wrap
# point 64, 49 lines a mini-page) with everything in the left column, and
# the set-up strings sent before every block and again before the job.

fixture_document() { printf 'Hello world.\n\n\n\nSecond\tline.\n' > "$1"; }

expected_crunch() {
  local crlf=$'\r\n' out="" k left
  out+=" Tersefile Page 1  -- DOC.TXT$(printf '%43s' '')Tersefile Page 2  -- DOC.TXT$crlf"
  out+="$crlf"
  for k in $(seq 1 48); do
    case $k in
      1) left="Hello world." ;;
      3) left="Secondline." ;;
      *) left="" ;;
    esac
    out+="$(printf '%-68s' "$left") | $crlf"
  done
  out+="$(printf '%136s' '' | tr ' ' '-')$crlf$crlf$crlf"
  printf '%s' "$out"
}

SETUP=$'\eM\x0f\eS0\e1'

# The sheet viewer's document: with 40 lines a mini-page (--lines 40) three
# sheets on printer types 1 to 4 and every paper, each inked elsewhere (long
# lines, then short ones, then long ones that end halfway down the third
# sheet), so a picture of the wrong sheet is told from the right one.
VIEW_OPTIONS=(--paper letter --lines 40)
view_document() {
  local i
  {
    for i in $(seq -w 1 160); do echo "line$i of the document, long enough to fill a column"; done
    for i in $(seq -w 161 320); do echo "s$i"; done
    for i in $(seq -w 321 400); do echo "line$i of the document, long enough to fill a column"; done
  } > "$1"
}
