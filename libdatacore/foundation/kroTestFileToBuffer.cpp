/*
 * Reads a whole file in binary mode into one new NUL-terminated buffer, sized only after all bytes
 * are in memory.
 */
#include "libdatacore/foundation/kroTestFileToBuffer.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

char* kroTestFileToBuffer(const char* fileName, int* length) {
  if (length) *length = 0;
  if (!fileName) return nullptr;
  std::ifstream in(fileName, std::ios::in | std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream copy;
  copy << in.rdbuf();
  const std::string bytes = copy.str();
  // A size of INT_MAX is refused too, since the length adds one for the NUL.
  if (in.bad() || bytes.size() >= static_cast<std::string::size_type>(INT_MAX)) return nullptr;
  char* buffer = new char[bytes.size() + 1];
  std::memcpy(buffer, bytes.data(), bytes.size());
  buffer[bytes.size()] = '\0';
  if (length) *length = static_cast<int>(bytes.size() + 1);
  return buffer;
}
