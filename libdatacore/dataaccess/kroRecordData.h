// Builders of the XML row record (kroXMLRow.h), exported for programs that
// score records: each call appends one column element to a row text held
// in memory from malloc and returns the new text, which the caller hands
// to the next call and finally frees with kroRecordDataFree.
//
//   char* row = kroRecordData(nullptr, "city", "a & b");
//   row = kroRecordData(row, "age", 42.0);
//   row = kroRecordDataNum0(row, "income");
//   // <column name="city">a &amp; b</column><column name="age">42</column>
//   // <column name="income" null="true"/>
//
// The builders write no row element: the reader takes the columns alone.
#ifndef KRO_DATAACCESS_KRORECORDDATA_H
#define KRO_DATAACCESS_KRORECORDDATA_H

// Appends <column name="NAME">VALUE</column> with every '&' of value
// written as "&amp;" and every '<' as "&lt;", or <column name="NAME"
// null="true"/> for a null value. A null row starts a new text. The old
// block is freed; the result is the new one.
// The name is written as it is, so a null name or one holding '"' is
// refused with error 2508: nothing is appended, and row is returned
// unchanged (not freed). When no memory can be had, error 1003 and the
// same.
char* kroRecordData(char* row, const char* name, const char* value);
// The value with 16 significant digits and '.' as the decimal point.
char* kroRecordData(char* row, const char* name, double value);
// The null element.
char* kroRecordDataNum0(char* row, const char* name);
// Frees a row text made by the builders; null does nothing.
void kroRecordDataFree(char* row);

// The content of a row element inside text, without copying: after
// leading white space a "<row>" tag and the white space after it are
// passed over (without it the result is text itself); a trailing "</row>"
// (white space after it allowed) and the white space before it are left
// out of *length, which otherwise runs to the end of the text. A null text
// gives null and *length -1. A null length is not written.
//   "  <row> <column name=\"a\">1</column> </row>\n"  ->  "<column ...</column>"
char* kroRecordPruneRowTags(char* text, long* length);

#endif  // KRO_DATAACCESS_KRORECORDDATA_H
