// Right-to-left text in the order the paper shows it.  The crunched file
// holds every line as it is seen, left to right, so the printers, the
// preview and the viewer draw it in order: each piece of a line with
// Hebrew, Arabic or another right-to-left script is put in visual order by
// the Unicode bidirectional algorithm, and Arabic letters take their joined
// forms (presentation forms), both by GNU FriBidi.
#pragma once

#include <string>
#include <string_view>

namespace tf {

// Whether a UTF-8 text holds a right-to-left character (or an explicit
// right-to-left embedding, override or isolate).  Text without one needs
// no reordering and is left as it is.
bool hasRightToLeft(std::string_view text);

// A UTF-8 text as one line of a paragraph whose direction is that of its
// first strong character (left to right without one), in visual order:
// mirrored brackets, Arabic letters in their joined forms (lam and alef as
// their ligature), combining marks after the characters they stand on.  The
// characters that only steer the algorithm or the joining (bidirectional
// marks and embeddings, zero-width joiners, the filler a ligature leaves)
// are taken out, their work done.  The text as given when the library
// fails.
std::string visualOrder(std::string_view text);

}  // namespace tf
