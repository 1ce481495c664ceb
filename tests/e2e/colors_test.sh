# Screen colours as a user sets them: yellow text on blue with the medium
# shade as the menu background, chosen with the keyboard and saved; the menu
# screen redrawn in them, and found again at the next start.  Then the mouse
# way: swatches and a shade clicked, the set not saved.
source "$(dirname "$0")/lib.sh"
tf_init "$@"

DATA="$TF_WORK/data"
mkdir -p "$DATA"
printf '1\r\n' > "$DATA/PRINTER.DAT"

# tf_colours_at TEXT: the SGR text and background colours in force where TEXT
# first shows on the screen, as "FG BG" (tmux's codes: 30-37 and 90-97, 40-47
# and 100-107; "-" for the terminal's default).  The capture carries colour
# state across lines, so the whole stream up to TEXT is read.
tf_colours_at() {
  local screen before fg=- bg=- seq code re=$'\e''\[([0-9;]*)m(.*)'
  screen=$(tf_screen_colours)
  case "$screen" in *"$1"*) ;; *) tf_fail "the screen does not show \"$1\"" ;; esac
  before=${screen%%"$1"*}
  while [[ $before =~ $re ]]; do
    seq=${BASH_REMATCH[1]}
    before=${BASH_REMATCH[2]}
    [ -z "$seq" ] && seq=0
    local IFS=';'
    for code in $seq; do
      case $code in
        0) fg=-; bg=- ;;
        3[0-7] | 9[0-7]) fg=$code ;;
        39) fg=- ;;
        4[0-7] | 10[0-7]) bg=$code ;;
        49) bg=- ;;
      esac
    done
  done
  echo "$fg $bg"
}

tf_expect_colours() {
  local got
  got=$(tf_colours_at "$1")
  [ "$got" = "$2" ] || tf_fail "\"$1\" shows in colours \"$got\", expected \"$2\""
}

MEDIUM80=$(printf '▒%.0s' $(seq 80))
LIGHT80=$(printf '░%.0s' $(seq 80))

# --- the keyboard way, saved -------------------------------------------------------
tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/printer.out" -e TFMOUSE=NO
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_for 'Choose and view files'
tf_type s; tf_wait_for 'Set Program parameters and defaults.'
tf_type 4
tf_wait_for 'Enter the number for the foreground color (0-15):'
tf_expect_row 3 '    [ 0 ] BLACK                  Foreground Colors'
tf_expect_colours 'BLACK' '30 47'
tf_expect_colours '[ 14 ]' '93 40'
# Out of range: refused and asked again.
tf_type 16; tf_keys Enter
tf_wait_for 'Redo from start'
tf_type 14; tf_keys Enter
tf_wait_for 'Enter the number for the background color (0-7):'
tf_expect_screen 'MONOCHROME -- Choose 7 or 0 only'
tf_type 1; tf_keys Enter
tf_wait_for 'This is your choice. OK? (Y/N):'
tf_expect_colours 'NORMAL' '93 44'
tf_expect_colours 'REVERSED' '34 43'   # a background of 14 shows as 6
tf_type y; tf_keys Enter
tf_wait_for 'BACKGROUND CHARACTERS FOR MENU SCREEN'
tf_expect_colours 'BACKGROUND CHARACTERS' '93 44'
tf_type 2; tf_keys Enter
tf_wait_for 'Save this color set to disk?'
tf_type y
tf_wait_for 'Set Program parameters and defaults.'
cmp <(printf ' 14 \r\n 1 \r\n 177 \r\n') "$DATA/MCOLOR.DAT" ||
  tf_fail "colour file: $(od -c "$DATA/MCOLOR.DAT" | head -3)"

# The menu screen in the new colours, the medium shade behind the menus.
tf_expect_row 12 "$MEDIUM80"
tf_expect_colours '╔' '93 44'
tf_expect_colours '▒' '93 44'
tf_expect_colours 'Tersefile 4.5  ' '93 44'

tf_type f; tf_type 5; tf_wait_for 'Are you sure you want to quit (Y/N)?'; tf_type y
tf_wait_exit
tf_expect_status 0

# --- the next start finds them ---------------------------------------------------
tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/printer.out" -e TFMOUSE=NO
tf_wait_for 'Make sure your printer is on and has paper!'
tf_expect_colours 'Make sure your printer' '93 44'
tf_keys Enter
tf_wait_for 'Choose and view files'
tf_expect_colours '╔' '93 44'
tf_expect_row 12 "$MEDIUM80"

# --- the mouse way: 14 on 1 again, the light shade, not saved ------------------------
tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/printer.out"
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_for 'Choose and view files'
tf_type s; tf_wait_for 'Set Program parameters and defaults.'
tf_type 4
tf_wait_for 'Click on your choice of foreground colors'
tf_click 9 22          # swatch 12: light red
tf_wait_for 'Click on your choice of background colors'
tf_expect_screen 'MONOCHROME -- Choose 7(white) or 0(black) only.'
tf_click 13 30         # the block of background swatch 3: cyan
tf_wait_for 'This is your choice. OK?'
tf_expect_colours 'NORMAL' '91 46'
tf_click 16 71         # YES
tf_wait_for 'Click on your choice of background characters'
tf_expect_screen 'Click under 0 for no background character'
tf_click 11 30         # the light shade
tf_wait_for 'Save this color set to disk?'
tf_click 18 71         # NO
tf_wait_for 'Set Program parameters and defaults.'
tf_expect_colours '╔' '91 46'
tf_expect_row 12 "$LIGHT80"
cmp <(printf ' 14 \r\n 1 \r\n 177 \r\n') "$DATA/MCOLOR.DAT" || tf_fail "NO still wrote the colour file"
tf_type f; tf_type 5; tf_wait_for 'Are you sure you want to quit (Y/N)?'; tf_type y
tf_wait_exit
tf_expect_status 0

tf_pass
