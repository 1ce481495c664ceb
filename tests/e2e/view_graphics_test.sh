# The sheet viewer in real graphical terminals: xterm as a VT340 draws the
# sheets in sixel, kitty in its own graphics protocol.  A screenshot's
# paper, found as the white box above the status row, must be as large as
# the window lets the sheet be, of the sheet's shape, centred, and inked
# where the virtual printer's PNG of the same sheet is inked; PgDn shows
# the next sheet the same way, the status row (read back from the terminal
# itself) says which, and Q leaves a screen with no sheet on it.  Only an
# image is that white: the light cells of a picture in characters are the
# terminals' grey, so a viewer that fell back to characters fails too.
source "$(dirname "$0")/graphics_lib.sh"
source "$(dirname "$0")/fixtures.sh"
gx_init "$@"

COLS=100 ROWS=50
view_document "$TF_WORK/doc.txt"

# The best correlation must be the sheet's own, by a margin; a blank or
# misplaced picture correlates with none.
MIN_CORR=0.85
MARGIN=0.15

# expect_sheet SHEET PNG-PREFIX: polls the screen (kitty paints a moment
# after it has taken the image) until the paper shows SHEET, then checks it.
expect_sheet() {
  local sheet=$1 prefix=$2 i box="" match="" ink corr
  local refs=("$prefix-1.png" "$prefix-2.png" "$prefix-3.png")
  for ((i = 0; i < 30; i++)); do
    gx_shot "$TF_WORK/shot.png"
    box=$(gx_paper "$TF_WORK/shot.png" "$ROWS")
    if [ -n "$box" ]; then
      match=$(gx_compare "$TF_WORK/shot.png" "$box" "${refs[@]}")
      read -r ink corr <<< "$(echo "$match" | awk -v s="$sheet" '{ print $1, $(s + 1) }')"
      awk -v c="$corr" -v m=$MIN_CORR 'BEGIN { exit !(c >= m) }' && break
    fi
    sleep 0.1
  done
  [ -n "$box" ] || gx_fail "sheet $sheet: no paper on the screen"
  cp "$TF_WORK/shot.png" "$TF_WORK/sheet$sheet-$GX_KIND.png"
  # The box: the window's size, less the status row, in pixels.
  local win_w win_h
  read -r win_w win_h <<< "$(xwininfo -id "$GX_WINDOW" | awk '/Width:/ { w = $2 } /Height:/ { print w, $2 }')"
  python3 - "$box" "$win_w" "$win_h" "$ROWS" "$match" "$sheet" $MIN_CORR $MARGIN <<'PY' || gx_fail "sheet $sheet: $box in a ${win_w}x${win_h} window, ink and correlations $match"
import re, sys
box, win_w, win_h, rows, match, sheet, least, margin = sys.argv[1:]
w, h, x, y = map(int, re.match(r"(\d+)x(\d+)\+(\d+)\+(\d+)", box).groups())
win_w, win_h, rows, sheet, least, margin = int(win_w), int(win_h), int(rows), int(sheet), float(least), float(margin)
cell_h = win_h / rows
area_h = win_h - cell_h
faults = []
# The whole sheet, as large as fits: its height fills the rows above the
# status row (less a cell's rounding), its width the sheet's shape.
if not (area_h - 2 * cell_h <= h <= area_h):
    faults.append("height %d, not the %d pixels above the status row" % (h, area_h))
if abs(w / h - 8.5 / 11) > 0.03:
    faults.append("shape %.3f, not Letter's %.3f" % (w / h, 8.5 / 11))
if abs(x - (win_w - x - w)) > 2 * win_w / 100 + 4:
    faults.append("not centred across: %d left, %d right" % (x, win_w - x - w))
values = [float(v) for v in match.split()]
ink, corr = values[0], values[1:]
if ink < 0.002:
    faults.append("no ink (%.4f)" % ink)
if corr[sheet - 1] < least:
    faults.append("its ink is not the sheet's (correlation %.3f)" % corr[sheet - 1])
others = [c for i, c in enumerate(corr) if i != sheet - 1]
if corr[sheet - 1] < max(others) + margin:
    faults.append("as much like another sheet (%s)" % match)
if faults:
    print("; ".join(faults), file=sys.stderr)
    sys.exit(1)
PY
}

# expect_status TEXT: the terminal's bottom row is TEXT, trailing blanks
# ignored.
expect_status() {
  gx_text "$TF_WORK/text" || gx_fail "the terminal's text could not be read"
  local got
  got=$(sed -n "${ROWS}p" "$TF_WORK/text" | sed 's/ *$//')
  [ "$got" = "$1" ] || gx_fail "the status row is \"$got\", expected \"$1\""
}

status_row() {  # SHEET TYPE: the status row, 100 columns wide
  local left="Sheet $1 of 3  DOC.TXT  printer $2, Letter" keys="PgDn PgUp Home End  + - zoom  P print  Q quit"
  printf '%s%*s' "$left" $((COLS - ${#left})) "$keys"
}

# terminal | printer type
while IFS='|' read -r kind type; do
  "$TF_PROG" --batch -q -p "$type" "${VIEW_OPTIONS[@]}" -o "$TF_WORK/ref$type.png" "$TF_WORK/doc.txt" ||
    gx_fail "type $type: no PNG of the sheets"
  [ -s "$TF_WORK/ref$type-3.png" ] && [ ! -e "$TF_WORK/ref$type-4.png" ] ||
    gx_fail "type $type: the document is not three sheets"
  gx_start "$kind" $COLS $ROWS "$TF_PROG" --view -p "$type" "${VIEW_OPTIONS[@]}" doc.txt
  gx_wait_text "Sheet 1 of 3 "
  expect_sheet 1 "$TF_WORK/ref$type"
  expect_status "$(status_row 1 "$type")"
  gx_keys Next
  gx_wait_text "Sheet 2 of 3 "
  expect_sheet 2 "$TF_WORK/ref$type"
  expect_status "$(status_row 2 "$type")"
  gx_keys q
  gx_wait_status
  [ "$GX_EXIT" = 0 ] || gx_fail "q: exit status $GX_EXIT"
  # The sheet is gone from the screen (kitty: the image deleted), and the
  # status row with it.
  sleep 0.3
  gx_shot "$TF_WORK/after.png"
  [ -z "$(gx_paper "$TF_WORK/after.png" "$ROWS")" ] || gx_fail "q: the sheet is still on the screen"
  gx_text "$TF_WORK/text" && ! grep -q 'Sheet [0-9]' "$TF_WORK/text" || gx_fail "q: the status row is still on the screen"
  gx_stop_terminal
done << 'EOF'
xterm|1
kitty|4
EOF

gx_pass
