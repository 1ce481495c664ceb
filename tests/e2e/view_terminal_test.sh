# The sheet viewer in a terminal that draws no images: inside tmux, which
# drops image sequences, the sheets are braille patterns (or block elements,
# TFGRAPHICS=BLOCKS).  The status row and the keys that move and zoom; each
# sheet's picture inked where the virtual printer's PNG of it is; printing
# from the viewer; a window too small, then grown; the terminal given back
# to the shell after Q, Esc and Ctrl-C; a terminal that never answers the
# program's questions; and no terminal at all.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/fixtures.sh"
tf_init "$@"
INK_MATCH=(python3 "$TF_SRC/tests/e2e/ink_match.py")

view_document "$TF_WORK/doc.txt"
OPTS=(-p 1 "${VIEW_OPTIONS[@]}")
"$TF_PROG" --batch -q "${OPTS[@]}" -o "$TF_WORK/ref.png" "$TF_WORK/doc.txt" || tf_fail "no PNG of the sheets"
[ -s "$TF_WORK/ref-3.png" ] && [ ! -e "$TF_WORK/ref-4.png" ] || tf_fail "the document is not three sheets"
read -r SHEET_W SHEET_H <<< "$(identify -format '%w %h' "$TF_WORK/ref-1.png")"

view() { tf_start "$@" -- --view "${OPTS[@]}" doc.txt; }

# status_row COLS SHEET [ZOOM]: the status row as a window COLS wide shows
# it; the keys shortened where the row has no room for them all.
status_row() {
  local left="Sheet $2 of 3${3:+ ($3)}  DOC.TXT  printer 1, Letter"
  local keys="PgDn PgUp Home End  + - zoom  P print  Q quit"
  [ $((${#left} + 2 + ${#keys})) -le "$1" ] || keys="PgDn PgUp Home End + - P Q"
  printf '%s%*s' "$left" $(($1 - ${#left})) "$keys"
}

# match ROWS SHEET...: the picture over the top ROWS - 1 rows against parts
# of the sheets' PNGs, each SHEET a sheet's number, with :CROP for a part of
# it (WIDTHxHEIGHT+X+Y in dots); sets BOX (the picture's cells,
# COLSxROWS+COL+ROW, 0-based), INK, and CELL_CORR and ROW_CORR, the
# correlations of each SHEET with the picture cell by cell and row by row.
# Each part of a PNG is scaled to a box once.
match() {
  local rows=$1 sheet refs=() ref
  shift
  tf_screen_colours > "$TF_WORK/capture"
  BOX=$("${INK_MATCH[@]}" cells "$TF_WORK/capture" $((rows - 1)) "$TF_WORK/shown.pgm") || tf_fail "the picture could not be read"
  [ "${BOX%%+*}" != 0x0 ] || tf_fail "no picture on the screen"
  for sheet in "$@"; do
    ref="$TF_WORK/ref-$sheet-${BOX%%+*}.pgm"
    if [ ! -e "$ref" ]; then
      local crop=()
      [[ "$sheet" == *:* ]] && crop=(-crop "${sheet#*:}" +repage)
      /usr/bin/convert "$TF_WORK/ref-${sheet%%:*}.png" "${crop[@]}" -colorspace gray -filter box \
        -resize "${BOX%%+*}!" -depth 8 -compress none "$ref"
    fi
    refs+=("$ref")
  done
  { read -r INK CELL_CORR && read -r _ ROW_CORR; } < <("${INK_MATCH[@]}" compare "$TF_WORK/shown.pgm" "${refs[@]}")
}

# best WHAT: the first SHEET matches the picture, and by a wide margin better
# than every other: its correlations cell by cell and row by row add up to
# 1.2 or more (characters draw a coarse picture), 0.4 more than another's.
best() {
  awk -v cells="$CELL_CORR" -v lines="$ROW_CORR" 'BEGIN {
    n = split(cells, c, " "); split(lines, l, " ")
    if (c[1] + l[1] < 1.2) exit 1
    for (i = 2; i <= n; i++) if (c[1] + l[1] < c[i] + l[i] + 0.4) exit 1
  }' || tf_fail "$1: the picture's ink is not where it should be (box $BOX, ink $INK, cells $CELL_CORR, rows $ROW_CORR)"
}

# expect_sheet COLS ROWS SHEET: the whole sheet SHEET, as large as fits in
# the rows above the status row and centred across (cells of 8 x 16 pixels,
# as tmux tells no pixel size), inked as its PNG and no other.
expect_sheet() {
  local cols=$1 rows=$2 sheet=$3 others n
  others=$(for n in 1 2 3; do [ $n = "$sheet" ] || printf '%s ' $n; done)
  match "$rows" "$sheet" $others
  local what="sheet $sheet${VIEW_MODE:+ ($VIEW_MODE)}"
  local want_w=$(((rows - 1) * 16 * SHEET_W / SHEET_H / 8))
  read -r w h x y <<< "$(echo "$BOX" | tr 'x+' '  ')"
  [ "$h" = $((rows - 1)) ] && [ "$y" = 0 ] && [ $((w - want_w)) -le 1 ] && [ $((want_w - w)) -le 1 ] &&
    [ $((2 * x + w - cols)) -le 1 ] && [ $((cols - 2 * x - w)) -le 1 ] ||
    tf_fail "$what: the picture's cells are $BOX, not the whole sheet ${want_w} x $((rows - 1)) centred in $cols columns"
  awk -v i="$INK" 'BEGIN { exit !(i > 0.002) }' || tf_fail "$what: the picture is blank (ink $INK)"
  best "$what"
}

# wait_new_screen FILE: until the screen is other than FILE holds.
wait_new_screen() {
  local i
  for ((i = 0; i < TF_TIMEOUT * 100; i++)); do
    tf_screen | cmp -s - "$1" || return 0
    sleep 0.01
  done
  tf_fail "the screen did not change within ${TF_TIMEOUT}s"
}

wait_status() {  # COLS ROWS SHEET [ZOOM]
  local want
  want=$(status_row "$1" "$3" "${4:-}" | sed 's/ *$//')
  tf_wait_for "${want%%  PgDn*}"
  tf_expect_row "$2" "$want"
}

# --- the status row, the keys that move, each sheet's picture -------------------
for VIEW_MODE in braille blocks; do
  if [ $VIEW_MODE = blocks ]; then view -e TFGRAPHICS=BLOCKS; else view; fi
  wait_status 80 25 1
  expect_sheet 80 25 1
  # keys | the sheet then shown
  while IFS='|' read -r keys sheet; do
    # shellcheck disable=SC2086 # the keys are words
    tf_keys $keys
    wait_status 80 25 "$sheet"
    expect_sheet 80 25 "$sheet"
  done << 'EOF'
NPage|2
Space|3
PPage|2
BSpace|1
End|3
Home|1
2 Enter|2
EOF
  if [ $VIEW_MODE = braille ]; then
    # Past either end nothing moves; a sheet there is none of is told.
    tf_keys Home PPage 3 Enter
    wait_status 80 25 3
    tf_keys NPage 9 Enter
    tf_wait_for "There is no sheet 9: the sheets are 1 to 3"
    tf_keys Home
    wait_status 80 25 1
    # Zoom: the sheet's width fills the window from the top; Down moves it
    # a quarter of what shows, Up back; dots at 1:1, which Right moves; back
    # out to the whole sheet.
    shown_h=$((SHEET_W * 24 * 16 / (80 * 8)))
    top="1:${SHEET_W}x$shown_h+0+0" lower="1:${SHEET_W}x$shown_h+0+$((shown_h / 4))"
    tf_keys +
    wait_status 80 25 1 width
    match 25 "$top" "$lower"
    [ "$BOX" = 80x24+0+0 ] || tf_fail "sheet width: the picture's cells are $BOX"
    best "sheet width, the top"
    tf_screen > "$TF_WORK/before"
    tf_keys Down
    wait_new_screen "$TF_WORK/before"
    match 25 "$lower" "$top"
    best "sheet width, a quarter down"
    tf_screen > "$TF_WORK/before"
    tf_keys Up
    wait_new_screen "$TF_WORK/before"
    match 25 "$top" "$lower"
    best "sheet width, back up"
    tf_keys +
    wait_status 80 25 1 1:1
    match 25 1
    [ "$BOX" = 80x24+0+0 ] || tf_fail "1:1: the picture's cells are $BOX"
    tf_screen > "$TF_WORK/before"
    tf_keys Right
    wait_new_screen "$TF_WORK/before"
    tf_keys + - -
    wait_status 80 25 1
    expect_sheet 80 25 1
  fi
  tf_keys q
  tf_wait_exit
  tf_expect_status 0
done
VIEW_MODE=""

# --- printing from the viewer -------------------------------------------------------
# The document named as the viewer is given it: the header names it so.
(cd "$TF_WORK" && "$TF_PROG" --batch -q "${OPTS[@]}" -o expected.prn doc.txt)
tf_start -- --view "${OPTS[@]}" -o "$TF_WORK/printed.prn" doc.txt
wait_status 80 25 1
tf_keys p
tf_wait_for "Print DOC.TXT on "
tf_wait_for "(Y/N)?"
tf_keys n
wait_status 80 25 1
[ ! -e "$TF_WORK/printed.prn" ] || tf_fail "N printed the document"
tf_keys End p
tf_wait_for "(Y/N)?"
tf_keys y
tf_wait_gone "(Y/N)?"
tf_keys q
tf_wait_exit
tf_expect_status 0
# The sheets batch mode prints, each pixel: P prints the crunched file the
# viewer showed, so the set-up codes a crunch sends with each block of it go
# once, at the job's start, and the bytes need not be the same.
"$TF_PROG" --render "$TF_WORK/expected.prn" "$TF_WORK/expected.png" --printer 1 --paper letter
"$TF_PROG" --render "$TF_WORK/printed.prn" "$TF_WORK/printed.png" --printer 1 --paper letter
n=$(ls "$TF_WORK"/expected-*.png | wc -l)
[ "$n" -ge 1 ] && [ "$(ls "$TF_WORK"/printed-*.png | wc -l)" = "$n" ] || tf_fail "P printed other sheets than batch mode prints"
for ((i = 1; i <= n; i++)); do
  cmp -s "$TF_WORK/expected-$i.png" "$TF_WORK/printed-$i.png" || tf_fail "P printed sheet $i other than batch mode prints it"
done

# --- a window made too small, then grown ------------------------------------------
view
wait_status 80 25 1
tf_resize 70 20
tf_wait_for "The window is 70 x 20: the sheets need 80 x 25 or more."
tf_resize 100 30
wait_status 100 30 1
expect_sheet 100 30 1
tf_resize 80 24
tf_wait_for "The window is 80 x 24: the sheets need 80 x 25 or more."
tf_keys q
tf_wait_exit
tf_expect_status 0

# --- the ways out give the terminal back -------------------------------------------
# The viewer runs from an interactive shell, as a user runs it: once it has
# ended the prompt is back, the terminal's modes are those from before, the
# alternate screen is left and the cursor shows again.
modes='#{alternate_on} #{mouse_any_flag} #{cursor_flag} #{keypad_flag}'
# The shell goes on to the modes after Ctrl-C too: the subshell around the
# program takes the interrupt.
line="stty -g > before; (trap : INT; $(printf '%q ' "$TF_PROG" --view "${OPTS[@]}")doc.txt; echo \$? > rc); stty -g > after"
# the way out | exit status
while IFS='|' read -r way status; do
  rm -f "$TF_WORK/rc" "$TF_WORK/before" "$TF_WORK/after"
  tf_start_command 80 25 env TERM=xterm-256color LANG=C.UTF-8 PS1='viewer-test$ ' bash --norc --noprofile -i
  tf_wait_for 'viewer-test$'
  tf_type "$line"
  tf_keys Enter
  wait_status 80 25 1
  tf_keys "$way"
  tf_wait_file "$TF_WORK/after"
  [ "$(cat "$TF_WORK/rc")" = "$status" ] || tf_fail "$way: exit status $(cat "$TF_WORK/rc"), expected $status"
  cmp -s "$TF_WORK/before" "$TF_WORK/after" || tf_fail "$way: the terminal's modes are not those from before"
  tf_expect_modes "$modes" '0 0 1 0'
  tf_wait_for 'viewer-test$ '
  [ "$(tf_screen | grep -v '^ *$' | tail -1 | sed 's/ *$//')" = 'viewer-test$' ] || tf_fail "$way: the prompt is not back"
  # No braille pattern (U+2800-U+28FF) nor block element (U+2580-U+259F).
  ! tf_screen | LC_ALL=C grep -q $'\xe2\\([\xa0-\xa3]\\|\x96[\x80-\x9f]\\)' || tf_fail "$way: the picture is still on the screen"
done << 'EOF'
q|0
Escape|0
C-c|130
EOF

# --- a terminal that never answers --------------------------------------------------
# Outside tmux's name (TMUX unset, an xterm's TERM) the program asks the
# terminal what it draws; between it and tmux a pty keeps the questions
# back, so no answer ever comes.  The viewer shows its sheet in characters
# all the same, promptly, and takes the keys typed.
log=$TF_WORK/mute.log
tf_start_command 80 25 env -u TMUX TERM=xterm-256color LANG=C.UTF-8 MUTE_LOG="$log" \
  python3 "$TF_SRC/tests/e2e/mute_replies.py" "$TF_PROG" --view "${OPTS[@]}" doc.txt
tf_wait_file "$log"
asked=$(awk '{ print $2; exit }' "$log")
wait_status 80 25 1
shown=$(date +%s.%N)
awk -v a="$asked" -v s="$shown" 'BEGIN { exit !(s - a < 2) }' ||
  tf_fail "with no answer the sheet showed $(awk -v a="$asked" -v s="$shown" 'BEGIN { print s - a }')s after the question"
expect_sheet 80 25 1
tf_keys NPage
wait_status 80 25 2
tf_keys q
tf_wait_exit
tf_expect_status 0

# --- no terminal ---------------------------------------------------------------------
"$TF_PROG" --view "${OPTS[@]}" "$TF_WORK/doc.txt" < /dev/null 2> "$TF_WORK/err" | cat > "$TF_WORK/out"
rc=${PIPESTATUS[0]}
[ "$rc" = 2 ] || tf_fail "--view without a terminal: exit status $rc, expected 2"
[ ! -s "$TF_WORK/out" ] || tf_fail "--view without a terminal wrote to standard output"
head -1 "$TF_WORK/err" | grep -q '^tersefile: .*terminal' ||
  tf_fail "--view without a terminal: the message is \"$(cat "$TF_WORK/err")\""
[ ! -e "$TF_WORK/tersefile.prn" ] || tf_fail "--view without a terminal printed"

tf_pass
