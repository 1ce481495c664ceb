# Automatic mode as a user runs it: a data directory with the default
# printer, a document named on the command line, a key at the printer
# reminder; then the crunched file, the printer output and the exit status,
# byte for byte.
source "$(dirname "$0")/lib.sh"
tf_init "$@"

DATA="$TF_WORK/data"
mkdir -p "$DATA"
printf '1\r\n' > "$DATA/PRINTER.DAT"
printf 'Hello world.\n\n\n\nSecond\tline.\n' > "$TF_WORK/doc.txt"

# What printer type 1 makes of it, built here from the layout rules: one
# block of two columns, W 64, L 49, with everything in the left column.
source "$(dirname "$0")/fixtures.sh"

tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/printer.out" doc.txt
tf_wait_for 'Make sure your printer is on and has paper!'
tf_expect_row 17 '         ║ Printer MUST be on-line throughout your session.         ║ OK ║'
tf_keys Enter
tf_wait_exit
tf_expect_status 0

expected_crunch > "$TF_WORK/expected.tmp"
cmp "$TF_WORK/expected.tmp" "$TF_WORK/tersefil.tmp" || tf_fail "crunched file differs from the expected one"
{ printf '%s%s' "$SETUP" "$SETUP"; cat "$TF_WORK/expected.tmp"; } > "$TF_WORK/expected.prn"
cmp "$TF_WORK/expected.prn" "$TF_WORK/printer.out" || tf_fail "printer output differs from the expected one"
[ ! -e "$DATA/TERSEFIL.TMP" ] || tf_fail "automatic mode wrote the data directory's crunched file"

# A document whose name starts with "--" is named as ./--name.
cp "$TF_WORK/doc.txt" "$TF_WORK/--doc.txt"
rm -f "$TF_WORK/printer.out" "$TF_WORK/tersefil.tmp"
tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/printer.out" ./--doc.txt
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_exit
tf_expect_status 0
grep -q 'Hello world.' "$TF_WORK/printer.out" || tf_fail "./--doc.txt was not printed"

# The reminder answered with a click on its OK button; a document that does
# not exist then gives the automatic-mode error, nothing is printed, and the
# exit status says it failed.  An older crunched file is not printed.
rm -f "$TF_WORK/printer.out"
tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/printer.out" missing.txt
tf_wait_for 'Make sure your printer is on and has paper!'
tf_click 17 72
tf_wait_for 'Error in automatic execution!'
tf_expect_screen 'Probable cause is invalid file specification.'
tf_keys Enter
tf_wait_exit
tf_expect_status 1
[ ! -e "$TF_WORK/printer.out" ] || tf_fail "a failed crunch printed something"

tf_pass
