# Helpers for end-to-end tests that drive the program in a real terminal
# emulator: tmux, detached, on a private socket per test.
#
# A test is tests/e2e/<name>_test.sh, run as
#   bash <script> <path-to-tersefile> <source-dir>
# and looks like
#   source "$(dirname "$0")/lib.sh"
#   tf_init "$@"
#   tf_start                       # the program in an 80 x 25 pane
#   tf_wait_for 'Make sure your printer'
#   tf_keys Enter
#   tf_wait_exit; tf_expect_status 0
#   tf_pass
#
# Every wait is bounded and fails with a message and a dump of the screen.
# The program runs in its own scratch directory ($TF_WORK), which is the
# start directory and holds the printer output (tersefile.prn) unless the
# test says otherwise.

set -u

TF_TIMEOUT=${TF_TIMEOUT:-10}   # seconds any wait may take

tf_init() {
  if [ $# -lt 2 ]; then
    echo "usage: $0 <path-to-tersefile> <source-dir>" >&2
    exit 2
  fi
  TF_PROG=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  TF_SRC=$(cd "$2" && pwd)
  TF_NAME=$(basename "$0" .sh)
  if ! command -v tmux > /dev/null; then
    echo "SKIP $TF_NAME: tmux is not installed" >&2
    exit 0
  fi
  TF_WORK=$(mktemp -d "/tmp/tf-e2e.XXXXXX")
  # The program's own data directory, for a run that names none: in the
  # scratch directory, never the user's own.
  export XDG_CONFIG_HOME=$TF_WORK/.config
  TF_SOCK=""
  TF_STATUS=""
  trap tf_cleanup EXIT
}

tf_cleanup() {
  tf_stop
  [ -n "${TF_WORK:-}" ] && rm -rf "$TF_WORK"
}

tf_tmux() { tmux -S "$TF_SOCK" -f /dev/null "$@"; }

# Ends the current session, if any.  A new socket is used for every session:
# reusing one after kill-server fails now and then.
tf_stop() {
  if [ -n "${TF_SOCK:-}" ]; then
    tf_tmux kill-server 2> /dev/null
    rm -f "$TF_SOCK" "$TF_STATUS"
    TF_SOCK=""
  fi
}

# tf_start [-x COLS] [-y ROWS] [-e NAME=VALUE]... [--] [ARGS...]
# Starts the program in a fresh detached session of the given size (80 x 25
# unless told), under TERM=xterm-256color and LANG=C.UTF-8, in $TF_WORK.
# Its exit status is written to a file (tmux's pane_dead_status is not
# reliable), by a shell that survives the program's SIGINT.
tf_start() {
  local cols=80 rows=25 envs=()
  while [ $# -gt 0 ]; do
    case "$1" in
      -x) cols=$2; shift 2 ;;
      -y) rows=$2; shift 2 ;;
      -e) envs+=("$2"); shift 2 ;;
      --) shift; break ;;
      *) break ;;
    esac
  done
  tf_start_command "$cols" "$rows" env TERM=xterm-256color LANG=C.UTF-8 "${envs[@]}" "$TF_PROG" "$@"
}

# tf_start_command COLS ROWS COMMAND...: any command line in a fresh session,
# the way tf_start runs the program (for tests of refusals and redirections:
# the words are quoted, so pass "sh" "-c" "..." for a shell line).
tf_start_command() {
  local cols=$1 rows=$2
  shift 2
  tf_stop
  TF_SOCK=$(mktemp -u "/tmp/tf-tmux.XXXXXX")
  TF_STATUS=$TF_SOCK.status
  local line
  line=$(printf '%q ' "$@")
  local script="cd $(printf '%q' "$TF_WORK") || exit; trap : INT TERM HUP QUIT; $line; echo \$? > $(printf '%q' "$TF_STATUS")"
  tf_tmux new-session -d -x "$cols" -y "$rows" -e LANG=C.UTF-8 "bash -c $(printf '%q' "$script")" \; \
    set -g remain-on-exit on \; set -g history-limit 2000 || tf_fail "tmux could not start a session"
}

# --- reading the screen -------------------------------------------------------

tf_screen() { tf_tmux capture-pane -p; }                 # the pane as text
tf_screen_colours() { tf_tmux capture-pane -p -e; }      # with SGR escapes
tf_history() { tf_tmux capture-pane -p -S -; }          # text scrolled away too
tf_row() { tf_screen | sed -n "${1}p"; }                 # one row, 1-based
# tf_modes FORMAT: tmux's view of the program's modes, for example
#   tf_modes '#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag}'
tf_modes() { tf_tmux display -p "$1"; }

tf_dump() {
  echo "---- screen of $TF_NAME ----" >&2
  if [ -n "${TF_SOCK:-}" ]; then tf_history >&2 2> /dev/null; fi
  echo "---- end of screen ----" >&2
}

tf_fail() {
  echo "FAIL $TF_NAME: $*" >&2
  tf_dump
  exit 1
}

tf_pass() {
  echo "PASS $TF_NAME"
  exit 0
}

# tf_wait_for TEXT [SECONDS]: until the screen shows TEXT (a fixed string).
tf_wait_for() {
  local text=$1 limit=${2:-$TF_TIMEOUT} i
  for ((i = 0; i < limit * 100; i++)); do
    tf_screen | grep -qF -- "$text" && return 0
    sleep 0.01
  done
  tf_fail "the screen never showed \"$text\" within ${limit}s"
}

# tf_wait_gone TEXT [SECONDS]: until the screen no longer shows TEXT.
tf_wait_gone() {
  local text=$1 limit=${2:-$TF_TIMEOUT} i
  for ((i = 0; i < limit * 100; i++)); do
    tf_screen | grep -qF -- "$text" || return 0
    sleep 0.01
  done
  tf_fail "the screen still shows \"$text\" after ${limit}s"
}

# tf_wait_exit [SECONDS]: until the program has ended and tmux has shown
# all it wrote (the pane is dead then); its status in $TF_EXIT.
tf_wait_exit() {
  local limit=${1:-$TF_TIMEOUT} i
  for ((i = 0; i < limit * 100; i++)); do
    if [ -s "$TF_STATUS" ] && [ "$(tf_modes '#{pane_dead}')" = 1 ]; then
      TF_EXIT=$(cat "$TF_STATUS")
      return 0
    fi
    sleep 0.01
  done
  tf_fail "the program did not end within ${limit}s"
}

# tf_wait_file PATH [SECONDS]: until a file that the test's own command line
# writes is there and not empty.
tf_wait_file() {
  local limit=${2:-$TF_TIMEOUT} i
  for ((i = 0; i < limit * 100; i++)); do
    [ -s "$1" ] && return 0
    sleep 0.01
  done
  tf_fail "$1 was not written within ${limit}s"
}

tf_expect_status() {
  [ "${TF_EXIT:-}" = "$1" ] || tf_fail "exit status ${TF_EXIT:-none}, expected $1"
}

# tf_expect_screen TEXT: the screen shows TEXT now.
tf_expect_screen() {
  tf_screen | grep -qF -- "$1" || tf_fail "the screen does not show \"$1\""
}

# tf_expect_output TEXT: TEXT appears on the screen or in what scrolled off
# it; after the program has ended, tmux's "Pane is dead" line has pushed the
# top row into the history.
tf_expect_output() {
  tf_history | grep -qF -- "$1" || tf_fail "the terminal never showed \"$1\""
}

# tf_expect_row ROW TEXT: row ROW (1-based) is exactly TEXT, trailing blanks
# ignored.
tf_expect_row() {
  local got
  got=$(tf_row "$1" | sed 's/ *$//')
  [ "$got" = "$2" ] || tf_fail "row $1 is \"$got\", expected \"$2\""
}

# tf_expect_modes FORMAT EXPECTED
tf_expect_modes() {
  local got
  got=$(tf_modes "$1")
  [ "$got" = "$2" ] || tf_fail "modes $1 are \"$got\", expected \"$2\""
}

# --- input ---------------------------------------------------------------------

tf_keys() { tf_tmux send-keys "$@"; }       # tmux key names: Up F10 Enter Escape C-c
tf_type() { tf_tmux send-keys -l -- "$1"; }  # literal text
# Escape is sent on its own and followed by a pause longer than the
# program's escape timeout, so it can never join the next key.
tf_escape() {
  tf_tmux send-keys Escape
  sleep 0.25
}

# tf_click ROW COL [BUTTON]: press and release at a 1-based cell, as xterm's
# SGR mouse reports them; BUTTON left (default) or right.
tf_click() {
  local b=0
  [ "${3:-left}" = right ] && b=2
  tf_tmux send-keys -l -- $'\e[<'"$b;$2;$1"'M'
  sleep 0.05
  tf_tmux send-keys -l -- $'\e[<'"$b;$2;$1"'m'
}

# tf_mouse_move ROW COL: the pointer to a cell, no button held.
tf_mouse_move() { tf_tmux send-keys -l -- $'\e[<35;'"$2;$1"'M'; }

tf_resize() { tf_tmux resize-window -x "$1" -y "$2"; }

# tf_signal NAME: sends a signal to the program, found among the pane's
# processes by its executable.
tf_signal() {
  local todo pid found=""
  todo=$(tf_modes '#{pane_pid}')
  while [ -n "$todo" ] && [ -z "$found" ]; do
    local next=""
    for pid in $todo; do
      if [ "$(readlink "/proc/$pid/exe" 2> /dev/null)" = "$TF_PROG" ]; then
        found=$pid
        break
      fi
      next="$next $(pgrep -P "$pid")"
    done
    todo=$(echo $next)
  done
  [ -n "$found" ] || tf_fail "no program process to signal"
  kill -s "$1" "$found"
}
