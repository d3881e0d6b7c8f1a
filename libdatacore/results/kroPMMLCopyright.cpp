/*
 * Defines the shared notice as a constant that needs no freeing.
 */
#include "libdatacore/results/kroPMMLCopyright.h"

const char* const kroPMMLCopyright = "Copyright (c) Velquist. All rights reserved.";
