# Helpers for end-to-end tests of pictures in real graphical terminals: a
# private X server (Xvfb), xterm as a VT340 (sixel) or kitty (its graphics
# protocol) running a command, keys typed with xdotool, screenshots with
# ImageMagick's import, the terminal's text read back from the terminal
# itself, and a comparison of a picture on the screen with a sheet's PNG.
#
# A test is tests/e2e/<name>_test.sh, run as
#   bash <script> <path-to-tersefile> <source-dir>
# and looks like
#   source "$(dirname "$0")/graphics_lib.sh"
#   gx_init "$@"                            # the X server
#   gx_start xterm 120 50 "$TF_PROG" --view doc.txt
#   gx_wait_text 'Sheet 1 of 2'
#   gx_keys Next
#   gx_stop_terminal
#   gx_pass
#
# Every wait is bounded, every terminal runs under an overall timeout, and
# every process started is ended by its pid when the test ends.  A terminal
# that cannot start fails the test (naming the package when one is missing);
# nothing is skipped.  GX_KEEP=1 keeps the scratch directory (screenshots,
# logs) for a look after a failure.

set -u

GX_TIMEOUT=${GX_TIMEOUT:-15}    # seconds any wait may take
GX_LIFETIME=${GX_LIFETIME:-90}  # seconds a terminal may live at most
GX_PIDS=()
GX_TERM_PID=""
GX_WINDOW=""
GX_KIND=""
# The terminals' own colours, neither of them the paper's white.
GX_BACKGROUND='#203050'
GX_FOREGROUND='#c0c0c0'

# The commands and files the tests need, and the Debian package of each.
GX_NEEDS="Xvfb:xvfb xterm:xterm kitty:kitty xdotool:xdotool import:imagemagick /usr/bin/convert:imagemagick
xdpyinfo:x11-utils xwininfo:x11-utils python3:python3 timeout:coreutils pgrep:procps
/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf:fonts-dejavu-core"

gx_init() {
  if [ $# -lt 2 ]; then
    echo "usage: $0 <path-to-tersefile> <source-dir>" >&2
    exit 2
  fi
  TF_PROG=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  TF_SRC=$(cd "$2" && pwd)
  TF_NAME=$(basename "$0" .sh)
  local need missing=""
  for need in $GX_NEEDS; do
    case "${need%%:*}" in
      /*) [ -e "${need%%:*}" ] || missing="$missing ${need#*:}" ;;
      *) command -v "${need%%:*}" > /dev/null || missing="$missing ${need#*:}" ;;
    esac
  done
  # kitty draws with OpenGL: under Xvfb, Mesa's software renderer.
  ls /usr/lib/*/dri/swrast_dri.so > /dev/null 2>&1 || missing="$missing libgl1-mesa-dri"
  if [ -n "$missing" ]; then
    echo "FAIL $TF_NAME: missing Debian packages:$missing (scripts/deps.sh lists them in TEST_PACKAGES)" >&2
    exit 1
  fi
  TF_WORK=$(mktemp -d "/tmp/tf-gx.XXXXXX")
  trap gx_cleanup EXIT
  # The terminals' own settings and caches, and the program's data
  # directory, in the scratch directory; nothing that would make the
  # program draw in characters (a multiplexer around the test run).
  export HOME=$TF_WORK XDG_CONFIG_HOME=$TF_WORK/.config XDG_CACHE_HOME=$TF_WORK/.cache
  export XDG_RUNTIME_DIR=$TF_WORK/.run XDG_DATA_HOME=$TF_WORK/.local
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset TMUX STY TFGRAPHICS
  gx_start_x
}

gx_cleanup() {
  local p
  # The terminals first, then the X server; each by its own pid.
  for ((p = ${#GX_PIDS[@]} - 1; p >= 0; p--)); do
    kill "${GX_PIDS[p]}" 2> /dev/null
    wait "${GX_PIDS[p]}" 2> /dev/null
  done
  GX_PIDS=()
  if [ "${GX_KEEP:-0}" = 1 ]; then
    echo "kept $TF_WORK" >&2
  else
    [ -n "${TF_WORK:-}" ] && rm -rf "$TF_WORK"
  fi
}

# A private X server on a display nobody uses: Xvfb picks a free one itself
# (-displayfd) and says which once it listens, so a display whose old server
# still runs is never taken.
gx_start_x() {
  local i
  Xvfb -displayfd 3 -screen 0 "${GX_SCREEN:-1280x1024}x24" -nolisten tcp 3> "$TF_WORK/display" \
    2> "$TF_WORK/xvfb.log" &
  GX_PIDS+=($!)
  for ((i = 0; i < GX_TIMEOUT * 10; i++)); do
    [ -s "$TF_WORK/display" ] && break
    kill -0 "${GX_PIDS[0]}" 2> /dev/null || break
    sleep 0.1
  done
  [ -s "$TF_WORK/display" ] || gx_fail "Xvfb did not start: $(tail -3 "$TF_WORK/xvfb.log")"
  export DISPLAY=:$(head -1 "$TF_WORK/display")
  for ((i = 0; i < GX_TIMEOUT * 10; i++)); do
    xdpyinfo > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  gx_fail "the X server on $DISPLAY does not answer"
}

gx_fail() {
  echo "FAIL $TF_NAME${GX_KIND:+ ($GX_KIND)}: $*" >&2
  if [ -n "$GX_KIND" ] && [ -s "$TF_WORK/$GX_KIND.log" ]; then
    echo "---- the terminal's messages ----" >&2
    tail -20 "$TF_WORK/$GX_KIND.log" >&2
  fi
  if [ -n "$GX_TERM_PID" ] && gx_text "$TF_WORK/fail-screen.txt" 2> /dev/null; then
    echo "---- the terminal's text ----" >&2
    cat "$TF_WORK/fail-screen.txt" >&2
    echo "---- end of text ----" >&2
  fi
  exit 1
}

gx_pass() {
  echo "PASS $TF_NAME"
  exit 0
}

# gx_start xterm|kitty COLS ROWS COMMAND...: a terminal of COLS x ROWS cells
# (8 x 17 pixels each, DejaVu Sans Mono) at the screen's top left, running
# COMMAND in $TF_WORK under LANG=C.UTF-8.  The command's exit status goes to
# $TF_WORK/status, and the terminal stays open after it, so the screen it
# left can be looked at.  $GX_WINDOW is the terminal's window.
gx_start() {
  local kind=$1 cols=$2 rows=$3
  shift 3
  gx_stop_terminal
  GX_KIND=$kind
  rm -f "$TF_WORK/status"
  local line script
  line=$(printf '%q ' "$@")
  script="cd $(printf '%q' "$TF_WORK") || exit; trap : INT TERM HUP QUIT; $line; echo \$? > status; exec sleep $GX_LIFETIME"
  case "$kind" in
    xterm)
      # A VT340 draws sixel images; as large as the window (not cut at
      # 1000 x 1000), with as many colours as xterm has.  The translation
      # lets gx_text have xterm write its screen to a file.
      timeout -k 2 "$GX_LIFETIME" xterm -ti vt340 -xrm 'XTerm*maxGraphicSize: 4096x4096' \
        -xrm 'XTerm*numColorRegisters: 256' -xrm 'XTerm*allowWindowOps: true' \
        -xrm "XTerm*printFileImmediate: $TF_WORK/xterm-screen" -xrm 'XTerm*printAttributes: 0' \
        -xrm 'XTerm*VT100.translations: #override Shift Ctrl <Key>F12: print-immediate()' \
        -bg "$GX_BACKGROUND" -fg "$GX_FOREGROUND" -fa 'DejaVu Sans Mono' -fs 10 -geometry "${cols}x${rows}+0+0" \
        -e env LANG=C.UTF-8 bash -c "$script" > "$TF_WORK/xterm.log" 2>&1 &
      ;;
    kitty)
      # No configuration of the user's, no remembered window size; remote
      # control on a socket of its own, for gx_text.
      timeout -k 2 "$GX_LIFETIME" kitty --config NONE -o remember_window_size=no \
        -o initial_window_width="${cols}c" -o initial_window_height="${rows}c" -o window_padding_width=0 \
        -o background="$GX_BACKGROUND" -o foreground="$GX_FOREGROUND" \
        -o placement_strategy=top-left -o font_family='DejaVu Sans Mono' -o font_size=10 \
        -o allow_remote_control=yes --listen-on "unix:$TF_WORK/kitty.sock" \
        env LANG=C.UTF-8 bash -c "$script" > "$TF_WORK/kitty.log" 2>&1 &
      ;;
    *) gx_fail "no terminal called $kind" ;;
  esac
  GX_TERM_PID=$!
  GX_PIDS+=("$GX_TERM_PID")
  # The terminal is the child of timeout; its window is the one with its pid
  # that shows (kitty makes a window of its own for a moment at its start).
  local i child=""
  for ((i = 0; i < GX_TIMEOUT * 10; i++)); do
    kill -0 "$GX_TERM_PID" 2> /dev/null || gx_fail "$kind ended at its start"
    child=$(pgrep -P "$GX_TERM_PID" | head -1)
    if [ -n "$child" ]; then
      GX_WINDOW=$(xdotool search --onlyvisible --pid "$child" 2> /dev/null | tail -1)
      [ -n "$GX_WINDOW" ] && xwininfo -id "$GX_WINDOW" 2> /dev/null | grep -q 'IsViewable' && break
      GX_WINDOW=""
    fi
    sleep 0.1
  done
  [ -n "$GX_WINDOW" ] || gx_fail "$kind showed no window within ${GX_TIMEOUT}s"
}

# Ends the terminal (and with it the program, by the hangup).
gx_stop_terminal() {
  [ -n "$GX_TERM_PID" ] || return 0
  kill "$GX_TERM_PID" 2> /dev/null
  wait "$GX_TERM_PID" 2> /dev/null
  local p kept=()
  for p in "${GX_PIDS[@]}"; do [ "$p" = "$GX_TERM_PID" ] || kept+=("$p"); done
  GX_PIDS=("${kept[@]}")
  GX_TERM_PID=""
  GX_WINDOW=""
}

# --- input ---------------------------------------------------------------------

# gx_keys KEY...: X key names (Next is PgDn, Prior PgUp, ctrl+c), typed into
# the terminal's window; xterm ignores events sent to a window, so the
# window gets the focus and the keys go as from the keyboard.
gx_keys() {
  timeout 10 xdotool windowfocus --sync "$GX_WINDOW" key --delay 40 "$@" 2> /dev/null ||
    gx_fail "xdotool could not type $*"
}
gx_type() {
  timeout 10 xdotool windowfocus --sync "$GX_WINDOW" type --delay 40 "$1" 2> /dev/null ||
    gx_fail "xdotool could not type $1"
}

# --- reading the screen -----------------------------------------------------------

gx_shot() { import -window root "png:$1" 2> /dev/null || gx_fail "no screenshot"; }

# gx_text FILE: the terminal's screen as text, from the terminal itself.
gx_text() {
  local i
  case "$GX_KIND" in
    xterm)
      rm -f "$TF_WORK"/xterm-screen*
      timeout 10 xdotool windowfocus --sync "$GX_WINDOW" key shift+ctrl+F12 2> /dev/null || return 1
      for ((i = 0; i < 50; i++)); do
        # Written once xterm has closed it: the name has the time.
        local f
        f=$(ls "$TF_WORK"/xterm-screen* 2> /dev/null | head -1)
        if [ -n "$f" ] && [ -s "$f" ]; then
          sleep 0.05
          cp "$f" "$1"
          return 0
        fi
        sleep 0.05
      done
      return 1
      ;;
    kitty) timeout 10 kitty @ --to "unix:$TF_WORK/kitty.sock" get-text > "$1" 2> /dev/null ;;
    *) return 1 ;;
  esac
}

# gx_wait_text TEXT [SECONDS]: until the terminal's text shows TEXT.
gx_wait_text() {
  local text=$1 limit=${2:-$GX_TIMEOUT} i
  for ((i = 0; i < limit * 5; i++)); do
    gx_text "$TF_WORK/text" && grep -qF -- "$text" "$TF_WORK/text" && return 0
    sleep 0.2
  done
  gx_fail "the terminal never showed \"$text\" within ${limit}s"
}

# gx_wait_status [SECONDS]: until the command has ended; its status in
# $GX_EXIT.
gx_wait_status() {
  local limit=${1:-$GX_TIMEOUT} i
  for ((i = 0; i < limit * 20; i++)); do
    if [ -s "$TF_WORK/status" ]; then
      GX_EXIT=$(cat "$TF_WORK/status")
      return 0
    fi
    sleep 0.05
  done
  gx_fail "the program did not end within ${limit}s"
}

# --- pictures ---------------------------------------------------------------------

# gx_paper SHOT ROWS: the box (WIDTHxHEIGHT+X+Y) of the white paper in the
# screenshot, above the terminal's bottom row of ROWS (the status row): the
# near-white pixels there; nothing when there are none.
gx_paper() {
  local shot=$1 rows=$2 h cell
  h=$(xwininfo -id "$GX_WINDOW" 2> /dev/null | awk '/Height:/ { print $2 }')
  cell=$((h / rows))
  /usr/bin/convert "$shot" -crop "x$((h - cell))+0+0" +repage -colorspace gray -threshold 94% \
    -format '%@' info: 2> /dev/null | grep -v '^0x0' || true
}

# gx_compare SHOT BOX PNG...: how well the ink of the screenshot's BOX
# matches each sheet PNG, scaled to the box, on a grid of 16 x 24 cells of
# ink coverage: "INK CORR..." (ink_match.py compare).
gx_compare() {
  local shot=$1 box=$2 size=${2%%+*} refs=() png n=0
  shift 2
  /usr/bin/convert "$shot" -crop "$box" +repage -colorspace gray -filter box -resize '16x24!' \
    -depth 8 -compress none "$TF_WORK/shown.pgm"
  for png in "$@"; do
    n=$((n + 1))
    /usr/bin/convert "$png" -colorspace gray -filter box -resize "$size!" -resize '16x24!' \
      -depth 8 -compress none "$TF_WORK/ref$n.pgm"
    refs+=("$TF_WORK/ref$n.pgm")
  done
  python3 "$TF_SRC/tests/e2e/ink_match.py" compare "$TF_WORK/shown.pgm" "${refs[@]}" | sed -n 1p
}
