// kroWriteFileAtomically: the one way every output document of the system
// reaches its file, so that the target holds either what it held before or
// the whole new document, never a part of one.
//
//   1. A new file is made in the directory of target
//      (KROUFile::newTempDirFileName, prefix "kro") and registered for
//      removal at exit and on a terminating signal.
//   2. write(out) writes the document into an output file stream on it,
//      set to 16 significant digits and the classic ("C") locale. It returns
//      true when the document is to replace target, false to drop it.
//   3. The stream is flushed and closed, each step checked; the file gets
//      the mode a plain create would give (0666 minus the umask) and is
//      renamed over target; its registration is then dropped.
//
// Returns 0 when target now holds the new document. Returns -2 when target
// is null or empty, when write returned false, or when the file could not
// be made, written, flushed, closed, given its mode or renamed: the
// temporary file is then removed and target is left as it was (absent, or
// the old file unchanged). Reports no message; each caller reports the
// failure in its own terms. Not for concurrent use (the umask is read by
// setting it).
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
