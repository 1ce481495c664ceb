# Printing through a real CUPS scheduler, private to the test (cups_lib.sh),
# in automatic mode: TFPRINTER=cups:QUEUE gives one PDF job a print job with
# the sheets the printer type would print (the same pages and text as the
# virtual printer's PDF), titled by the document's name; cups: alone prints
# on the default queue, and so does a TFPRINTER that is not set;
# cups-raw:QUEUE gives the printer stream byte for byte.
# A queue that does not exist, a queue that refuses jobs and a server that is
# not running each end automatic mode with status 1 and the reason on the
# status row; a printer that cannot be reached shows the printer message
# once, with the reason, not once for every control string.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/cups_lib.sh"
tf_init "$@"

cups_start_or_skip "$TF_WORK/cups"
cups_add_queue cap
cups_add_queue raw

# 250 numbered lines: two sheets on every printer type.
mkdir -p "$TF_WORK/letters"
for i in $(seq -w 1 250); do echo "line$i of the document"; done > "$TF_WORK/letters/report.txt"
DOC=letters/report.txt

for type in 1 4; do
  mkdir -p "$TF_WORK/data$type"
  printf '%s\r\n' "$type" > "$TF_WORK/data$type/PRINTER.DAT"
done
cp "$TF_SRC/data/TINY3.SFP" "$TF_WORK/data4/"

pages_of() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }

# run TYPE TFPRINTER: automatic mode on the document, the reminder answered.
run() {
  tf_start -e TERSEFIL="$TF_WORK/data$1" -e TFPRINTER="$2" -e CUPS_SERVER="$CUPS_SERVER" "$DOC"
  tf_wait_for 'Make sure your printer is on and has paper!'
  tf_keys Enter
  tf_wait_exit 30
}

for type in 1 4; do
  # What the printer is sent, and what the virtual printer makes of it.
  rm -f "$TF_WORK/stream.prn"
  run "$type" "$TF_WORK/stream.prn"
  tf_expect_status 0
  run "$type" "$TF_WORK/sheets.pdf"
  tf_expect_status 0
  [ "$(pages_of "$TF_WORK/sheets.pdf")" = 2 ] || tf_fail "type $type: the virtual printer did not make 2 sheets"

  # The PDF job: one job (the laser's reset at the end puts nothing on
  # paper and makes none), the same sheets, the document's name as title.
  jobs=$(cups_completed cap)
  rm -f "$(cups_output cap)" "$(cups_output cap).titles"
  run "$type" cups:cap
  tf_expect_status 0
  cups_wait_jobs cap $((jobs + 1))
  [ "$(cups_completed cap)" = $((jobs + 1)) ] || tf_fail "type $type: not one PDF job"
  pdf=$(cups_output cap)
  [ "$(pages_of "$pdf")" = 2 ] || tf_fail "type $type: the job has $(pages_of "$pdf") pages, expected 2"
  [ "$(cups_titles cap)" = report.txt ] || tf_fail "type $type: job titled \"$(cups_titles cap)\""
  cmp <(pdftotext -layout "$TF_WORK/sheets.pdf" -) <(pdftotext -layout "$pdf" -) > /dev/null ||
    tf_fail "type $type: the job's text differs from the virtual printer's"
  pdftotext -f 2 -l 2 "$pdf" - | grep -q line250 || tf_fail "type $type: the last line is not on sheet 2"

  # The raw job: the stream itself, in one job: the laser's font (sent at
  # start-up), its set-up, the document and its reset at the end.
  jobs=$(cups_completed raw)
  rm -f "$(cups_output raw)" "$(cups_output raw).titles"
  run "$type" cups-raw:raw
  tf_expect_status 0
  cups_wait_jobs raw $((jobs + 1))
  [ "$(cups_completed raw)" = $((jobs + 1)) ] || tf_fail "type $type: not one raw job"
  cmp "$TF_WORK/stream.prn" "$(cups_output raw)" || tf_fail "type $type: the raw job differs from the stream"
  [ "$(cups_titles raw)" = report.txt ] || tf_fail "type $type: raw jobs titled $(cups_titles raw)"
done
head -c 4 "$TF_WORK/stream.prn" | cmp -s - <(head -c 4 "$TF_SRC/data/TINY3.SFP") ||
  tf_fail "the laser's stream does not start with its font"

# expect_no_job: no queue has a job that is pending or was not there before
# (a job on its way shows as pending at once).
all_jobs() { lpstat -W all -o 2> /dev/null | wc -l; }
expect_no_job() {
  sleep 0.5
  [ "$(all_jobs)" = "$before_jobs" ] || tf_fail "$1: a job was sent: $before_jobs then $(lpstat -W all -o)"
}

# The laser's font and reset never make a job of their own: starting the
# menus and quitting (the reset asked for), and automatic mode on a document
# that cannot be crunched, send nothing.  Nor does a PDF file printer make
# an empty page.
before_jobs=$(all_jobs)
for target in cups-raw:raw cups:cap "$TF_WORK/startup.pdf"; do
  tf_start -e TERSEFIL="$TF_WORK/data4" -e TFPRINTER="$target" -e CUPS_SERVER="$CUPS_SERVER"
  tf_wait_for 'Make sure your printer is on and has paper!'
  tf_keys Enter
  tf_wait_for 'Select a file for crunching'
  tf_type f
  tf_type 5
  tf_wait_for 'Are you sure you want to quit (Y/N)?'
  tf_type y
  tf_wait_for 'Send Reset to LaserJet (to clear font) (Y/N)?'
  tf_type y
  tf_wait_exit
  tf_expect_status 0
  expect_no_job "$target: start-up and quit"
  tf_start -e TERSEFIL="$TF_WORK/data4" -e TFPRINTER="$target" -e CUPS_SERVER="$CUPS_SERVER" no-such.txt
  tf_wait_for 'Make sure your printer is on and has paper!'
  tf_keys Enter
  tf_wait_for 'Error in automatic execution!'
  tf_keys Enter
  tf_wait_exit
  tf_expect_status 1
  expect_no_job "$target: a crunch that failed"
done
[ ! -e "$TF_WORK/startup.pdf" ] || tf_fail "a run that printed nothing wrote startup.pdf"

# cups: alone is the default destination.
lpadmin -d cap || tf_fail "lpadmin could not make cap the default"
jobs=$(cups_completed cap)
rm -f "$(cups_output cap)"
run 1 cups:
tf_expect_status 0
cups_wait_jobs cap $((jobs + 1))
[ "$(pages_of "$(cups_output cap)")" = 2 ] || tf_fail "the default queue did not print the document"

# TFPRINTER unset: the default destination, as cups: prints on it, and no
# tersefile.prn.
jobs=$(cups_completed cap)
rm -f "$(cups_output cap)" "$(cups_output cap).titles"
tf_start_command 80 25 env -u TFPRINTER TERM=xterm-256color LANG=C.UTF-8 TERSEFIL="$TF_WORK/data1" \
  CUPS_SERVER="$CUPS_SERVER" "$TF_PROG" "$DOC"
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_exit 30
tf_expect_status 0
cups_wait_jobs cap $((jobs + 1))
[ "$(pages_of "$(cups_output cap)")" = 2 ] || tf_fail "TFPRINTER unset: the default queue did not print the document"
[ "$(cups_titles cap)" = report.txt ] || tf_fail "TFPRINTER unset: job titled \"$(cups_titles cap)\""
[ ! -e "$TF_WORK/tersefile.prn" ] || tf_fail "TFPRINTER unset: tersefile.prn was written"

# expect_failure TFPRINTER REASON MESSAGES: the printer message comes
# MESSAGES times (0 or 1: a failure is told once, with its reason on row
# 25), then the print job's file error shows the reason on row 25, and
# automatic mode ends with status 1.
expect_failure() {
  tf_start -e TERSEFIL="$TF_WORK/data1" -e TFPRINTER="$1" -e CUPS_SERVER="$CUPS_SERVER" "$DOC"
  tf_wait_for 'Make sure your printer is on and has paper!'
  tf_keys Enter
  local i messages=0
  for ((i = 0; i < 400; i++)); do
    tf_screen | grep -qF 'FILE ERROR...' && break
    if tf_screen | grep -qF 'TURN YOUR PRINTER ON OR CORRECT OTHER PRINTER PROBLEM!'; then
      messages=$((messages + 1))
      tf_expect_row 25 "$2"
      tf_keys Enter
      tf_wait_gone 'TURN YOUR PRINTER ON OR CORRECT OTHER PRINTER PROBLEM!'
    else
      sleep 0.05
    fi
  done
  tf_wait_for 'FILE ERROR...'
  [ "$messages" = "$3" ] || tf_fail "$1: the printer message came $messages times, expected $3"
  tf_expect_row 25 "$2"
  tf_keys Enter
  tf_wait_exit
  tf_expect_status 1
}

before=$(cups_completed cap)
expect_failure cups:nosuch "CUPS: no queue named nosuch" 1
expect_failure cups-raw:nosuch "CUPS: no queue named nosuch" 1
cupsreject cap || tf_fail "cupsreject failed"
expect_failure cups:cap "CUPS: the queue cap is not accepting jobs" 0
expect_failure cups-raw:cap "CUPS: the queue cap is not accepting jobs" 0
cupsaccept cap
[ "$(cups_completed cap)" = "$before" ] || tf_fail "a failed print job left a job behind"

server=$CUPS_SERVER
cups_stop
expect_failure cups:cap "CUPS: the print server is not running ($server)" 1
expect_failure cups-raw:cap "CUPS: the print server is not running ($server)" 1

tf_pass
