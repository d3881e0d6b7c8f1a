/*
 * Builds XML row records by passing a growing record through the builder once per column, starting
 * from null, then copying the text and freeing it.
 */
#include "bench/RowGenerator.h"

#include <random>

#include "libdatacore/dataaccess/kroRecordData.h"

KROBenchRows kroBenchRows(int nbCategorical, int nbNumeric, int nbRows, unsigned seed) {
  static const char* const kCategories[] = {"north", "south", "east", "west", "centre",
                                            "coast", "hills", "plain", "city", "rural & other"};
  KROBenchRows out;
  for (int i = 0; i < nbCategorical; ++i) out.categoricalNames.push_back("c" + std::to_string(i));
  for (int i = 0; i < nbNumeric; ++i) out.numericNames.push_back("n" + std::to_string(i));
  // One engine feeds both distributions, so changing either column count changes the values drawn
  // afterwards.
  std::mt19937 random(seed);
  // The bounds are inclusive and must match the ten entries of kCategories.
  std::uniform_int_distribution<int> category(0, 9);
  std::normal_distribution<double> number(50.0, 20.0);
  for (int r = 0; r < nbRows; ++r) {
    char* row = nullptr;
    for (const std::string& name : out.categoricalNames) {
      row = kroRecordData(row, name.c_str(), kCategories[category(random)]);
    }
    for (const std::string& name : out.numericNames) {
      row = kroRecordData(row, name.c_str(), number(random));
    }
    out.rows.emplace_back(row);
    kroRecordDataFree(row);
  }
  return out;
}
