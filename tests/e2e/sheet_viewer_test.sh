# tersefile --view: with no terminal a usage error that prints nothing; in a
# tmux terminal, drawn in block characters, the status row follows the keys,
# P asks before it prints anything, Q ends with the terminal given back, and
# Ctrl-C or a signal ends it the same way, leaving no file behind.
source "$(dirname "$0")/lib.sh"
tf_init "$@"
cd "$TF_WORK" || tf_fail "no scratch directory"
for i in $(seq 1 600); do echo "Line $i of a document that runs over several sheets of the printer."; done > doc.txt
mkdir tmp

status=0
TFPRINTER=$TF_WORK/printed.prn "$TF_PROG" --view -p 1 --paper letter doc.txt < /dev/null > out.txt 2> err.txt ||
  status=$?
[ "$status" = 2 ] || tf_fail "--view with no terminal ended with $status"
grep -qF -- "--view needs a terminal" err.txt || tf_fail "no usage error: $(cat err.txt)"
[ ! -e printed.prn ] || tf_fail "--view with no terminal printed"

view() {
  tf_start -x 100 -y 30 -e TFGRAPHICS=BLOCKS -e "TFPRINTER=$TF_WORK/printed.prn" -e "TMPDIR=$TF_WORK/tmp" -- \
    --view -p 1 --paper letter doc.txt
  tf_wait_for "Sheet 1 of "
}
view
sheets=$(tf_row 30 | sed -n 's/^Sheet 1 of \([0-9]*\) .*/\1/p')
[ -n "$sheets" ] && [ "$sheets" -ge 3 ] || tf_fail "no count of sheets on the status row: $(tf_row 30)"
# The row's start and its keys at its end, 100 columns in all.
left="Sheet 1 of $sheets  DOC.TXT  printer 1, Letter" keys="PgDn PgUp Home End  + - zoom  P print  Q quit"
tf_expect_row 30 "$left$(printf '%*s' $((100 - ${#left} - ${#keys})) '')$keys"
tf_screen | grep -qE '[▀▄▌▐█▖▗▘▝▙▚▛▜▞▟]' || tf_fail "no sheet drawn in block characters"
# key|the status row then begins with
for step in "NPage|Sheet 2 of $sheets  " "Space|Sheet 3 of $sheets  " "BSpace|Sheet 2 of $sheets  " \
  "End|Sheet $sheets of $sheets  " "Home|Sheet 1 of $sheets  " "+|Sheet 1 of $sheets (width)  " \
  "-|Sheet 1 of $sheets  "; do
  tf_keys "${step%%|*}"
  tf_wait_for "${step#*|}"
done
tf_type 2
tf_keys Enter
tf_wait_for "Sheet 2 of $sheets  "
tf_type 99
tf_keys Enter
tf_wait_for "There is no sheet 99: the sheets are 1 to $sheets"
tf_type p
tf_wait_for "Print DOC.TXT on $TF_WORK/printed.prn (Y/N)?"
tf_type n
tf_wait_for "Sheet 2 of $sheets  "
tf_type q
tf_wait_exit
tf_expect_status 0
tf_expect_modes '#{alternate_on}' 0
[ ! -e printed.prn ] || tf_fail "printed without a yes"

# Ctrl-C, SIGTERM and SIGHUP (the window closed), under a shell that stays
# to show the modes the program left.
for signal in INT TERM HUP; do
  rm -f rc before after
  tf_start_command 100 30 bash -c "trap : INT TERM HUP; stty -g > before
    env TERM=xterm-256color LANG=C.UTF-8 TFGRAPHICS=BLOCKS TMPDIR='$TF_WORK/tmp' '$TF_PROG' --view -p 1 doc.txt
    echo \$? > rc; stty -g > after; exec sleep 60"
  tf_wait_for "Sheet 1 of "
  if [ $signal = INT ]; then tf_keys C-c; else tf_signal $signal; fi
  tf_wait_file "$TF_WORK/after"
  case $signal in INT) expected=130 ;; TERM) expected=143 ;; HUP) expected=129 ;; esac
  [ "$(cat rc)" = $expected ] || tf_fail "SIG$signal: exit status $(cat rc), expected $expected"
  tf_expect_modes '#{alternate_on} #{cursor_flag} #{keypad_flag}' "0 1 0"
  cmp -s before after || tf_fail "SIG$signal: the terminal's modes were not given back"
  [ -z "$(ls -A tmp)" ] || tf_fail "SIG$signal: left behind in TMPDIR: $(ls -A tmp)"
done
tf_pass
