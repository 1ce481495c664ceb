# Batch mode printing through a real CUPS scheduler, private to the test
# (cups_lib.sh), with no terminal at all: --output cups:QUEUE gives one PDF
# job per document with its sheets, cups-raw:QUEUE the printer stream byte
# for byte, and a queue that does not exist is a failure with its reason on
# standard error and exit status 1.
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
