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

echo "PASS batch_runs_test"
