# Two automatic-mode runs in one directory: they would share tersefil.tmp.
# The first is held up at its printer (a FIFO nobody reads yet) with its
# crunched file made; the second says that another Tersefile is printing
# from tersefil.tmp and ends with status 1, having printed nothing; then the
# printer is read and the first prints its own document, whole.
source "$(dirname "$0")/lib.sh"
tf_init "$@"

DATA="$TF_WORK/data"
mkdir -p "$DATA"
printf '1\r\n' > "$DATA/PRINTER.DAT"
printf 'The first run'"'"'s document.\n' > "$TF_WORK/first.txt"
printf 'The second run'"'"'s document.\n' > "$TF_WORK/second.txt"
mkfifo "$TF_WORK/lp"

FIRST_SOCK=""
READER=""
stop_first() {
  [ -n "$READER" ] && kill "$READER" 2> /dev/null
  [ -n "$FIRST_SOCK" ] && tmux -S "$FIRST_SOCK" -f /dev/null kill-server 2> /dev/null
  [ -n "$FIRST_SOCK" ] && rm -f "$FIRST_SOCK" "$FIRST_SOCK.status"
}
trap 'stop_first; tf_cleanup' EXIT

tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/lp" first.txt
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_for 'Waiting for the printer... [F10] stops waiting.'
FIRST_SOCK=$TF_SOCK FIRST_STATUS=$TF_STATUS
TF_SOCK=""  # the next session is a second one: the first goes on

tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/lp" second.txt
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_for 'another Tersefile is printing from tersefil.tmp here'
tf_keys Enter
tf_wait_exit
tf_expect_status 1
tf_stop

TF_SOCK=$FIRST_SOCK TF_STATUS=$FIRST_STATUS
cat "$TF_WORK/lp" > "$TF_WORK/printed.out" &
READER=$!
tf_wait_exit
tf_expect_status 0
FIRST_SOCK=""
wait "$READER"
READER=""
grep -qF "The first run's document." "$TF_WORK/printed.out" || tf_fail "the first run's document was not printed"
! grep -qF "second run" "$TF_WORK/printed.out" || tf_fail "the second run's document was printed"
grep -qF "The first run's document." "$TF_WORK/tersefil.tmp" && ! grep -qF "second run" "$TF_WORK/tersefil.tmp" ||
  tf_fail "tersefil.tmp is not the first run's crunch"
[ -z "$(ls -A "$TF_WORK" | grep lock)" ] || tf_fail "a lock file was left: $(ls -A "$TF_WORK")"

tf_pass
