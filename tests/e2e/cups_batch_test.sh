# Batch mode printing through a real CUPS scheduler, private to the test
# (cups_lib.sh), with no terminal at all: --output cups:QUEUE gives one PDF
# job per document with its sheets, cups-raw:QUEUE the printer stream byte
# for byte, and a queue that does not exist is a failure with its reason on
# standard error and exit status 1.  With no printer named the jobs go to
# the default destination; -P and -d name a queue as lpr and lp do, and -n,
# --sides and --title reach the queue as the job's options.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/cups_lib.sh"
tf_init "$@"

cups_start_or_skip "$TF_WORK/cups"
cups_add_queue cap
cups_add_queue raw

cd "$TF_WORK" || exit 1
mkdir -p data
for i in $(seq -w 1 250); do echo "line$i of the first document"; done > first.txt
for i in $(seq -w 1 100); do echo "line$i of the second"; done > second.txt
pages_of() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }

# batch ARGS...: no terminal: a new session, standard input from nowhere.
batch() { setsid env TERSEFIL="$TF_WORK/data" "$TF_PROG" --batch -p 1 "$@" < /dev/null > out 2> err; }

# Two documents, two PDF jobs, titled by their names.
batch -o cups:cap first.txt second.txt || tf_fail "batch mode to cups:cap failed: $(cat err)"
cups_wait_jobs cap 2
[ "$(cups_completed cap)" = 2 ] || tf_fail "not one PDF job per document"
[ "$(cups_titles cap | tr '\n' ' ')" = "first.txt second.txt " ] || tf_fail "job titles: $(cups_titles cap)"

# The raw queue takes the printer stream as the same run writes it to a file.
batch -o stream.prn first.txt || tf_fail "batch mode to a file failed: $(cat err)"
batch -o cups-raw:raw first.txt || tf_fail "batch mode to cups-raw:raw failed: $(cat err)"
cups_wait_jobs raw 1
cmp stream.prn "$(cups_output raw)" || tf_fail "the raw job differs from the printer stream"

# The laser printer on a raw queue: each document's job carries the font at
# its start and the reset at its end; no job is made for either alone.
font=$TF_SRC/data/TINY3.SFP
last=$(cups_last_job raw)
batch -o cups-raw:raw first.txt second.txt --printer 4 || tf_fail "batch mode -p 4 to cups-raw:raw failed: $(cat err)"
cups_wait_jobs raw 3
[ "$(cups_completed raw)" = 3 ] || tf_fail "the laser's documents are not one job each"
for job in $((last + 1)) $((last + 2)); do
  cmp -s <(head -c "$(wc -c < "$font")" "$(cups_job raw $job)") "$font" || tf_fail "job $job does not start with the font"
  [ "$(tail -c 4 "$(cups_job raw $job)" | od -An -tx1 | tr -d ' ')" = 1b450d0a ] ||
    tf_fail "job $job does not end with the reset"
done

# No printer named: the default destination, as lp finds it (the server's
# default, else LPDEST); nothing is written to tersefile.prn.
lpadmin -d cap || tf_fail "lpadmin could not make cap the default"
jobs=$(cups_completed cap)
batch second.txt || tf_fail "batch mode on the default destination failed: $(cat err)"
cups_wait_jobs cap $((jobs + 1))
[ "$(cups_titles cap | tail -1)" = second.txt ] || tf_fail "the default destination did not print the document"
jobs=$(cups_completed raw)
LPDEST=raw batch second.txt || tf_fail "batch mode with LPDEST failed: $(cat err)"
cups_wait_jobs raw $((jobs + 1))
[ ! -e tersefile.prn ] || tf_fail "tersefile.prn was written with a default destination"

# -P and -d name the queue; -n, --sides and --title go with each job.
last=$(cups_last_job raw)
jobs=$(cups_completed raw)
batch -P raw -n 2 --sides two-sided-long-edge --title "Meeting notes" second.txt ||
  tf_fail "batch mode -P raw failed: $(cat err)"
batch -d raw --sides=one-sided -n3 second.txt first.txt || tf_fail "batch mode -d raw failed: $(cat err)"
cups_wait_jobs raw $((jobs + 3))
[ "$(cups_last_job raw)" = $((last + 3)) ] || tf_fail "-P and -d did not make three jobs on raw"
opts=$(cups_options raw | tail -3)
[ "$(cut -d' ' -f1 <<< "$opts" | tr '\n' ' ')" = "2 3 3 " ] || tf_fail "copies: $opts"
[ "$(grep -c 'sides=two-sided-long-edge' <<< "$opts")" = 1 ] || tf_fail "--sides two-sided-long-edge: $opts"
[ "$(grep -c 'sides=one-sided' <<< "$opts")" = 2 ] || tf_fail "--sides=one-sided: $opts"
[ "$(cups_titles raw | tail -3 | tr '\n' '|')" = "Meeting notes|second.txt|first.txt|" ] ||
  tf_fail "titles: $(cups_titles raw | tail -3)"

# What only a CUPS queue does, asked of another printer: a usage error,
# nothing printed.
expect_usage() {
  "${@:2}"
  status=$?
  [ "$status" = 2 ] || tf_fail "$1: exit status $status, expected 2"
  grep -qF -- "$1" err || tf_fail "$1: not told: $(cat err)"
  [ ! -s out ] || tf_fail "$1: something was printed"
}
jobs=$(lpstat -W all -o | wc -l)
expect_usage "-n, --sides and --title are for a CUPS printer (-P QUEUE, --output cups:QUEUE), not copy.prn" \
  batch -n 2 -o copy.prn second.txt
expect_usage "not cat" batch --sides one-sided -o '|cat' second.txt
expect_usage "not standard output" batch --title notes -o - second.txt
expect_usage "not tersefile.prn" env CUPS_SERVER="$TF_WORK/none.sock" setsid env TERSEFIL="$TF_WORK/data" \
  "$TF_PROG" --batch -p 1 -n 2 second.txt < /dev/null > out 2> err
expect_usage "-n 0: the copies are a number from 1 to 999" batch -n 0 -P raw second.txt
expect_usage "-n needs a value" batch second.txt -P raw -n
expect_usage "-P/-d and --output both name the printer" batch -P raw -o cups:cap second.txt
[ ! -e copy.prn ] || tf_fail "a usage error wrote copy.prn"
[ "$(lpstat -W all -o | wc -l)" = "$jobs" ] || tf_fail "a usage error sent a job"

# No such queue: the reason on standard error, status 1.
batch -o cups:nosuchqueue first.txt
status=$?
[ "$status" = 1 ] || tf_fail "a missing queue gave status $status"
grep -q 'CUPS: no queue named nosuchqueue' err || tf_fail "the reason is not told: $(cat err)"

# A queue that holds its jobs (its printer disabled, with a reason): each
# job is taken, and standard error says it is queued and not printing, with
# the queue's reason; once the printer is enabled the jobs print.
cups_add_queue held
cupsdisable -r "paper jam in tray 2" held || tf_fail "cupsdisable failed"
for target in cups:held cups-raw:held; do
  batch -o "$target" second.txt || tf_fail "batch mode to a stopped $target failed: $(cat err)"
  grep -qxF 'tersefile: second.txt: CUPS: the job is queued on held and not printing: the queue is stopped (paper jam in tray 2)' err ||
    tf_fail "$target: the held job is not told: $(cat err)"
done
batch -o cups:cap second.txt || tf_fail "batch mode to cups:cap failed: $(cat err)"
[ "$(cat err)" = "second.txt: 1 sheet (saved 1 page) on cap (CUPS)" ] ||
  tf_fail "a job on a queue that prints was told more than its summary: $(cat err)"
cupsenable held || tf_fail "cupsenable failed"
cups_wait_jobs held 2

tf_pass
