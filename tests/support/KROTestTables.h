// Data-cursor descriptions of small auxiliary tables for tests: a MATRIX
// source whose rows stand in the description itself.
#ifndef KRO_TESTS_SUPPORT_KROTESTTABLES_H
#define KRO_TESTS_SUPPORT_KROTESTTABLES_H

#include <string>
#include <vector>

// The description of a MATRIX source: its name, then "datatype MATRIX",
// the cells row by row, field i (given as "NAME type", e.g. "BOUND cont")
// over column i + 1, and neither computed fields nor a filter. An empty
// cell is a missing value.
inline std::string matrixDescription(const std::string& name,
                                     const std::vector<std::string>& fields,
                                     const std::vector<std::vector<std::string>>& rows) {
  std::string text = name + "\ndatatype MATRIX\n" + std::to_string(rows.size()) + " " +
                     std::to_string(fields.size()) + " 0\n";
  for (const auto& row : rows) {
    for (const std::string& cell : row) text += cell + "\n";
  }
  text += "datafields " + std::to_string(fields.size()) + "\n";
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i];
    const size_t blank = f.find(' ');
    text += f.substr(0, blank) + "\n" + f.substr(blank + 1) + " single " +
            std::to_string(i + 1) + "\n";
  }
  return text + "computed-fields 0\nrecord-filter-disjunctions 0\n";
}

#endif  // KRO_TESTS_SUPPORT_KROTESTTABLES_H
