/*
 * Gives the matrix template one write, read and print overload per cell type, so that its save,
 * loadCells and print loops serve numbers and texts alike.
 */
#include "libdatacore/foundation/KROBaseMatrix.h"

#include <cstdio>

void KROMatrixWrite(std::ostream& out, long index, double value) {
  if (index != 0) out << ' ';
  out << value;
}

void KROMatrixWrite(std::ostream& out, long index, long value) {
  if (index != 0) out << ' ';
  out << value;
}

void KROMatrixWrite(std::ostream& out, long index, char* value) {
  if (index != 0) out << '\n';
  // A null text leaves its line empty, so the texts after it keep their cells on reading.
  if (value) out << value;
}

void KROMatrixWrite(std::ostream& out, long index, const IString& value) {
  if (index != 0) out << '\n';
  out << value.c_str();
}

int KROMatrixRead(std::istream& in, double& value) { return (in >> value) ? 0 : 1; }

int KROMatrixRead(std::istream& in, long& value) { return (in >> value) ? 0 : 1; }

int KROMatrixRead(std::istream& in, char*& value) {
  char* line = nullptr;
  if (KROBuffer::getWholeLine(in, line, 0) != 0) {
    // A failed read still hands out a new empty text, which would leak if not freed here.
    delete[] line;
    return 1;
  }
  value = line;
  return 0;
}

int KROMatrixRead(std::istream& in, IString& value) {
  char* line = nullptr;
  short rc = KROBuffer::getWholeLine(in, line, 0);
  if (rc == 0) value = IString(line);
  delete[] line;
  return rc == 0 ? 0 : 1;
}

void KROMatrixPrint(double value) {
  // The largest double needs 316 bytes: sign, 309 digits, point, four decimals and terminator.
  char text[400];
  std::snprintf(text, sizeof(text), "%.4f", value);
  std::cout << text;
}

// Goes through the double form, so 3 shows as 3.0000.
void KROMatrixPrint(long value) { KROMatrixPrint(static_cast<double>(value)); }

void KROMatrixPrint(char* value) {
  if (value) std::cout << value;
}

void KROMatrixPrint(const IString& value) { std::cout << value.c_str(); }
