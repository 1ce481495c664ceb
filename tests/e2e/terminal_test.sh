# The program and its terminal: refusals of an unusable terminal, --help and
# --version, and the terminal given back on every way out.
source "$(dirname "$0")/lib.sh"
tf_init "$@"

# --- without a terminal at all -------------------------------------------------
"$TF_PROG" < /dev/null > "$TF_WORK/out" 2> "$TF_WORK/err"
rc=$?
[ $rc -eq 1 ] || tf_fail "no terminal: exit status $rc, expected 1"
[ ! -s "$TF_WORK/out" ] || tf_fail "no terminal: something was written to standard output"
[ "$(wc -l < "$TF_WORK/err")" -eq 1 ] || tf_fail "no terminal: not one line on stderr: $(cat "$TF_WORK/err")"
grep -q '^tersefile: ' "$TF_WORK/err" || tf_fail "no terminal: message is \"$(cat "$TF_WORK/err")\""

# --- help and version need no terminal -------------------------------------------
out=$("$TF_PROG" --help < /dev/null)
rc=$?
[ $rc -eq 0 ] || tf_fail "--help: exit status $rc"
[[ "$out" == "Usage: tersefile"* ]] || tf_fail "--help printed \"$out\""
out=$("$TF_PROG" -h < /dev/null)
rc=$?
[ $rc -eq 0 ] || tf_fail "-h: exit status $rc"
[ "$out" = "$("$TF_PROG" --help)" ] || tf_fail "-h is not --help"
out=$("$TF_PROG" --version < /dev/null)
rc=$?
[ $rc -eq 0 ] || tf_fail "--version: exit status $rc"
[ "$out" = "tersefile 4.5.0" ] || tf_fail "--version printed \"$out\""
# -h and -V, as other tools take them, alone and in batch mode.
for words in "-h" "--batch -h" "-V" "--batch -V" "--batch --version"; do
  "$TF_PROG" $words < /dev/null > "$TF_WORK/out" 2> "$TF_WORK/err"
  rc=$?
  [ $rc -eq 0 ] && [ ! -s "$TF_WORK/err" ] || tf_fail "$words: exit status $rc: $(cat "$TF_WORK/err")"
  case "$words" in
    *h) [ "$(head -c 16 "$TF_WORK/out")" = "Usage: tersefile" ] || tf_fail "$words printed $(head -1 "$TF_WORK/out")" ;;
    *) [ "$(cat "$TF_WORK/out")" = "tersefile 4.5.0" ] || tf_fail "$words printed $(cat "$TF_WORK/out")" ;;
  esac
done

# --- an option the program does not know is a usage error, not a document ------
# Refused before the terminal is looked at: no terminal here either.
for bad in --bogus "--help me"; do
  "$TF_PROG" $bad < /dev/null > "$TF_WORK/out" 2> "$TF_WORK/err"
  rc=$?
  [ $rc -eq 2 ] || tf_fail "$bad: exit status $rc, expected 2"
  [ ! -s "$TF_WORK/out" ] || tf_fail "$bad: something was written to standard output"
  head -1 "$TF_WORK/err" | grep -q -- "^tersefile: .*${bad%% *}" || tf_fail "$bad: message is \"$(cat "$TF_WORK/err")\""
  grep -q '^Usage: tersefile \[DOCUMENT\]' "$TF_WORK/err" || tf_fail "$bad: no usage on stderr"
done

# --- batch mode's options, and several documents, without --batch ---------------
# In a terminal: a usage error with the usage line, not automatic mode.
printf 'x\n' > "$TF_WORK/notes.txt"
printf 'y\n' > "$TF_WORK/todo.txt"
for bad in "-o out.pdf notes.txt|-o is an option of batch mode: tersefile --batch -o out.pdf notes.txt" \
  "notes.txt todo.txt|automatic mode takes one document, batch mode several: tersefile --batch notes.txt todo.txt"; do
  tf_start_command 120 25 sh -c "TERM=xterm-256color LANG=C.UTF-8 '$TF_PROG' ${bad%%|*}"
  tf_wait_exit
  tf_expect_status 2
  tf_expect_output "tersefile: ${bad#*|}"
  tf_expect_output 'Usage: tersefile [DOCUMENT]'
  ! tf_history | grep -q 'Error in automatic execution' || tf_fail "${bad%%|*}: automatic mode ran"
done
[ ! -e "$TF_WORK/out.pdf" ] && [ ! -e "$TF_WORK/tersefil.tmp" ] || tf_fail "a usage error printed or crunched"

# --- in a terminal, with standard output redirected ------------------------------
tf_start_command 80 25 sh -c "TERM=xterm-256color '$TF_PROG' > out.txt 2> err.txt"
tf_wait_exit
tf_expect_status 1
[ ! -s "$TF_WORK/out.txt" ] || tf_fail "redirected: escapes were written to the file"
[ "$(wc -l < "$TF_WORK/err.txt")" -eq 1 ] || tf_fail "redirected: not one line on stderr"
grep -q '^tersefile: .*terminal' "$TF_WORK/err.txt" || tf_fail "redirected: message is \"$(cat "$TF_WORK/err.txt")\""

# --- a terminal the program cannot drive -----------------------------------------
tf_start_command 80 25 env TERM=dumb LANG=C.UTF-8 "$TF_PROG"
tf_wait_exit
tf_expect_status 1
tf_expect_output 'tersefile: the terminal type "dumb" cannot position the cursor'

tf_start_command 80 25 env -u TERM LANG=C.UTF-8 "$TF_PROG"
tf_wait_exit
tf_expect_status 1
tf_expect_output 'tersefile: TERM is not set'

tf_start_command 80 25 env TERM=xterm-256color LANG=C LC_ALL=C "$TF_PROG"
tf_wait_exit
tf_expect_status 1
tf_expect_output 'tersefile: the locale'"'"'s character set is'

# --- too small, by one row and by one column ---------------------------------------
tf_start -y 24
tf_wait_exit
tf_expect_status 1
tf_expect_output 'tersefile: the terminal is 80 columns by 24 rows; it must be at least 80 by 25'
tf_expect_modes '#{alternate_on}' 0

tf_start -x 79
tf_wait_exit
tf_expect_status 1
tf_expect_output 'tersefile: the terminal is 79 columns by 25 rows'

# --- terminals whose strings carry padding ------------------------------------------
# vt100's and vt102's strings end in terminfo padding ("$<5>" after a cursor
# move, "$<2>" after an attribute): it goes through tputs, never onto the
# screen, from the first frame to the terminal given back.
mkdir -p "$TF_WORK/padded"
printf '1\r\n' > "$TF_WORK/padded/PRINTER.DAT"
for term in vt100 vt102; do
  tf_start_command 80 25 env TERM=$term LANG=C.UTF-8 TERSEFIL="$TF_WORK/padded" "$TF_PROG"
  tf_wait_for 'Make sure your printer'
  tf_keys Enter
  tf_wait_for 'Select a file for crunching'
  tf_keys Right
  tf_wait_for 'Print current crunched file'
  tf_screen | grep -qF '$<' && tf_fail "$term: padding shows on the screen"
  tf_keys C-c
  tf_wait_exit
  tf_history | grep -qF '$<' && tf_fail "$term: padding shows after the end"
done

# --- a usable terminal, left by a signal, is given back ------------------------------
# The program runs under a shell that stays, so the pane keeps showing the
# modes the program left behind; stty compares the saved terminal modes.
modes='#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag} #{keypad_flag}'
for signal in INT TERM HUP; do
  rm -f "$TF_WORK/rc" "$TF_WORK/before" "$TF_WORK/after"
  tf_start_command 80 25 bash -c "trap : INT TERM HUP; stty -g > before
    env TERM=xterm-256color LANG=C.UTF-8 '$TF_PROG'; echo \$? > rc; stty -g > after; exec sleep 60"
  tf_wait_for 'Make sure your printer'
  tf_expect_modes "$modes" '1 1 1 0 1'
  if [ $signal = INT ]; then
    tf_keys C-c  # the terminal's interrupt key still raises SIGINT
  else
    tf_signal $signal
  fi
  tf_wait_file "$TF_WORK/after"
  case $signal in
    INT) expected=130 ;;
    TERM) expected=143 ;;
    HUP) expected=129 ;;
  esac
  [ "$(cat "$TF_WORK/rc")" = $expected ] || tf_fail "SIG$signal: exit status $(cat "$TF_WORK/rc"), expected $expected"
  tf_expect_modes "$modes" '0 0 0 1 0'
  cmp -s "$TF_WORK/before" "$TF_WORK/after" ||
    tf_fail "SIG$signal: terminal modes differ after the program: $(cat "$TF_WORK/before") / $(cat "$TF_WORK/after")"
done

# --- a terminal that goes away ends the program ------------------------------------
# The terminal emulator closes with the program in it (the shell above the
# program takes the hangup, the program only sees its terminal gone): the
# program must end, not spin on a dead terminal.
tf_start
tf_wait_for 'Make sure your printer'
pid=$(tf_tmux display -p '#{pane_pid}')
prog=""
for p in $(pgrep -P "$pid") $pid; do
  [ "$(readlink "/proc/$p/exe" 2> /dev/null)" = "$TF_PROG" ] && prog=$p
done
[ -n "$prog" ] || tf_fail "no program process found"
tf_tmux kill-server
TF_SOCK=""
for _ in $(seq 1 50); do
  kill -0 "$prog" 2> /dev/null || break
  sleep 0.1
done
if kill -0 "$prog" 2> /dev/null; then
  kill -9 "$prog"
  tf_fail "the program kept running after its terminal went away"
fi

tf_pass
