# The File menu's file commands as a user drives them: the directory
# changed, a document chosen by typing its name, viewed and crunched, another
# chosen by a click, a shell command whose output stays under the OK box.
source "$(dirname "$0")/lib.sh"
tf_init "$@"

DATA="$TF_WORK/data"
DOCS="$TF_WORK/docs"
mkdir -p "$DATA" "$DOCS"
printf '1\r\n' > "$DATA/PRINTER.DAT"
for i in $(seq 1 30); do printf 'Letter line %d\r\n' "$i"; done > "$DOCS/Letter.txt"
printf 'A memo.\n' > "$DOCS/Memo.txt"
printf 'hidden\n' > "$DOCS/.hidden"

tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/printer.out"
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_for 'Choose and view files'

# A directory that does not exist is refused; a relative one is taken.
tf_type 2
tf_wait_for 'Enter new directory:'
tf_expect_screen "Press <Enter> for $TF_WORK"
tf_type nowhere; tf_keys Enter
tf_wait_for 'Invalid directory...'
tf_keys Enter
tf_wait_gone 'Invalid directory...'
tf_wait_for 'Enter new directory:'
tf_type docs/; tf_keys Enter
tf_wait_for 'Choose and view files'

# The picker lists the directory changed into; a typed name is taken as typed.
tf_type 3
tf_wait_for 'Click on your choice...Press any key to enter file manually'
tf_expect_screen " File Listing for ${TF_WORK^^}/DOCS/*.*"
tf_expect_row 6 'Letter.txt    Memo.txt'
tf_expect_screen ' CANCEL'
tf_type x
tf_wait_for 'Enter the filename:'
tf_type letter.txt; tf_keys Enter
tf_wait_for 'INVALID FILENAME -- Try again'
tf_wait_gone 'INVALID FILENAME -- Try again' 5
tf_type x
tf_wait_for 'Enter the filename:'
tf_type Letter.txt; tf_keys Enter
tf_wait_for "$DOCS/Letter.txt, Correct?"
tf_keys Enter
tf_wait_for "Tersefile 4.5 -- [$DOCS/Letter.txt]"
tf_expect_screen 'Crunch current file'

# View it: 23 lines, then the rest and the end-of-file panel; Esc ends.
tf_type 3
tf_wait_for 'Letter line 23'
tf_expect_row 1 'Letter line 1'
tf_expect_screen "/LETTER.TXT.  Any key for more or <Esc> for menu."
tf_keys Space
tf_wait_for 'END OF FILE!  Press <Esc>...'
tf_expect_row 1 'Letter line 24'
tf_escape
tf_wait_for 'Crunch current file'

# Crunch it: the report, its OK, and the crunched file holds the document.
tf_type 1
tf_wait_for 'Document Crunch Report'
tf_keys Enter
tf_wait_gone 'Document Crunch Report'
grep -q 'Letter line 30' "$DATA/TERSEFIL.TMP" || tf_fail "the crunched file lacks the document"
grep -q -- '/DOCS/LETTER.TXT' "$DATA/TERSEFIL.TMP" || tf_fail "the crunched file lacks the document's name"

# Another document by a click on its name.
tf_type f
tf_wait_for 'Choose and view files'
tf_type 3
tf_wait_for 'Click on your choice...Press any key to enter file manually'
tf_click 6 17
tf_wait_for "$DOCS/Memo.txt, Correct?"
tf_keys Enter
tf_wait_for "Tersefile 4.5 -- [$DOCS/Memo.txt]"

# A shell command: its output stays on the screen with the OK box over it.
tf_type f
tf_wait_for 'Choose and view files'
tf_type 4
tf_wait_for 'Command to Execute:'
tf_type 'echo hello-from-shell; pwd'; tf_keys Enter
tf_wait_for 'hello-from-shell'
tf_wait_for '║ OK ║'
tf_expect_row 1 'Enter Exit to return to Tersefile'
tf_expect_screen "$DOCS"
tf_keys Enter
tf_wait_for 'Choose and view files'
tf_wait_gone 'hello-from-shell'

# Quit.
tf_type 5
tf_wait_for 'Are you sure you want to quit (Y/N)?'
tf_type y
tf_wait_exit
tf_expect_status 0
tf_pass
