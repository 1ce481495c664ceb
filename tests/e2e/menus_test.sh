# The interactive program as a user drives it: the menus opened with keys
# and with the mouse, a setting changed and saved, quit with Y; the screen at
# each step and the settings file after.
source "$(dirname "$0")/lib.sh"
tf_init "$@"

DATA="$TF_WORK/data"
mkdir -p "$DATA"
printf '1\r\n' > "$DATA/PRINTER.DAT"
seq -f 'Line %g of a document of short lines.' 1000 > "$TF_WORK/thousand.txt"

tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/printer.out"
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_for 'Choose and view files'
tf_expect_row 1 '╔════════════════════╡ Tersefile 4.5 -- [No File Loaded] ╞═════════════════════╗'
tf_expect_row 2 '║ F)ile   P)rinter   L)ayout   S)etup   C)runch   H)elp                        ║'
tf_expect_row 5 '║1.  Select file mask []            ║'
tf_expect_row 16 '         ║                       Tersefile 4.5                      ║'

# Each menu by its letter, and back to the File menu with Right from Help.
tf_type p; tf_wait_for 'Print and preview'
tf_expect_screen '1.  Print current crunched file []'
tf_type l; tf_wait_for 'Layout pages'
tf_expect_screen '1.  *One or two columns [2-COL]'
tf_type s; tf_wait_for 'Set Program parameters and defaults.'
tf_type c; tf_wait_for 'Crunch'
tf_expect_screen '2.  Delete temporary file ['
tf_type h; tf_wait_for 'Get Help'
tf_keys Right; tf_wait_for 'Choose and view files'

# A document chosen by typing its name, crunched, and the report read: a
# thousand short lines in two columns make 11 blocks.
tf_type 3
tf_wait_for 'Press any key to enter file manually'
tf_type x
tf_wait_for 'Enter the filename:'
tf_type thousand.txt; tf_keys Enter
tf_wait_for 'thousand.txt, Correct?'
tf_keys Enter
tf_wait_for 'Crunch current file ['
tf_keys Enter
tf_wait_for 'Document Crunch Report'
tf_expect_row 12 '║                     Original file lines: 1001                                ║'
tf_expect_row 13 '║                     Original file pages: 16                                  ║'
tf_expect_row 14 '║                         Tersefile lines: 1050                                ║'
tf_expect_row 15 '║                         Tersefile pages: 6                                   ║'
tf_expect_row 16 '║                         Number of wraps: 0                                   ║'
tf_expect_row 17 '║                         Blank lines out: 0                                   ║'
tf_expect_row 18 '║                             Pages saved: 10              ╔════╗              ║'
tf_expect_row 19 '║                                                          ║ OK ║              ║'
tf_keys Enter
tf_wait_for 'Print and preview'
[ "$(grep -c 'Tersefile Page' "$DATA/TERSEFIL.TMP")" = 11 ] || tf_fail "the crunched file does not hold 11 blocks"
tf_type f; tf_wait_for 'Choose and view files'

# The mouse: a click on a title opens its menu, a click on an item runs it.
tf_click 2 22
tf_wait_for 'Layout pages'
tf_click 5 20     # " *One or two columns [2-COL]"
tf_wait_for '*One or two columns [1-COL]'
tf_expect_screen 'Layout pages'

# The wrap point through the Setup menu, then the configuration saved.
tf_type s; tf_wait_for 'Set Program parameters and defaults.'
tf_type 2
tf_wait_for 'Enter a new line width for wrapping:'
tf_expect_screen 'Current wrap point:  146 '
tf_type 70; tf_keys Enter
tf_wait_for 'Set Program parameters and defaults.'
tf_type 6
tf_wait_for 'Y to save....N to exit'
tf_type y
tf_wait_for 'Choose and view files'
cmp <(printf ' 70 \r\n 0 \r\n%s/\r\nON]\r\n1-COL]\r\nOFF]\r\n' "$DATA") "$DATA/TERSEFIL.CFG" ||
  tf_fail "settings file: $(od -c "$DATA/TERSEFIL.CFG" | head -5)"

# Quit: any key but Y returns to the File menu; Y ends the program.
tf_type 5
tf_wait_for 'Are you sure you want to quit (Y/N)?'
tf_type n
tf_wait_for 'Choose and view files'
tf_type 5
tf_wait_for 'Are you sure you want to quit (Y/N)?'
tf_type y
tf_wait_exit
tf_expect_status 0
tf_expect_modes '#{alternate_on} #{mouse_any_flag}' '0 0'

# The saved settings are found again at the next start.
tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/printer.out"
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_for 'Choose and view files'
tf_type l; tf_wait_for '*One or two columns [1-COL]'
tf_type s; tf_type 2
tf_wait_for 'Current wrap point:  70 '
tf_keys Enter
tf_wait_for 'Set Program parameters and defaults.'
tf_type f; tf_type 5; tf_wait_for 'Are you sure'; tf_type y
tf_wait_exit
tf_expect_status 0
tf_pass
