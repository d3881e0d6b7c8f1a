/*
 * Reduces a sink's write code to a flag.
 */
#include "libdatacore/dataaccess/KRODataOutput.h"

// The code is lost: -1 and -2 both give 0.
int KRODataOutput::putRecord() { return putRecordRC() >= 0 ? 1 : 0; }
