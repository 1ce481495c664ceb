# Programs run outside the program's screen as a user meets them: the
# manual in its pager, a full-screen program and a line-mode command from
# Shell to DOS, the interactive shell left with EXIT.  The program must be
# back on its own screen after each, and at quit the user's shell screen must
# be exactly as it was before the program started.
source "$(dirname "$0")/lib.sh"
tf_init "$@"

DATA="$TF_WORK/data"
mkdir -p "$DATA"
printf '1\r\n' > "$DATA/PRINTER.DAT"
seq -f 'pager line %g' 200 > "$TF_WORK/long.txt"
# The user's own startup files, which the DOS prompt's shell must still read
# and never change.
mkdir -p "$TF_WORK/home"
echo 'userrc() { echo "from-user-rc-$1"; }' > "$TF_WORK/home/.bashrc"
cp "$TF_WORK/home/.bashrc" "$TF_WORK/home/.shrc"

# A shell in the pane shows a screen of its own, waits for the file "go",
# then runs the program and stays until the test's directory goes, so the
# pane shows what the program left.
start_from_shell() {
  rm -f "$TF_WORK/go" "$TF_WORK/rc"
  local run
  run=$(printf '%q ' env TERM=xterm-256color LANG=C.UTF-8 TERSEFIL="$DATA" TFPRINTER="$TF_WORK/printer.out" \
    MANPAGER=less PAGER=less SHELL=/bin/bash HOME="$TF_WORK/home" HISTFILE= LESSHISTFILE=- ENV="$TF_WORK/home/.shrc" "$@" \
    "$TF_PROG")
  tf_start_command 80 25 bash -c "printf 'user shell line 1\nuser shell line 2\n\$ tersefile'
    until [ -e go ]; do sleep 0.02; done; $run; echo \$? > rc
    while [ -d $(printf %q "$TF_WORK") ]; do sleep 0.2; done"
  tf_wait_for '$ tersefile'
  BEFORE=$(tf_screen)
  BEFORE_CURSOR=$(tf_modes '#{cursor_x},#{cursor_y}')
  touch "$TF_WORK/go"
  tf_wait_for 'Make sure your printer is on and has paper!'
  tf_keys Enter
  tf_wait_for 'Choose and view files'
}

quit_and_compare() {
  tf_type f; tf_wait_for 'Choose and view files'
  tf_type 5
  tf_wait_for 'Are you sure you want to quit (Y/N)?'
  tf_type y
  tf_wait_file "$TF_WORK/rc"
  [ "$(cat "$TF_WORK/rc")" = 0 ] || tf_fail "$1: exit status $(cat "$TF_WORK/rc")"
  sleep 0.1
  tf_expect_modes '#{alternate_on}' 0
  [ "$(tf_screen)" = "$BEFORE" ] || {
    diff <(echo "$BEFORE") <(tf_screen) >&2
    tf_fail "$1: the shell's screen differs after the program"
  }
  [ "$(tf_modes '#{cursor_x},#{cursor_y}')" = "$BEFORE_CURSOR" ] ||
    tf_fail "$1: the cursor is at $(tf_modes '#{cursor_x},#{cursor_y}'), was at $BEFORE_CURSOR"
}

shell_command() {
  tf_type f; tf_wait_for 'Choose and view files'
  tf_type 4
  tf_wait_for 'Command to Execute:'
  tf_type "$1"; tf_keys Enter
}

# --- Read manual: the pager on its own screen, then the program's again -------
start_from_shell
tf_type h; tf_wait_for 'Get Help'
tf_type 1
tf_wait_for 'crunch plain text documents'
tf_type q
tf_wait_for 'Get Help'
tf_expect_modes '#{alternate_on}' 1
tf_expect_screen '1.  Read manual'
quit_and_compare 'Read manual'

# --- a full-screen program from Shell to DOS, then a line-mode command ---------
start_from_shell
shell_command 'less long.txt'
tf_wait_for 'pager line 24'
tf_type q
tf_wait_for '║ OK ║'
tf_expect_modes '#{alternate_on}' 1
tf_keys Enter
tf_wait_for 'Choose and view files'
tf_expect_screen 'Select file mask'
# A line-mode command's output stays under the OK box.
shell_command 'ls -1 "$TERSEFIL"; echo line-mode-done'
tf_wait_for '║ OK ║'
tf_expect_row 1 'Enter Exit to return to Tersefile'
tf_expect_row 2 'PRINTER.DAT'
tf_expect_row 3 'line-mode-done'
tf_keys Enter
tf_wait_for 'Choose and view files'
tf_wait_gone 'line-mode-done'
quit_and_compare 'less from Shell to DOS'

# --- the interactive shell: a full-screen program in it, then EXIT -------------
for shell in /bin/bash /bin/sh; do
  start_from_shell SHELL=$shell
  shell_command ''
  tf_wait_for 'Enter Exit to return to Tersefile'
  sleep 0.3
  tf_type 'userrc $0'; tf_keys Enter
  tf_wait_for "from-user-rc-$shell"
  tf_type 'less long.txt'; tf_keys Enter
  tf_wait_for 'pager line 24'
  tf_type q
  tf_wait_gone 'pager line 24'
  tf_type 'echo after-pager'; tf_keys Enter
  tf_wait_for 'after-pager'
  tf_type EXIT; tf_keys Enter
  tf_wait_for '║ OK ║'
  tf_keys Enter
  tf_wait_for 'Choose and view files'
  # Exit in mixed case works too.
  shell_command ''
  tf_wait_for 'Enter Exit to return to Tersefile'
  sleep 0.3
  tf_type Exit; tf_keys Enter
  tf_wait_for '║ OK ║'
  tf_keys Enter
  quit_and_compare "the interactive shell $shell"
  [ "$(ls -A "$TF_WORK/home")" = "$(printf '.bashrc\n.shrc')" ] || tf_fail "the home directory holds $(ls -A "$TF_WORK/home")"
done

tf_pass
