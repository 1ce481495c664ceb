# The first-page preview and a custom printer driver as a user meets them: a
# document crunched, its first sheet previewed in the terminal, a driver typed
# in and saved, loaded again through the picker and printed with; the preview
# without a graphics screen.
source "$(dirname "$0")/lib.sh"
tf_init "$@"

DATA="$TF_WORK/data"
mkdir -p "$DATA"
printf '1\r\n' > "$DATA/PRINTER.DAT"
printf 'Hello world.\n\nSecond line.\n' > "$TF_WORK/doc.txt"

# A crunch: automatic mode writes tersefil.tmp in the current directory; it
# becomes the crunched file of the data directory that the menus use.
tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/auto.out" doc.txt
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_exit
tf_expect_status 0
cp "$TF_WORK/tersefil.tmp" "$DATA/TERSEFIL.TMP"

tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/printer.out" -e TFMOUSE=NO
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_for 'Choose and view files'

# The preview: the texts at the left as text, the sheet of type 1 from column
# 33 (x 256) to column 74 (x 584) in braille, light, with the crunched lines
# as dark dots: the header at y 2 and "Hello world." at y 6 in the top text
# row, "Second line." at y 10 in the second; line 4 (y 8) is empty.
tf_type p; tf_wait_for 'Print and preview'
tf_type 3
tf_wait_for 'Tersefile Page Preview'
# Characters counted in UTF-8 below.
export LC_ALL=C.UTF-8
screen_char() { local row; row=$(tf_row "$1"); printf '%s' "${row:$(($2 - 1)):1}"; }
expect_start() {
  local row; row=$(tf_row "$1")
  [ "${row:0:${#2}}" = "$2" ] || tf_fail "row $1 is \"$row\", expected it to start with \"$2\""
}
expect_start 4 'Tersefile Page Preview'
expect_start 9 'Displaying First Page of:'
expect_start 13 'Page proportions may'
expect_start 20 'Press a key to return...'
# A cell is 8 x 8 pixels, a braille dot 4 x 2.  Column 33 (x 256-263): the
# sheet, with its dark top row y 0.  Column 34 (x 264-271): the header's "T"
# at x 268, y 2, and "He" of "Hello world." at x 266 and 268, y 6, raised
# as dark dots on the light sheet.
[ "$(screen_char 1 33)" = "⠉" ] || tf_fail "row 1 column 33 is \"$(screen_char 1 33)\""
[ "$(screen_char 1 34)" = "⣙" ] || tf_fail "row 1 column 34 is \"$(screen_char 1 34)\""
# The " | " rule of the two columns at x 404, the right dots of column 51
# (x 400-407), down the block.
for r in $(seq 2 12); do
  [ "$(screen_char "$r" 51)" = "⢸" ] || tf_fail "no rule at row $r column 51"
done
[ "$(screen_char 5 40)" = " " ] || tf_fail "the empty sheet is not blank"
tf_screen_colours | grep -qF $'\e[47m' || tf_fail "the sheet is not shown light"
tf_keys Space
tf_wait_gone 'Tersefile Page Preview'
tf_wait_for 'Print and preview'
tf_expect_screen '1.  Print current crunched file'

# A custom driver typed in: ESC M, SI, none, ESC 1, ESC @; saved as MYPRINT
# (MYPRINT.TFP in the current directory); N puts back the built-in codes.
tf_type 4
tf_wait_for 'Printer Code Setup'
tf_wait_for "Enter the first ASCII code for elite type. (E.G.:27) 'X' aborts: ?"
for entry in 27 77 X 15 X X 27 49 X 27 64 X; do
  tf_type "$entry"; tf_keys Enter
  sleep 0.05
done
tf_wait_for 'Save these codes in a file (Y/N): ?'
tf_type y; tf_keys Enter
tf_wait_for 'Enter a filename for your codes (No Extension!): ?'
tf_type MYPRINT; tf_keys Enter
tf_wait_for 'Do you want to use these new codes now (Y/N) ?'
tf_type n; tf_keys Enter
tf_wait_gone 'Printer Code Setup'
tf_wait_for 'Print and preview'
cmp <(printf '\eM\r\n\x0f\r\n\r\n\e1\r\n\e@\r\n') "$TF_WORK/MYPRINT.TFP" ||
  tf_fail "driver file: $(od -c "$TF_WORK/MYPRINT.TFP" | head -5)"

# Loaded through the picker, by name.
tf_type 5
tf_wait_for 'MYPRINT.TFP'
tf_wait_for 'Enter the filename:'
tf_type MYPRINT.TFP; tf_keys Enter
tf_wait_for 'Correct?'
tf_type y
tf_wait_for 'Printer configuration loaded...'
tf_keys Enter
tf_wait_gone 'Printer configuration loaded...'
tf_wait_for 'Print and preview'

# Printed with it: the driver's four set-up strings, then the crunched file.
tf_type 1
tf_wait_for 'Ready to begin printing...'
tf_keys Enter
tf_wait_gone 'Check your printer...'
tf_wait_for 'Choose and view files'   # the File menu opens after printing
{ printf '\eM\x0f\e1'; cat "$DATA/TERSEFIL.TMP"; } > "$TF_WORK/expected.prn"
cmp "$TF_WORK/expected.prn" "$TF_WORK/printer.out" ||
  tf_fail "printer output: $(od -c "$TF_WORK/printer.out" | head -5)"

# After Change directory into docs and back with Enter, the working
# directory is still docs but the picker lists the start directory: a driver
# saved now goes where the picker finds it.
mkdir -p "$TF_WORK/docs" "$TF_WORK/drivers"
printf 'a\r\nb\r\nc\r\nd\r\ne\r\n' > "$TF_WORK/drivers/OTHER.TFP"
tf_type f; tf_wait_for 'Choose and view files'
tf_type 2; tf_wait_for 'Enter new directory:'
tf_type docs; tf_keys Enter
tf_wait_for 'Choose and view files'
tf_type 2; tf_wait_for 'Enter new directory:'
tf_keys Enter
tf_wait_for 'Choose and view files'
tf_type p; tf_wait_for 'Print and preview'
tf_type 4
tf_wait_for "Enter the first ASCII code for elite type. (E.G.:27) 'X' aborts: ?"
for entry in 27 52 X X X X X; do
  tf_type "$entry"; tf_keys Enter
  sleep 0.05
done
tf_wait_for 'Save these codes in a file (Y/N): ?'
tf_type y; tf_keys Enter
tf_wait_for 'Enter a filename for your codes (No Extension!): ?'
tf_type MOVED; tf_keys Enter
tf_wait_for 'Do you want to use these new codes now (Y/N) ?'
tf_keys Enter
tf_wait_for 'Print and preview'
[ -f "$TF_WORK/MOVED.TFP" ] || tf_fail "the driver was not saved in the picker's directory"
[ ! -e "$TF_WORK/docs/MOVED.TFP" ] || tf_fail "the driver was saved in the working directory"
tf_type 5
tf_wait_for 'Enter the filename:'
tf_expect_screen 'MOVED.TFP'
# A driver elsewhere, by its absolute path.
tf_type "$TF_WORK/drivers/OTHER.TFP"; tf_keys Enter
tf_wait_for 'OTHER.TFP, Correct?'
tf_type y
tf_wait_for 'Printer configuration loaded...'
tf_keys Enter
tf_wait_for 'Print and preview'

tf_type f; tf_wait_for 'Choose and view files'
tf_type 5; tf_wait_for 'Are you sure you want to quit (Y/N)?'
tf_type y
tf_wait_exit
tf_expect_status 0

# Without a graphics screen the preview says so and the menu returns.
tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/printer.out" -e TFMOUSE=NO -e TFGRAPHICS=NO
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_for 'Choose and view files'
tf_type p; tf_wait_for 'Print and preview'
tf_type 3
tf_wait_for 'No graphics adapter, or empty output file'
tf_keys Enter
tf_wait_gone 'No graphics adapter'
tf_wait_for 'Print and preview'

tf_pass
