# A document in many scripts in the viewer, in a real terminal: every line
# shows its own characters, wide ones in two columns, combining marks on
# their letters; a line of wide characters wraps whole; the end-of-file
# panel drawn over halves of wide characters leaves its frame intact and
# blanks only the halves it cut.
source "$(dirname "$0")/lib.sh"
tf_init "$@"

DATA="$TF_WORK/data"
mkdir -p "$DATA"
printf '1\r\n' > "$DATA/PRINTER.DAT"

WIDE=中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中  # 39
{
  printf 'Latin: Zürich, niño, őrült, façade, Ærø\r\n'
  printf 'Greek: Ελληνικά γράμματα\r\n'
  printf 'Cyrillic: Кириллица и ёж\r\n'
  printf 'Hebrew: שָׁלוֹם עולם\r\n'
  printf 'CJK: 中文字 日本語 한국어|\r\n'
  printf 'Marks: e\xcc\x81 q\xcc\x83\r\n'                  # é decomposed, q with a tilde
  printf 'Box: ╔═╗ ░▒▓ αβγ\r\n'
  printf 'a%s中\r\n' "$WIDE"                                 # 1 + 78 columns, the 40th wraps
  for i in $(seq 10 14); do printf 'line %d\r\n' "$i"; done
  for i in $(seq 15 19); do printf 'ab%s\r\n' "$WIDE"; done  # full rows under the panel
} > "$TF_WORK/scripts.txt"

tf_start -e TERSEFIL="$DATA" -e TFPRINTER="$TF_WORK/printer.out"
tf_wait_for 'Make sure your printer is on and has paper!'
tf_keys Enter
tf_wait_for 'Choose and view files'
tf_type 3
tf_wait_for 'Click on your choice...Press any key to enter file manually'
tf_type x
tf_wait_for 'Enter the filename:'
tf_type scripts.txt; tf_keys Enter
tf_wait_for "$TF_WORK/scripts.txt, Correct?"
tf_keys Enter
tf_wait_for "Tersefile 4.5 -- [$TF_WORK/scripts.txt]"

tf_type 3
tf_wait_for 'END OF FILE!  Press <Esc>...'
tf_expect_row 1 'Latin: Zürich, niño, őrült, façade, Ærø'
tf_expect_row 2 'Greek: Ελληνικά γράμματα'
tf_expect_row 3 'Cyrillic: Кириллица и ёж'
tf_expect_row 4 'Hebrew: שָׁלוֹם עולם'
tf_expect_row 5 'CJK: 中文字 日本語 한국어|'
tf_expect_row 6 $'Marks: \xc3\xa9 q\xcc\x83'
tf_expect_row 7 'Box: ╔═╗ ░▒▓ αβγ'
tf_expect_row 8 "a$WIDE"
tf_expect_row 9 '中'
tf_expect_row 10 'line 10'
# Row 15: "ab", wide characters in 3-8, column 9 blanked (the panel's frame
# took the right half of the one in 9-10), the frame in 10-69, column 70
# blanked, wide characters in 71-80.
tf_expect_row 15 "ab中中中 ╔$(printf '═%.0s' $(seq 58))╗ 中中中中中"
tf_expect_row 16 "ab中中中 ║$(printf ' %.0s' $(seq 58))║ 中中中中中"

# Esc, and the menu's screen replaces every cell of it.
tf_escape
tf_wait_for 'Crunch current file'
tf_screen | grep -q '中' && tf_fail "a wide character of the document is left on the menu screen"
tf_type f; tf_type 5
tf_wait_for 'Are you sure you want to quit (Y/N)?'
tf_type y
tf_wait_exit
tf_expect_status 0
tf_pass
