// kroWriteFileAtomically: writes one output document through
// KROUAtomicFile, so that the target holds either what it held before or
// the whole new document, never a part of one.
//
// write(out) writes the document into the temporary file's stream, which
// is set to 16 significant digits and the classic ("C") locale first, and
// returns true when the document is to replace target, false to drop it.
// The file is then committed (flushed, closed, given the mode of a plain
// create and renamed over target, every step checked).
//
// Returns 0 when target now holds the new document. Returns -2 when target
// is null or empty, when write returned false, or when the file could not
// be made, written, flushed, closed, given its mode or renamed: the
// temporary file is then removed and target is left as it was (absent, or
// the old file unchanged). Reports no message; each caller reports the
// failure in its own terms.
//
//   short rc = 0;
//   if (kroWriteFileAtomically(name, [&](std::ostream& out) {
//         KROUXMLostream xml(out);
//         rc = result.saveResultsXML(xml);
//         return rc >= 0;
//       }) != 0) ...
#ifndef KRO_RESULTS_KROWRITEFILEATOMICALLY_H
#define KRO_RESULTS_KROWRITEFILEATOMICALLY_H

#include <functional>
#include <ostream>

short kroWriteFileAtomically(const char* target, const std::function<bool(std::ostream&)>& write);

#endif  // KRO_RESULTS_KROWRITEFILEATOMICALLY_H
