# Keys as fast as they come, with the mouse on: a paste of arrows moves the
# highlight as many places at once, and arrows at key-repeat pace leave no
# backlog behind them.  The program is also told to wait at a question, and
# keys typed before it showed do not answer it.
source "$(dirname "$0")/lib.sh"
tf_init "$@"

DATA="$TF_WORK/data"
mkdir -p "$DATA"
printf '1\r\n' > "$DATA/PRINTER.DAT"

now_ms() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }

# The number of the highlighted item of the open menu (15 on 7: SGR 97 on 47).
highlighted() { tf_screen_colours | grep -o $'\e\[97m\e\[47m[0-9]\.' | head -1 | cut -c11; }

# settles ITEM SECONDS: until item ITEM is highlighted and stays so for half
# a second; $SETTLED_MS is how long after $T0 it was first seen there for
# good.
settles() {
  local want=$1 limit_ms=$(( $2 * 1000 )) shown last_change=$T0 now before=""
  while :; do
    shown=$(highlighted)
    now=$(now_ms)
    if [ "$shown" != "$before" ]; then
      before=$shown
      last_change=$now
    fi
    [ "$shown" = "$want" ] && [ $((now - last_change)) -ge 500 ] && break
    [ $((now - T0)) -gt $((limit_ms + 1000)) ] && tf_fail "item $want was not highlighted to stay (item ${shown:-none} is)"
  done
  SETTLED_MS=$((last_change - T0))
}

tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/printer.out"
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_for 'Choose and view files'
[ "$(tf_modes '#{mouse_any_flag}')" = 1 ] || tf_fail "the mouse is not on"
tf_type s
tf_wait_for 'Set Program parameters and defaults.'
[ "$(highlighted)" = 1 ] || tf_fail "the Setup menu opened on item $(highlighted)"

# Fifty arrows pasted in one go: six items, so item 3 from item 1.
T0=$(now_ms)
tf_keys $(printf 'Down %.0s' $(seq 50))
settles 3 2
[ "$SETTLED_MS" -le 2000 ] || tf_fail "50 pasted arrows took ${SETTLED_MS} ms"
echo "50 pasted arrows: the highlight stood still after ${SETTLED_MS} ms"

# Thirty arrows at key-repeat pace, 30 a second: each is taken as it comes,
# so the highlight stops with the last one (item 3 + 30 is item 3 again).
T0=$(now_ms)
for i in $(seq 30); do
  tf_keys Down
  sleep 0.033
done
LAST=$(( $(now_ms) - T0 ))
settles 3 2
[ $((SETTLED_MS - LAST)) -le 500 ] || tf_fail "the highlight moved on $((SETTLED_MS - LAST)) ms after the last arrow"
echo "30 arrows at key-repeat pace: the highlight stood still $((SETTLED_MS - LAST)) ms after the last"

# A question drops what was typed before it showed: the data path prompt
# (Setup item 5) does not take the Enter that came with the 5.
tf_keys 5 Enter
tf_wait_for 'Enter new data path:'
sleep 0.3
tf_expect_screen 'Enter new data path:'
tf_type /elsewhere; tf_keys Enter
tf_wait_for 'Set Program parameters and defaults.'
tf_expect_screen '*Set path for Tersefile data files [/elsewhere/]'

tf_type f; tf_type 5; tf_wait_for 'Are you sure you want to quit (Y/N)?'; tf_type y
tf_wait_exit
tf_expect_status 0
tf_pass
