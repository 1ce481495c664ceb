# Batch mode's outputs and messages, end to end with no terminal: what a run
# leaves in its printer output and says on standard error when documents
# fail, when the output is not the user's to write, when two runs share an
# output and when the printer takes nothing.
#   bash batch_runs_test.sh <path-to-tersefile> <source-dir>
set -u
PROG=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
SRC=$(cd "$2" && pwd)
WORK=$(mktemp -d /tmp/tf-runs.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

fail() {
  echo "FAIL batch_runs_test: $*" >&2
  for f in out err; do [ -s "$WORK/$f" ] && { echo "---- $f"; head -c 2000 "$WORK/$f"; echo; } >&2; done
  exit 1
}

DATA=$WORK/data
TMP=$WORK/tmp
mkdir -p "$DATA" "$TMP"
printf '1\r\n' > "$DATA/PRINTER.DAT"
printf 'Hello world.\n\n\n\nSecond\tline.\n' > doc.txt

NO_TTY=()
command -v setsid > /dev/null && NO_TTY=(setsid -w)

# run [ENV=VALUE...] -- ARGS...: tersefile --batch ARGS with the private data
# directory and no terminal; standard output in out, standard error in err,
# the status in $STATUS.
run() {
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  env -u TFPRINTER TERSEFIL="$DATA" TMPDIR="$TMP" "${envs[@]}" \
    "${NO_TTY[@]}" "$PROG" --batch "$@" < /dev/null > out 2> err
  STATUS=$?
}

expect_status() { [ "$STATUS" = "$1" ] || fail "$2: exit status $STATUS, expected $1"; }

# --- the laser reset ends a run that printed, with no question, also when
# the last document cannot be read.
run -- -p 4 doc.txt missing.txt -o laser.prn
expect_status 1 "laser run with an unreadable last document"
[ "$(tail -c 4 laser.prn | od -An -tx1 | tr -d ' ')" = 1b450d0a ] || fail "the laser stream does not end in the reset"
! grep -q 'Send Reset' err || fail "the run asked the laser reset question"

# --- names on standard error never carry control characters: a document
# named with escape sequences that would retitle and clear the terminal.
run -- $'\e]0;owned\a\e[2Jnotes.txt' -o esc.prn
expect_status 1 "a document named with escape sequences"
! grep -q $'[\x01-\x09\x0b-\x1f\x7f]' err || fail "standard error holds control characters"
grep -qxF 'tersefile: ?]0;owned??[2Jnotes.txt: Error in automatic execution! Probable cause is invalid file specification. (No such file or directory)' err ||
  fail "the name is not shown with its control characters replaced"

# --- a crunched file that cannot be used is named with the reason.
SHARED=$WORK/shared
mkdir "$SHARED"
chmod 1777 "$SHARED"
printf 'precious' > victim
ln -s "$WORK/victim" "$SHARED/c.tmp"
CRUNCHED=(
  "$SHARED/c.tmp|the crunched file $SHARED/c.tmp is a symbolic link; nothing is written through it"
  "$WORK/no/dir/c.tmp|the crunched file $WORK/no/dir/c.tmp: No such file or directory"
)
for c in "${CRUNCHED[@]}"; do
  run -- doc.txt --crunched "${c%%|*}" -o crunched.prn
  expect_status 1 "--crunched ${c%%|*}"
  grep -qxF "tersefile: doc.txt: Error in automatic execution! Probable cause is invalid file specification. (${c#*|})" err ||
    fail "--crunched ${c%%|*}: the file and the reason are not told"
done
[ "$(cat victim)" = precious ] || fail "the crunch wrote through a planted link"

# --- a printer that takes nothing is given up on once: a FIFO nobody
# reads, three documents, a wait of two seconds; the first document waits
# for it, the two after fail at once with the same reason.
mkfifo stuck
cp doc.txt doc2.txt
cp doc.txt doc3.txt
start=$(date +%s%N)
run TFPRINTERWAIT=2 -- doc.txt doc2.txt doc3.txt -o stuck
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
expect_status 1 "a printer that takes nothing"
[ "$elapsed_ms" -lt 6000 ] || fail "three documents on a stuck printer took ${elapsed_ms} ms"
for d in doc.txt doc2.txt doc3.txt; do
  grep -qxF "tersefile: $d: FILE ERROR... Make sure you have crunched a file before printing Check your printer too. (the printer has taken nothing for 2 seconds)" err ||
    fail "$d: the stuck printer's reason is not told"
done

# --- an output path is never a way in: in a directory anyone may write (as
# root, the sticky /tmp case), a link another user planted there or a file
# another user owns is refused with the file and the reason, for --output
# and for TFPRINTER alike, and nothing is written through it.
if [ "$(id -u)" = 0 ]; then
  printf 'theirs' > "$SHARED/theirs.prn"
  chown 65534:65534 "$SHARED/theirs.prn"
  ln -s "$WORK/victim" "$SHARED/link.prn"
  chown -h 65534:65534 "$SHARED/link.prn"
  ln -s "$WORK/nowhere.prn" "$SHARED/dangling.prn"
  chown -h 65534:65534 "$SHARED/dangling.prn"
  PLANTED=(
    "link.prn|is a symbolic link in a directory others may write; nothing is written through it"
    "dangling.prn|is a symbolic link in a directory others may write; nothing is written through it"
    "theirs.prn|belongs to another user in a directory others may write; not used"
  )
  for p in "${PLANTED[@]}"; do
    name=${p%%|*} why=${p#*|}
    for how in output TFPRINTER; do
      if [ "$how" = output ]; then run -- doc.txt -o "$SHARED/$name"; else run "TFPRINTER=$SHARED/$name" -- doc.txt; fi
      expect_status 1 "$how $name"
      grep -qF "($SHARED/$name $why)" err || fail "$how $name: the file and the reason are not told"
    done
  done
  [ "$(cat victim)" = precious ] && [ "$(cat "$SHARED/theirs.prn")" = theirs ] && [ ! -e nowhere.prn ] ||
    fail "something was written through a planted name"
  [ -z "$(ls "$SHARED" | grep -v -e '^c.tmp$' -e '^theirs.prn$' -e '^link.prn$' -e '^dangling.prn$')" ] ||
    fail "a file was left in the shared directory: $(ls "$SHARED")"
fi

# --- two runs on one output file never cut or mix each other's output.  The
# first run reads its document from a FIFO and stops part way through its
# job; the second runs whole; then the first is ended by a signal.
seq -f 'Line %g of the second run.' 2000 > big.txt
run -- big.txt -o ref.prn
expect_status 0 "the reference run"
mkfifo docfifo
# started_job PATTERN SIZE: until a file PATTERN matches has more than SIZE
# bytes: the first run's job has begun.
started_job() {
  local i f
  for ((i = 0; i < 500; i++)); do
    for f in $1; do
      [ -f "$f" ] && [ "$(stat -c %s "$f")" -gt "$2" ] && return 0
    done
    sleep 0.01
  done
  fail "the first run's job never began"
}
for how in output TFPRINTER; do
  rm -f shared.prn
  printf 'an older run\r\n' > shared.prn
  if [ "$how" = output ]; then opts=(-o shared.prn) envs=(); else opts=() envs=(TFPRINTER=shared.prn); fi
  env -u TFPRINTER TERSEFIL="$DATA" TMPDIR="$TMP" "${envs[@]}" "$PROG" --batch - "${opts[@]}" \
    < docfifo > /dev/null 2> first.err &
  first=$!
  exec 7> docfifo
  seq -f 'Line %g of the first run.' 500 >&7
  # Replacing, the job is in a temporary file beside the name; appending,
  # after what the file held.
  if [ "$how" = output ]; then started_job 'shared.prn.??????' 0; else started_job shared.prn 14; fi
  # Appending, the second run waits for the first one's job; replacing, it
  # writes a file of its own.
  env -u TFPRINTER TERSEFIL="$DATA" TMPDIR="$TMP" "${envs[@]}" "$PROG" --batch big.txt "${opts[@]}" \
    < /dev/null > /dev/null 2> second.err &
  second=$!
  sleep 0.3
  kill -TERM "$first"
  wait "$first"
  status=$?
  exec 7>&-
  [ "$status" = 143 ] || fail "$how: the first run ended with $status"
  wait "$second"
  status=$?
  [ "$status" = 0 ] || fail "$how: the second run ended with $status: $(cat second.err)"
  if [ "$how" = output ]; then
    cmp -s ref.prn shared.prn || fail "--output: the file does not hold the second run's output alone"
  else
    cmp -s <(printf 'an older run\r\n'; cat ref.prn) shared.prn ||
      fail "TFPRINTER: the file does not hold what was there and the second run's output"
  fi
  [ -z "$(ls shared.prn.* 2> /dev/null)" ] || fail "$how: a temporary file was left: $(ls shared.prn.*)"
done

# A crunched file of the user's naming is held for the run: a second run
# with the same --crunched FILE says so and ends at once.
env -u TFPRINTER TERSEFIL="$DATA" TMPDIR="$TMP" "$PROG" --batch - --crunched held.tmp -o first.prn \
  < docfifo > /dev/null 2> first.err &
first=$!
exec 7> docfifo
for ((i = 0; i < 500; i++)); do [ -e .held.tmp.lock ] && break; sleep 0.01; done
run -- doc.txt --crunched held.tmp -o second.prn
expect_status 1 "a second run on a held crunched file"
grep -qxF 'tersefile: another Tersefile is printing from held.tmp' err || fail "the held crunched file is not told"
[ ! -e second.prn ] || fail "the second run printed"
kill -TERM "$first"
wait "$first"
exec 7>&-
[ ! -e .held.tmp.lock ] && [ ! -e held.tmp ] || fail "a run ended by a signal left its crunched file or its lock"

# --output replaces what was there with this run's output; TFPRINTER's file
# is appended to.
printf 'an older run\r\n' > replaced.prn
cp replaced.prn appended.prn
run -- big.txt -o replaced.prn
run TFPRINTER=appended.prn -- big.txt
cmp -s ref.prn replaced.prn || fail "--output did not replace the file"
cmp -s <(printf 'an older run\r\n'; cat ref.prn) appended.prn || fail "TFPRINTER's file was not appended to"

# --- no printer named, and a print server that takes the connection but
# never answers: the default destination is given up on within a few
# seconds, and the run prints on tersefile.prn.
python3 -c 'import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(8)
print(s.getsockname()[1], flush=True)
time.sleep(60)' > port &
silent=$!
for ((i = 0; i < 500; i++)); do [ -s port ] && break; sleep 0.01; done
rm -f tersefile.prn
start=$(date +%s%N)
run CUPS_SERVER="127.0.0.1:$(cat port)" -- doc.txt
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
kill "$silent"
wait "$silent" 2> /dev/null
expect_status 0 "a print server that never answers"
[ -s tersefile.prn ] || fail "a print server that never answers: tersefile.prn was not written"
[ "$elapsed_ms" -lt 10000 ] || fail "a print server that never answers held the run for ${elapsed_ms} ms"

echo "PASS batch_runs_test"
