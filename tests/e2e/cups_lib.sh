# A private CUPS scheduler for end-to-end tests: its own configuration,
# spool, cache, logs and socket in a directory of the test, and queues whose
# jobs are appended to files there.  No system service is used or touched;
# the scheduler is ended by its own process id.
#
#   source "$(dirname "$0")/cups_lib.sh"
#   cups_start "$TF_WORK/cups" || ...   # the reason in $CUPS_WHY
#   cups_add_queue cap                   # a raw queue: jobs arrive unchanged
#   TFPRINTER=cups:cap ...               # CUPS_SERVER is exported
#   cups_wait_jobs cap 1                 # until the queue has completed 1 job
#   cups_output cap                      # the file its jobs are appended to
#   cups_titles cap                      # their titles, one a line
#   cups_options cap                     # their copies and options, one a line
#   cups_job cap 3                       # the file of job 3 as it arrived
#   cups_stop                            # also done at exit
#
# As root the scheduler runs the backend as the user lp (it refuses to run
# one as root), so the directory and the ones above it must be searchable by
# lp: cups_start makes its own directory so, and the directory holding it
# searchable.  The capture backend is then owned by root with mode 0755 in a
# directory nobody else may write, or the scheduler refuses it as insecure.
# Without root the scheduler runs it as the user who started it.

CUPS_TIMEOUT=${CUPS_TIMEOUT:-20}   # seconds any wait for the scheduler may take
CUPS_DIR=""
CUPS_PID=""
CUPS_WHY=""

_cups_fail() {
  if declare -F tf_fail > /dev/null; then tf_fail "$@"; fi
  echo "cups_lib: $*" >&2
  exit 1
}

# cups_start_or_skip DIR: cups_start for a test that prints through the
# scheduler: without poppler-utils or a way to start one (not root, cupsd
# missing) the test is skipped; as root with the packages there, a scheduler
# that does not start is a failure.
cups_start_or_skip() {
  if ! command -v pdftotext > /dev/null || ! command -v pdfinfo > /dev/null; then
    echo "SKIP ${TF_NAME:-$0}: poppler-utils (pdfinfo, pdftotext) is not installed" >&2
    exit 0
  fi
  cups_start "$1" && return 0
  if [ "$(id -u)" -ne 0 ] || ! PATH=$PATH:/usr/sbin command -v cupsd > /dev/null; then
    echo "SKIP ${TF_NAME:-$0}: no private CUPS scheduler: $CUPS_WHY" >&2
    exit 0
  fi
  _cups_fail "the private CUPS scheduler did not start: $CUPS_WHY"
}

# cups_start DIR: makes DIR, starts the scheduler there and waits until it
# answers.  Non-zero, with the reason in CUPS_WHY,
# when it cannot: cupsd or lpadmin missing, or the scheduler did not come up.
cups_start() {
  CUPS_DIR=$1
  CUPS_WHY=""
  local tool
  for tool in cupsd lpadmin lpstat; do
    if ! PATH=$PATH:/usr/sbin:/sbin command -v "$tool" > /dev/null; then
      CUPS_WHY="$tool is not installed (packages cups-daemon, cups-client)"
      return 1
    fi
  done
  PATH=$PATH:/usr/sbin:/sbin
  local user group
  if [ "$(id -u)" -eq 0 ]; then
    user=lp
    group=lp
    if ! id lp > /dev/null 2>&1; then
      CUPS_WHY="there is no user lp to run the backends as"
      return 1
    fi
  else
    user=$(id -un)
    group=$(id -gn)
  fi
  mkdir -p "$CUPS_DIR" || { CUPS_WHY="cannot make $CUPS_DIR"; return 1; }
  chmod 0755 "$CUPS_DIR"
  chmod go+x "$(dirname "$CUPS_DIR")"
  local d
  for d in conf run spool cache log out sbin; do mkdir -p "$CUPS_DIR/$d"; done
  chmod 0755 "$CUPS_DIR"/*
  [ "$(id -u)" -eq 0 ] && chown "$user" "$CUPS_DIR/out"

  cat > "$CUPS_DIR/conf/cupsd.conf" << EOF
Listen $CUPS_DIR/run/cups.sock
Browsing Off
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
EOF
  cat > "$CUPS_DIR/conf/cups-files.conf" << EOF
ServerRoot $CUPS_DIR/conf
ServerBin $CUPS_DIR/sbin
RequestRoot $CUPS_DIR/spool
CacheDir $CUPS_DIR/cache
StateDir $CUPS_DIR/run
TempDir $CUPS_DIR/spool
ErrorLog $CUPS_DIR/log/error_log
AccessLog $CUPS_DIR/log/access_log
PageLog $CUPS_DIR/log/page_log
User $user
Group $group
SystemGroup $( [ "$(id -u)" -eq 0 ] && echo root || echo "$group")
EOF

  # The system's programs, with a backend directory of our own that adds
  # the capture backend.
  for d in /usr/lib/cups/*; do
    [ "$(basename "$d")" = backend ] || ln -s "$d" "$CUPS_DIR/sbin/"
  done
  mkdir -p "$CUPS_DIR/sbin/backend"
  for d in /usr/lib/cups/backend/*; do [ -e "$d" ] && ln -s "$d" "$CUPS_DIR/sbin/backend/"; done
  cat > "$CUPS_DIR/sbin/backend/capture" << 'EOF'
#!/bin/sh
# No arguments: describe the backend.  Else keep the job in the path after
# "capture:" with .jobID added, append it to that path, its title ($3) to the
# path with .titles added, and its copies ($4) and options ($5) as one line
# to the path with .options added.
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Capture"'; exit 0; fi
out=${DEVICE_URI#capture:}
if [ -n "$6" ]; then cat "$6" > "$out.job$1"; else cat > "$out.job$1"; fi || exit 1
cat "$out.job$1" >> "$out" || exit 1
printf '%s\n' "$3" >> "$out.titles"
printf '%s %s\n' "$4" "$5" >> "$out.options"
EOF
  chmod 0755 "$CUPS_DIR/sbin/backend/capture" "$CUPS_DIR/sbin/backend"

  export CUPS_SERVER=$CUPS_DIR/run/cups.sock
  cupsd -f -c "$CUPS_DIR/conf/cupsd.conf" -s "$CUPS_DIR/conf/cups-files.conf" \
    > "$CUPS_DIR/log/cupsd.out" 2>&1 &
  CUPS_PID=$!
  _cups_chain_exit_trap

  local i
  for ((i = 0; i < CUPS_TIMEOUT * 10; i++)); do
    if ! kill -0 "$CUPS_PID" 2> /dev/null; then
      wait "$CUPS_PID" 2> /dev/null
      CUPS_PID=""
      CUPS_WHY="cupsd did not start: $(cat "$CUPS_DIR/log/cupsd.out" "$CUPS_DIR/log/error_log" 2> /dev/null |
        tr '\n' ' ' | cut -c1-300)"
      return 1
    fi
    lpstat -r 2> /dev/null | grep -q "is running" && return 0
    sleep 0.1
  done
  CUPS_WHY="cupsd did not answer within ${CUPS_TIMEOUT}s"
  cups_stop
  return 1
}

# The scheduler is ended at exit, before whatever the script did at exit
# already (lib.sh removes the test's directory).
_cups_chain_exit_trap() {
  local previous
  previous=$(trap -p EXIT | sed -E "s/^trap -- '(.*)' EXIT$/\\1/")
  case "$previous" in
    *cups_stop*) ;;
    *) trap "cups_stop; $previous" EXIT ;;
  esac
}

# cups_stop: ends the scheduler this library started (TERM, then KILL after
# a few seconds); nothing when none runs.
cups_stop() {
  [ -n "${CUPS_PID:-}" ] || return 0
  kill -TERM "$CUPS_PID" 2> /dev/null
  local i
  for ((i = 0; i < 50; i++)); do
    kill -0 "$CUPS_PID" 2> /dev/null || break
    sleep 0.1
  done
  kill -KILL "$CUPS_PID" 2> /dev/null
  wait "$CUPS_PID" 2> /dev/null
  CUPS_PID=""
}

# cups_output QUEUE: the file that the queue's jobs are appended to.
cups_output() { echo "$CUPS_DIR/out/$1.out"; }

# cups_add_queue QUEUE: a raw queue (no filters: every job arrives as sent)
# that is enabled and accepts jobs.
cups_add_queue() {
  lpadmin -p "$1" -E -v "capture:$(cups_output "$1")" > "$CUPS_DIR/log/lpadmin.out" 2>&1 ||
    _cups_fail "lpadmin could not add the queue $1: $(cat "$CUPS_DIR/log/lpadmin.out")"
}

# cups_completed QUEUE: how many of the queue's jobs have completed.
cups_completed() { lpstat -W completed -o "$1" 2> /dev/null | grep -c "^$1-"; }

# cups_wait_jobs QUEUE COUNT [SECONDS]: until COUNT jobs of the queue have
# completed and none is left pending.  A job that the scheduler stopped
# shows in its error log; that is told on failure.
cups_wait_jobs() {
  local queue=$1 count=$2 limit=${3:-$CUPS_TIMEOUT} i
  for ((i = 0; i < limit * 10; i++)); do
    if [ "$(cups_completed "$queue")" -ge "$count" ] && [ -z "$(lpstat -o "$queue" 2> /dev/null)" ]; then
      return 0
    fi
    sleep 0.1
  done
  _cups_fail "the queue $queue did not complete $count job(s) within ${limit}s;" \
    "pending: $(lpstat -o "$queue" 2> /dev/null | tr '\n' ' ')" \
    "errors: $(grep '^E' "$CUPS_DIR/log/error_log" 2> /dev/null | tail -5 | tr '\n' ' ')"
}

# cups_titles QUEUE: the titles of the jobs the queue has printed, one a
# line in the order they came out.
cups_titles() { cat "$(cups_output "$1").titles" 2> /dev/null; }

# cups_options QUEUE: the copies and the options of each job the queue has
# printed, one job a line ("2 job-uuid=... sides=two-sided-long-edge ...").
cups_options() { cat "$(cups_output "$1").options" 2> /dev/null; }

# cups_job QUEUE ID: the file that holds the job of that id as it arrived.
cups_job() { echo "$(cups_output "$1").job$2"; }

# cups_last_job QUEUE: the id of the queue's last completed job.
cups_last_job() { lpstat -W completed -o "$1" 2> /dev/null | sed -n "s/^$1-\([0-9]*\) .*/\1/p" | sort -n | tail -1; }
