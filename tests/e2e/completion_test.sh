# The bash completion script: in a real interactive bash in tmux, Tab
# completes a CUPS queue after -P and inside an --output target (lpstat is a
# stub on PATH that lists two queues), a --paper name and an option; and the
# completion function alone, for a table of command lines, offers what each
# wants, also with no lpstat at all.
source "$(dirname "$0")/lib.sh"
tf_init "$@"
SCRIPT=$TF_SRC/completions/tersefile

mkdir -p "$TF_WORK/bin" "$TF_WORK/nolpstat" "$TF_WORK/docs"
printf '#!/bin/sh\n[ "$1" = -e ] && printf "office-laser\\nlabels\\n"\n' > "$TF_WORK/bin/lpstat"
chmod +x "$TF_WORK/bin/lpstat"
touch "$TF_WORK/docs/notes.txt"

# --- in bash itself: what Tab puts on the line.
tf_start_command 100 25 env -i "PATH=$TF_WORK/bin:/usr/bin:/bin" "HOME=$TF_WORK" TERM=xterm-256color \
  'PS1=$ ' bash --norc --noprofile -i
tf_wait_for '$'
tf_type "source '$SCRIPT'; cd '$TF_WORK/docs'"
tf_keys Enter
# typed|what the line then reads
for c in "tersefile --batch -P off|tersefile --batch -P office-laser" \
  "tersefile --batch -o cups:off|tersefile --batch -o cups:office-laser" \
  "tersefile --batch --output=cups-raw:la|tersefile --batch --output=cups-raw:labels" \
  "tersefile --batch --paper a|tersefile --batch --paper a4" \
  "tersefile --batch --qu|tersefile --batch --quiet" \
  "tersefile --batch -p 1 no|tersefile --batch -p 1 notes.txt"; do
  tf_type "${c%%|*}"
  tf_keys Tab
  tf_wait_for "\$ ${c#*|}"
  tf_keys C-u
done
tf_type exit
tf_keys Enter
tf_wait_exit

# --- the function alone: COMPREPLY for a command line, with and without
# lpstat (PATH without it, for a machine with no CUPS client).
complete_line() { # PATH-DIR LINE
  (cd "$TF_WORK/docs" && PATH="$1:/usr/bin:/bin" bash --norc --noprofile -c \
    'source "$1"; COMP_LINE=$2; COMP_POINT=${#2}; _tersefile; [ ${#COMPREPLY[@]} = 0 ] || printf "%s\n" "${COMPREPLY[@]}"' _ "$SCRIPT" "$2" |
    sort | tr '\n' ' ')
}
CASES=(
  "tersefile --batch -d |labels office-laser "
  "tersefile --batch -o |- cups-raw: cups-raw:labels cups-raw:office-laser cups: cups:labels cups:office-laser notes.txt "
  "tersefile --batch --printer=|1 2 3 4 5 "
  "tersefile --batch --sides two|two-sided-long-edge two-sided-short-edge "
  "tersefile --batch --columns |1 2 "
  "tersefile --batch --graphics |no yes "
  "tersefile --ba|--batch "
  "tersefile --vi|--view "
  "tersefile --view --pa|--paper "
  "tersefile --view -p |1 2 3 4 5 "
  "tersefile --render s.prn o.pdf --|--max-sheets --printer "
  "tersefile notes.txt --|"
)
for c in "${CASES[@]}"; do
  got=$(complete_line "$TF_WORK/bin" "${c%%|*}")
  [ "$got" = "${c#*|}" ] || tf_fail "\"${c%%|*}\" offers \"$got\", expected \"${c#*|}\""
done
got=$(complete_line "$TF_WORK/nolpstat" "tersefile --batch -o ")
[ "$got" = "- cups-raw: cups: notes.txt " ] || tf_fail "without lpstat -o offers \"$got\""
[ -z "$(complete_line "$TF_WORK/nolpstat" "tersefile --batch -P ")" ] || tf_fail "without lpstat -P offers queues"

tf_pass
