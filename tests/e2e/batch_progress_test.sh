# Batch mode's progress line and summary on a terminal: standard error is
# the tmux pane, the document comes slowly down a pipe, the printer output
# goes to a file.  While the run waits for the rest of the document one line
# tells how far it has got; at the end only the summary line is left; -q
# shows neither.
source "$(dirname "$0")/lib.sh"
tf_init "$@"

# slow_run OPTIONS: the document in pieces of 200 lines for two seconds.
slow_run() {
  tf_start_command 80 25 bash -c "for i in \$(seq 1 40); do seq -f \"Line \$i.%g of the document.\" 200; \
sleep 0.05; done | '$TF_PROG' --batch -p 1 -o '$TF_WORK/p.prn' $1 > '$TF_WORK/out'"
}

slow_run ""
tf_wait_for 'standard input: '
line=$(tf_screen | grep -F 'standard input: ')
[[ "$line" =~ ^standard\ input:\ [0-9]+\ kB,\ [0-9]+\ sheets?,\ [0-9.,]+\ [kM]?B/s\ *$ ]] ||
  tf_fail "the progress line is \"$line\""
tf_wait_exit
tf_expect_status 0
shown=$(tf_history | grep -F 'standard input')
[[ "$shown" =~ ^standard\ input:\ [0-9]+\ sheets\ \(saved\ [0-9]+\ pages\)\ on\ $TF_WORK/p.prn$ ]] ||
  tf_fail "not the summary line alone at the end: \"$shown\""
[ "$(grep -c 'Tersefile Page' "$TF_WORK/p.prn")" -gt 2 ] || tf_fail "the document was not printed"

slow_run -q
sleep 0.5
[ -z "$(tf_screen | tr -d ' \n')" ] || tf_fail "-q showed a progress line: $(tf_screen)"
tf_wait_exit
tf_expect_status 0
! tf_history | grep -q 'standard input' || tf_fail "-q showed a summary"

tf_pass
