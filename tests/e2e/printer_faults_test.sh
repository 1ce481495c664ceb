# A printer that takes nothing never hangs the program, and a printer
# command that fails is a failed job: in a real terminal, as a user meets it.
source "$(dirname "$0")/lib.sh"
tf_init "$@"

DATA="$TF_WORK/data"
mkdir -p "$DATA"
printf '1\r\n' > "$DATA/PRINTER.DAT"
# Far more than a pipe holds, so the printer command is left to take it.
for i in $(seq 1 6000); do echo "Line $i of a document that fills a pipe's buffer many times over."; done > "$TF_WORK/doc.txt"
modes='#{alternate_on} #{mouse_any_flag} #{cursor_flag}'
# The printer command, told from any other run's by its own length of time.
never="sleep 93.$$"

# A command that never reads: the job waits, says so, and F10 ends it at
# once; the program then ends (automatic mode) with the terminal as it was.
# A shell stays in the pane to show the modes the program left behind.
tf_start_command 80 25 bash -c "trap : INT TERM HUP; stty -g > before
  env TERM=xterm-256color LANG=C.UTF-8 TERSEFIL='$DATA' 'TFPRINTER=|$never' '$TF_PROG' doc.txt
  echo \$? > rc; stty -g > after; exec sleep 60"
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_for 'Waiting for the printer... [F10] stops waiting.'
start=$(date +%s%N)
tf_keys F10
tf_wait_file "$TF_WORK/after"
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed_ms" -lt 1000 ] || tf_fail "the program took ${elapsed_ms} ms to answer F10"
[ "$(cat "$TF_WORK/rc")" = 1 ] || tf_fail "exit status $(cat "$TF_WORK/rc"), expected 1"
tf_expect_modes "$modes" '0 0 1'
cmp -s "$TF_WORK/before" "$TF_WORK/after" || tf_fail "the terminal's modes were not given back"
# The command is killed as the program ends; the signal may take a moment to
# land.
for _ in $(seq 1 30); do pgrep -xf "$never" > /dev/null || break; sleep 0.1; done
pgrep -xf "$never" > /dev/null && tf_fail "the printer command is still running"

# A command that fails: the job's file error with the reason, status 1.
for command in '|false' '|cat > /dev/null; exit 3'; do
  tf_start -e TERSEFIL="$DATA" -e "TFPRINTER=$command" doc.txt
  tf_wait_for 'Make sure your printer is on and has paper!'
  tf_keys Enter
  # A command that has already ended refuses the set-up strings too: their
  # printer messages come first, as many as the race with the command gives.
  for ((i = 0; i < 500; i++)); do
    screen=$(tf_screen)
    case "$screen" in
      *'FILE ERROR...'*) break ;;
      *'TURN YOUR PRINTER ON'*) tf_keys Enter; sleep 0.05 ;;
      *) sleep 0.01 ;;
    esac
  done
  tf_wait_for 'FILE ERROR...'
  tf_expect_screen 'the printer command ended with status'
  tf_keys Enter
  tf_wait_exit
  tf_expect_status 1
done

tf_pass
