# Where the program keeps its own files when TERSEFIL is unset, as a new
# user meets it in a terminal: the first run's printer choice goes to
# ~/.config/tersefile/PRINTER.DAT (or under XDG_CONFIG_HOME), made private
# at that first write, and the directory the program ran in gets only the
# crunched file of automatic mode; a PRINTER.DAT in the run directory still
# wins; a home where nothing can be made is told once and the run directory
# takes the files; a run that writes nothing makes nothing.
source "$(dirname "$0")/lib.sh"
tf_init "$@"

# The program starts in $TF_WORK; the homes and the printer output lie
# outside it.
RUN=$TF_WORK
OUTSIDE=$(mktemp -d /tmp/tf-homes.XXXXXX)
trap 'tf_cleanup; rm -rf "$OUTSIDE"' EXIT
printf 'Hello world.\n' > "$RUN/doc.txt"

# first_run HOME [ENV=VALUE...]: automatic mode with no PRINTER.DAT anywhere:
# the reminder, the "not found" message, printer type 1 made the default.
first_run() {
  local home=$1
  shift
  local envs=(-e "HOME=$home" -e XDG_CONFIG_HOME= -e "TFPRINTER=$OUTSIDE/printer.out")
  for e in "$@"; do envs+=(-e "$e"); done
  tf_start "${envs[@]}" doc.txt
  tf_wait_for 'Make sure your printer is on and has paper!'
  tf_keys Enter
  tf_wait_for 'Printer driver file not found!'
  tf_keys Enter
  tf_wait_for 'Enter the number of your printer selection:'
  tf_type 1
  tf_keys Enter
  tf_wait_for 'Make it the default (Y/N)?'
  tf_type Y
  tf_keys Enter
}

# run_files: what the run directory holds besides the document.
run_files() { ls -A "$RUN" | grep -v -x -e doc.txt -e tersefil.tmp | tr '\n' ' '; }

# --- the first run in a fresh home.
HOME1=$OUTSIDE/home1
mkdir -p "$HOME1"
first_run "$HOME1"
tf_wait_exit
tf_expect_status 0
[ "$(cat "$HOME1/.config/tersefile/PRINTER.DAT")" = $'1\r' ] || tf_fail "PRINTER.DAT is not in ~/.config/tersefile"
[ "$(stat -c %a "$HOME1/.config/tersefile")" = 700 ] || tf_fail "the data directory is not private"
[ -z "$(run_files)" ] || tf_fail "the run directory got files of the program's: $(run_files)"
grep -q 'Hello world.' "$OUTSIDE/printer.out" || tf_fail "the document was not printed"

# The second run finds the choice there and asks nothing.
rm -f "$OUTSIDE/printer.out"
tf_start -e "HOME=$HOME1" -e XDG_CONFIG_HOME= -e "TFPRINTER=$OUTSIDE/printer.out" doc.txt
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_exit
tf_expect_status 0
grep -q 'Hello world.' "$OUTSIDE/printer.out" || tf_fail "the second run did not print"

# --- XDG_CONFIG_HOME names the base directory; missing parents are made.
HOME2=$OUTSIDE/home2
mkdir -p "$HOME2"
first_run "$HOME2" "XDG_CONFIG_HOME=$OUTSIDE/xdg/config"
tf_wait_exit
tf_expect_status 0
[ -f "$OUTSIDE/xdg/config/tersefile/PRINTER.DAT" ] || tf_fail "PRINTER.DAT is not under XDG_CONFIG_HOME"
[ ! -e "$HOME2/.config" ] || tf_fail "~/.config was made though XDG_CONFIG_HOME is set"

# --- a PRINTER.DAT in the run directory stays the data directory's: type 4
# there, type 1 in the home's data directory; the laser printer's reset ends
# the run.
printf '4\r\n' > "$RUN/PRINTER.DAT"
rm -f "$OUTSIDE/printer.out"
tf_start -e "HOME=$HOME1" -e XDG_CONFIG_HOME= -e "TFPRINTER=$OUTSIDE/printer.out" doc.txt
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_exit
tf_expect_status 0
[ "$(tail -c 4 "$OUTSIDE/printer.out" | od -An -tx1 | tr -d ' ')" = 1b450d0a ] ||
  tf_fail "the run directory's PRINTER.DAT was not used"
rm "$RUN/PRINTER.DAT"

# --- a home where no directory can be made (a file in the way, as a
# read-only home is for anyone but root), and no HOME at all: said once, and
# the choice goes to the run directory as before.
printf 'not a directory' > "$OUTSIDE/home3"
for how in "$OUTSIDE/home3|Cannot make the data directory" "|No data directory: HOME is not set;"; do
  rm -f "$RUN/PRINTER.DAT"
  first_run "${how%%|*}"
  tf_wait_for "${how#*|}"
  tf_expect_screen 'keeps the data files.'
  tf_keys Enter   # the one OK: nothing else waits
  tf_wait_exit
  tf_expect_status 0
  [ "$(cat "$RUN/PRINTER.DAT")" = $'1\r' ] || tf_fail "HOME=${how%%|*}: PRINTER.DAT is not in the run directory"
done
rm -f "$RUN/PRINTER.DAT"

# --- a run that writes nothing makes nothing: batch mode in a fresh home.
HOME4=$OUTSIDE/home4
mkdir -p "$HOME4"
(cd "$RUN" && env -u TERSEFIL -u XDG_CONFIG_HOME HOME="$HOME4" "$TF_PROG" --batch -p 1 doc.txt \
  -o "$OUTSIDE/batch.prn" < /dev/null > "$OUTSIDE/out" 2> "$OUTSIDE/err")
[ $? = 0 ] || tf_fail "the batch run failed: $(cat "$OUTSIDE/err")"
[ -z "$(ls -A "$HOME4")" ] || tf_fail "a run that wrote nothing made $(ls -A "$HOME4")"
[ -z "$(run_files)" ] || tf_fail "the batch run left files in the run directory: $(run_files)"

tf_pass
