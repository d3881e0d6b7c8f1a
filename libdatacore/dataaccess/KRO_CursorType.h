// What a data-cursor description is read for; handed to the record source
// it creates.
#ifndef KRO_DATAACCESS_KRO_CURSORTYPE_H
#define KRO_DATAACCESS_KRO_CURSORTYPE_H

enum KRO_CursorType : int {
  KRO_CURSOR_MAIN = 0,       // the mining data: input size computed, 64 KB stream buffers
  KRO_CURSOR_AUXILIARY = 1,  // an auxiliary table (mappings, discretizations, taxonomies)
  KRO_CURSOR_C_LOCALE = 2    // numbers in the data read in the "C" numeric locale
};

#endif  // KRO_DATAACCESS_KRO_CURSORTYPE_H
