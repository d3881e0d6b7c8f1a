/* Scores records the way a C caller would: includes the installed header
   (compiled as C99), loads the segconv library with dlopen and binds the
   four functions by name. Checks the assignment record's layout, scores the
   hand-written documents and the converted sample against the numbers
   worked out beside them (the _scores.py scripts in tests/data/cluster),
   in the "C" numeric locale and in one with a decimal comma, and runs a
   table of bad calls with their codes and messages. The message facility is never
   initialised: it writes to standard error, which is captured in a file.
   Usage: dlopen_score LIBRARY DATADIR SAMPLE WORKDIR. Exit 0 when every
   check holds. */
#include <dlfcn.h>
#include <fcntl.h>
#include <float.h>
#include <locale.h>
#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kroDemogrCluster.h"

/* The types are taken from the header's declarations, so calls through the pointers are checked
   against them. __typeof__ does not evaluate its operand, so naming the functions here creates no
   link-time need for the library. */
typedef __typeof__(kroDemogrClusterConvertV6XML) ConvertFn;
typedef __typeof__(kroDemogrClusterApply_openL) OpenFn;
typedef __typeof__(kroDemogrClusterApply_fetch) FetchFn;
typedef __typeof__(kroDemogrClusterApply_close) CloseFn;

/* Set once in main from dlsym, before the first check runs; the helpers below call through them
   without testing for null. They are unusable after dlclose. */
static ConvertFn* convertFn;
static OpenFn* openFn;
static FetchFn* fetchFn;
static CloseFn* closeFn;

static int failures = 0;
/* Points at a buffer inside main, which stays alive for as long as takeLog can be called. */
static const char* logPath;
/* Bytes of the log that takeLog has already handed out, which is also the offset where the next
   piece starts. */
static long logSeen = 0;

/* Counts a failure and goes on, so one run shows every broken check it reaches. The condition is
   evaluated once, so it may contain the call under test; the message arguments are evaluated only
   on failure. Output goes to stdout because descriptor 2 is redirected to the log. */
#define CHECK(cond, ...)                                  \
  do {                                                    \
    if (!(cond)) {                                        \
      fprintf(stdout, "FAILED %s:%d: ", __FILE__, __LINE__); \
      fprintf(stdout, __VA_ARGS__);                       \
      fprintf(stdout, "\n");                              \
      ++failures;                                         \
    }                                                     \
  } while (0)

/* The file's bytes in a new buffer, its length in *n; NULL when unreadable. */
static char* slurp(const char* path, long* n) {
  FILE* f = fopen(path, "rb");
  char* text;
  if (f == NULL) return NULL;
  fseek(f, 0, SEEK_END);
  *n = ftell(f);
  fseek(f, 0, SEEK_SET);
  /* The extra byte holds the terminator, and it keeps the request above zero for an empty file. */
  text = malloc((size_t)*n + 1);
  if (text != NULL && fread(text, 1, (size_t)*n, f) != (size_t)*n) {
    free(text);
    text = NULL;
  }
  /* Lets callers use strstr and strlen on the contents; *n does not count this byte. */
  if (text != NULL) text[*n] = '\0';
  fclose(f);
  return text;
}

/* What was written to standard error since the last look (caller frees). */
static char* takeLog(void) {
  /* Reads the whole log again and returns the part past logSeen. With 80 bytes seen and 120 in the
     file, the caller gets the last 40 and logSeen becomes 120. Calling it and freeing the result
     is how the tests drop messages they do not want to see later. */
  long n = 0;
  char* all = slurp(logPath, &n);
  char* fresh;
  if (all == NULL) return NULL;
  fresh = malloc((size_t)(n - logSeen) + 1);
  memcpy(fresh, all + logSeen, (size_t)(n - logSeen));
  fresh[n - logSeen] = '\0';
  logSeen = n;
  free(all);
  return fresh;
}

/* 1 when a line of text starts with "NUMBER (". */
static int hasMessage(const char* text, long number) {
  /* The " (" after the digits stops a number from matching a longer one: 250 gives "250 (", which
     does not match a line starting "2503 (". Only line starts are compared, so the number inside a
     message's text does not count. */
  char tag[32];
  const char* p = text;
  size_t k;
  snprintf(tag, sizeof tag, "%ld (", number);
  k = strlen(tag);
  while (p != NULL && *p != '\0') {
    if (strncmp(p, tag, k) == 0) return 1;
    p = strchr(p, '\n');
    if (p != NULL) ++p;
  }
  return 0;
}

/* Opens the document read from path, from a copy that is overwritten and
   freed as soon as open returns. */
static short openFile(const char* path, KROClusterApplyHandle** handle) {
  long n = 0;
  char* text = slurp(path, &n);
  KRODMemData doc;
  short rc;
  if (text == NULL) {
    CHECK(0, "cannot read %s", path);
    /* Not zero, so callers treat an unreadable file as a failed open. *handle is left as it was. */
    return -99;
  }
  doc.data = (const unsigned char*)text;
  doc.length = (unsigned int)n;
  doc.bufferId = path;
  rc = openFn(&doc, 0L, NULL, handle);
  /* A handle that kept pointers into the caller's text would read overwritten or freed memory in a
     later fetch, so the scores also show that open took what it needs. */
  memset(text, 'x', (size_t)n);
  free(text);
  return rc;
}

/* Takes the text in place without overwriting it, so string literals can be passed. The length
   comes from strlen and leaves out the terminator. */
static short openText(const char* text, KROClusterApplyHandle** handle) {
  KRODMemData doc;
  doc.data = (const unsigned char*)text;
  doc.length = (unsigned int)strlen(text);
  doc.bufferId = "inline.xml";
  return openFn(&doc, 0L, NULL, handle);
}

/* One row to fetch with the assignment it must give: the best cluster and its score, the runner-up
   and its score, and the confidence. */
struct Expected {
  const char* row;
  int best;
  double score;
  int second;
  double secondScore;
  /* In the tables below this equals 0.5 + score - secondScore: scores of 0.6 and 0.4 give 0.7. It
     can exceed 1, as in the first households row, where 0.7189 and 0.1120 give 1.1070. */
  double confidence;
};

/* Ids and flags must match exactly, and each flag must be 1, not merely nonzero. Scores may differ
   by 1e-12 in absolute terms; %.17g prints enough digits to identify the double that was returned. */
static void checkAssignment(const KROModelAssignedCluster* a, const struct Expected* e,
                            const char* what) {
  CHECK(a->clusterId == e->best, "%s %s: clusterId %d", what, e->row, (int)a->clusterId);
  CHECK(a->secondClusterId == e->second, "%s %s: secondClusterId %d", what, e->row,
        (int)a->secondClusterId);
  CHECK(a->clusterIdValid == 1 && a->scoreValid == 1 && a->secondClusterIdValid == 1 &&
            a->secondScoreValid == 1 && a->confidenceValid == 1,
        "%s %s: flags", what, e->row);
  CHECK(fabs(a->score - e->score) <= 1e-12, "%s %s: score %.17g", what, e->row, a->score);
  CHECK(fabs(a->secondScore - e->secondScore) <= 1e-12, "%s %s: secondScore %.17g", what, e->row,
        a->secondScore);
  CHECK(fabs(a->confidence - e->confidence) <= 1e-12, "%s %s: confidence %.17g", what, e->row,
        a->confidence);
}

/* The pattern of an assignment without a result. DBL_MIN is the smallest positive normalised
   double, not a negative number, and is compared exactly because it is a marker and not a computed
   value. */
static int nothingValid(const KROModelAssignedCluster* a) {
  return a->clusterId == -1 && a->secondClusterId == -1 && a->clusterIdValid == 0 &&
         a->scoreValid == 0 && a->secondClusterIdValid == 0 && a->secondScoreValid == 0 &&
         a->confidenceValid == 0 && a->score == DBL_MIN && a->secondScore == DBL_MIN &&
         a->confidence == DBL_MIN;
}

/* Opens the document and fetches each row; the locale must stay. */
static void scoreRows(const char* path, const struct Expected* rows, int n, const char* what) {
  KROClusterApplyHandle* h = NULL;
  KROModelAssignedCluster* a = NULL;
  char localeBefore[64];
  int i;
  /* Copied because the string setlocale returns may be overwritten by a later setlocale call. */
  snprintf(localeBefore, sizeof localeBefore, "%s", setlocale(LC_NUMERIC, NULL));
  CHECK(openFile(path, &h) == 0, "%s: open", what);
  CHECK(strcmp(setlocale(LC_NUMERIC, NULL), localeBefore) == 0, "%s: open changed the locale",
        what);
  /* The failed open has already been counted, and there is no handle to fetch from or close. */
  if (h == NULL) return;
  /* One handle serves all the rows, so a row that left something behind would spoil the scores of
     the next. Each record is checked before the next fetch and before close. */
  for (i = 0; i < n; ++i) {
    short rc = fetchFn(h, rows[i].row, &a);
    CHECK(rc == 0, "%s %s: rc %d", what, rows[i].row, rc);
    CHECK(strcmp(setlocale(LC_NUMERIC, NULL), localeBefore) == 0, "%s: fetch changed the locale",
          what);
    if (rc == 0 && a != NULL) checkAssignment(a, &rows[i], what);
  }
  CHECK(closeFn(h) == 0, "%s: close", what);
}

/* twofields_scores.py */
static const struct Expected twoFields[] = {
    {"<row><column name=\"color\">red</column><column name=\"age\">25</column></row>", 0,
     0.62586084496902505, 1, 0.36860198571830299, 0.75725885925072212},
    {"<row><column name=\"color\">blue</column><column name=\"age\">33</column></row>", 1,
     0.52978523305557679, 0, 0.1350011252094922, 0.89478410784608464},
    {"<row><column name=\"age\">12.5</column><column name=\"color\">green</column></row>", 0,
     0.41228745660687427, 1, 0.14354464837365269, 0.7687428082332215},
    /* 45 lies above the highest limit: missing; the colour alone counts. */
    {"<row><column name=\"color\">red</column><column name=\"age\">45</column></row>", 0, 0.6, 1,
     0.4, 0.7},
};

/* mixed_scores.py, the document as it is */
static const struct Expected mixed[] = {
    {"<row><column name=\"color\">red</column><column name=\"kids\">0</column>"
     "<column name=\"age\">25</column></row>",
     0, 0.59585456393451119, 1, 0.33205062426437026, 0.76380393967014093},
    {"<row><column name=\"color\">blue</column><column name=\"kids\">2.5</column>"
     "<column name=\"age\">55</column></row>",
     1, 0.37958701758040925, 0, 0.10466901248179701, 0.77491800509861219},
    {"<row><column name=\"color\">green</column><column name=\"kids\">1</column>"
     "<column name=\"age\">3</column></row>",
     0, 0.43227547631875707, 1, 0.37901014833373065, 0.55326532798502637},
    {"<row><column name=\"color\" null=\"true\"/><column name=\"kids\">2.5</column>"
     "<column name=\"age\">8</column></row>",
     1, 0.30185137823411595, 0, 0.21363597100670287, 0.58821540722741317},
};

/* households_scores.py: ids 0 and 1 are the document's clusters "0" and "2" */
static const struct Expected households[] = {
    {"<row><column name=\"ROOMS\">1</column><column name=\"COLOR\">red</column>"
     "<column name=\"INCOME\">20</column></row>",
     0, 0.71894030950911847, 1, 0.11198242664276536, 1.1069578828663531},
    {"<row><column name=\"ROOMS\">4</column><column name=\"COLOR\">blue</column>"
     "<column name=\"INCOME\">70</column></row>",
     1, 0.71581803890652818, 0, 0.10435204037006963, 1.1114659985364586},
    {"<row><column name=\"ROOMS\">2</column><column name=\"COLOR\">green</column>"
     "<column name=\"INCOME\">55</column></row>",
     0, 0.61580950450345595, 1, 0.38717214458745153, 0.72863735991600442},
    {"<row><column name=\"ROOMS\">3</column><column name=\"COLOR\" null=\"true\"/>"
     "<column name=\"INCOME\">120</column></row>",
     1, 0.74999999998239053, 0, 0.28124999997358585, 0.96875000000880462},
};

static void checkLayout(void) {
  /* The doubles sit on 8-byte boundaries: secondClusterIdValid at 24 is followed by padding up to
     secondScore at 32, and the end after confidenceValid at 56 is rounded up to 64. */
  CHECK(sizeof(KROModelAssignedCluster) == 64, "record size %u",
        (unsigned)sizeof(KROModelAssignedCluster));
  CHECK(offsetof(KROModelAssignedCluster, clusterId) == 0 &&
            offsetof(KROModelAssignedCluster, clusterIdValid) == 4 &&
            offsetof(KROModelAssignedCluster, score) == 8 &&
            offsetof(KROModelAssignedCluster, scoreValid) == 16 &&
            offsetof(KROModelAssignedCluster, secondClusterId) == 20 &&
            offsetof(KROModelAssignedCluster, secondClusterIdValid) == 24 &&
            offsetof(KROModelAssignedCluster, secondScore) == 32 &&
            offsetof(KROModelAssignedCluster, secondScoreValid) == 40 &&
            offsetof(KROModelAssignedCluster, confidence) == 48 &&
            offsetof(KROModelAssignedCluster, confidenceValid) == 56,
        "record offsets");
  /* Two 8-byte pointers and a 4-byte length make 20 bytes, rounded up to 24 by the pointers'
     alignment. This holds for 64-bit targets. */
  CHECK(sizeof(KRODMemData) == 24, "descriptor size %u", (unsigned)sizeof(KRODMemData));
}

/* Each case on a fresh handle of twofields.xml: the row, the code, the
   message (0: none), and whether an assignment comes back. */
static void badRows(const char* twoFieldsPath) {
  /* The code and the assigned flag go together: -2 refuses the row and nulls the pointer, while 1
     returns a record in which nothing is valid. Both kinds report a message. */
  static const struct {
    const char* what;
    const char* row;
    short rc;
    long message;
    int assigned;
  } cases[] = {
      {"null row", NULL, -2, 2503, 0},
      {"empty row", "", -2, 2503, 0},
      {"text after the first row", "<row><column name=\"color\">red</column></row> and more", -2,
       2500, 0},
      {"<row/> as the first row", "<row/>", 1, 2503, 1},
      {"no column of a field", "<row><column name=\"size\">9</column></row>", 1, 2503, 1},
  };
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    KROClusterApplyHandle* h = NULL;
    KROModelAssignedCluster* a = NULL;
    KROModelAssignedCluster* kept = NULL;
    short rc;
    char* log;
    if (openFile(twoFieldsPath, &h) != 0 || h == NULL) {
      CHECK(0, "%s: open", cases[i].what);
      continue;
    }
    /* Any non-null address will do. A null afterwards then proves that fetch wrote it, rather than
       leaving the pointer alone. */
    a = (KROModelAssignedCluster*)&kept; /* a preset pointer */
    /* Drops what open wrote, so the message looked for below can only come from this fetch. */
    free(takeLog());
    rc = fetchFn(h, cases[i].row, &a);
    log = takeLog();
    CHECK(rc == cases[i].rc, "%s: rc %d", cases[i].what, rc);
    CHECK(log != NULL && hasMessage(log, cases[i].message), "%s: message %ld missing in: %s",
          cases[i].what, cases[i].message, log ? log : "");
    if (cases[i].assigned) {
      CHECK(a != NULL && nothingValid(a), "%s: an assignment with nothing valid", cases[i].what);
    } else {
      CHECK(a == NULL, "%s: *assignment not null", cases[i].what);
    }
    free(log);
    /* The same row again is not the first row; a good row still scores. */
    if (cases[i].rc == -2 && cases[i].row != NULL && cases[i].row[0] != '\0') {
      rc = fetchFn(h, cases[i].row, &a);
      CHECK(rc >= 0 && a != NULL, "%s: the same row later: rc %d", cases[i].what, rc);
    }
    /* The refused or empty row must not have disturbed the handle: blue and 33 still have to give
       cluster 1 with 0.5298. */
    rc = fetchFn(h, twoFields[1].row, &a);
    CHECK(rc == 0 && a != NULL, "%s: a good row after it: rc %d", cases[i].what, rc);
    if (rc == 0 && a != NULL) checkAssignment(a, &twoFields[1], cases[i].what);
    CHECK(closeFn(h) == 0, "%s: close", cases[i].what);
    free(takeLog());
  }
}

static void badCalls(const char* twoFieldsPath) {
  KROClusterApplyHandle* h = NULL;
  /* A non-null value that is never dereferenced. Comparing with it after a refused open shows
     whether *handle was written. */
  KROClusterApplyHandle* preset = (KROClusterApplyHandle*)&h;
  KROClusterApplyHandle* out;
  KROModelAssignedCluster* a = NULL;
  KROModelAssignedCluster* sentinel = (KROModelAssignedCluster*)&a;
  KROModelAssignedCluster* kept;
  KRODMemData doc;
  char* log;
  size_t i;
  short rc;
  static const struct {
    const char* what;
    const char* text;
    long message; /* 0: only the code is checked */
    const char* output;
  } documents[] = {
      {"malformed XML", "<PMML version=\"1.1\"><Header/></PMM", 3112, NULL},
      {"no ClusteringModel",
       "<?xml version=\"1.0\"?><PMML version=\"1.1\"><Header copyright=\"x\"/>"
       "<DataDictionary numberOfFields=\"0\"/></PMML>",
       3112, NULL},
      {"no Cluster", NULL, 3112, "No Cluster tag"}, /* twofields.xml without its clusters */
  };

  long n = 0;
  char* noClusters = slurp(twoFieldsPath, &n);
  /* The space after the tag name keeps this from matching "<ClusteringModel". */
  char* from = noClusters != NULL ? strstr(noClusters, "<Cluster ") : NULL;
  char* to = noClusters != NULL ? strstr(noClusters, "</ClusteringModel>") : NULL;
  CHECK(from != NULL && to != NULL && from < to, "twofields.xml has clusters");
  if (from == NULL || to == NULL || to < from) return;
  /* Joins the text before the first cluster to the closing tag: "A<Cluster
     ...>B</ClusteringModel>C" becomes "A</ClusteringModel>C". The ranges can overlap, hence
     memmove, and the extra byte carries the terminator along. */
  memmove(from, to, strlen(to) + 1);

  /* Documents the reader refuses: negative code, *handle as it was. */
  for (i = 0; i < sizeof documents / sizeof documents[0]; ++i) {
    out = preset;
    free(takeLog());
    /* A null text in the table stands for the cut-down document built above, which is not known
       until run time. */
    rc = openText(documents[i].text != NULL ? documents[i].text : noClusters, &out);
    log = takeLog();
    CHECK(rc < 0, "%s: rc %d", documents[i].what, rc);
    CHECK(out == preset, "%s: *handle written", documents[i].what);
    CHECK(log != NULL && hasMessage(log, documents[i].message), "%s: no %ld in: %s",
          documents[i].what, documents[i].message, log ? log : "");
    if (documents[i].output != NULL)
      CHECK(log != NULL && strstr(log, documents[i].output) != NULL, "%s: no \"%s\" in: %s",
            documents[i].what, documents[i].output, log ? log : "");
    free(log);
  }
  free(noClusters);

  /* Null arguments of open. */
  out = preset;
  /* The && finishes the call before out is read, so the second half sees any change open made. */
  CHECK(openFn(NULL, 0L, NULL, &out) == -2 && out == preset, "open of a null document");
  log = takeLog();
  CHECK(log != NULL && hasMessage(log, 3112), "null document: no 3112");
  free(log);
  doc.data = NULL;
  doc.length = 5;
  doc.bufferId = "none";
  CHECK(openFn(&doc, 0L, NULL, &out) == -2 && out == preset, "open of null data, length 5");
  log = takeLog();
  CHECK(log != NULL && hasMessage(log, 3112), "null data: no 3112");
  free(log);
  doc.data = (const unsigned char*)"<x/>";
  /* This document has data and a matching length, so it differs from the null-data case above;
     what is missing is the place to store the handle. */
  doc.length = 4;
  CHECK(openFn(&doc, 0L, NULL, NULL) == -2, "open with a null handle pointer");
  free(takeLog());

  /* Null handle and null assignment pointer. */
  a = sentinel;
  /* With no handle the assignment pointer stays untouched, unlike a refused row on a valid handle,
     which sets it to null. */
  CHECK(fetchFn(NULL, twoFields[0].row, &a) == -2 && a == sentinel, "fetch with a null handle");
  CHECK(closeFn(NULL) == -2, "close of a null handle");
  CHECK(openFile(twoFieldsPath, &h) == 0 && h != NULL, "open");
  if (h == NULL) return;
  CHECK(fetchFn(h, twoFields[0].row, &a) == 0 && a != NULL, "fetch");
  kept = a;
  /* Had this row been scored, the handle's record could now hold 0.5298 for cluster 1 instead of
     the 0.6259 for cluster 0 that is checked next. */
  CHECK(fetchFn(h, twoFields[1].row, NULL) == -2, "fetch with a null assignment pointer");
  /* Nothing else happened: the previous record is still the handle's. */
  if (kept != NULL) checkAssignment(kept, &twoFields[0], "kept after a null assignment pointer");
  /* A failed fetch, then close. */
  CHECK(fetchFn(h, "", &a) == -2 && a == NULL, "failed fetch");
  CHECK(closeFn(h) == 0, "close after a failed fetch");
  free(takeLog());
}

/* Loads the library, redirects standard error, converts the sample, scores the three documents in
   each locale, then makes the bad calls. Conversion has to come before scoring because the
   households rows are scored on its output. Returns 2 for wrong usage and 1 when setup or a check
   fails. */
int main(int argc, char** argv) {
  void* lib;
  char twoPath[4096], mixedPath[4096], converted[4096], logFile[4096];
  int fd;
  const char* comma = NULL;
  char commaName[64];
  int pass;

  if (argc != 5) {
    fprintf(stderr, "usage: %s LIBRARY DATADIR SAMPLE WORKDIR\n", argv[0]);
    return 2;
  }
  snprintf(twoPath, sizeof twoPath, "%s/cluster/twofields.xml", argv[2]);
  snprintf(mixedPath, sizeof mixedPath, "%s/cluster/mixed.xml", argv[2]);
  snprintf(converted, sizeof converted, "%s/dlopen_score_households.xml", argv[4]);
  snprintf(logFile, sizeof logFile, "%s/dlopen_score.log", argv[4]);

  /* RTLD_NOW resolves the library's function references at load, so a missing one is reported here
     and not in the middle of a check. */
  lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  *(void**)(&convertFn) = dlsym(lib, "kroDemogrClusterConvertV6XML");
  *(void**)(&openFn) = dlsym(lib, "kroDemogrClusterApply_openL");
  *(void**)(&fetchFn) = dlsym(lib, "kroDemogrClusterApply_fetch");
  *(void**)(&closeFn) = dlsym(lib, "kroDemogrClusterApply_close");
  if (convertFn == NULL || openFn == NULL || fetchFn == NULL || closeFn == NULL) {
    fprintf(stderr, "dlsym: a function is missing\n");
    return 1;
  }

  /* Standard error, where the facility writes, goes to a file. */
  logPath = logFile;
  /* Empties the stream while descriptor 2 still leads to the original target. */
  fflush(stderr);
  /* Truncation matters because logSeen starts at 0: text left by an earlier run would be taken for
     new messages. */
  fd = open(logFile, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || dup2(fd, 2) < 0) {
    perror(logFile);
    return 1;
  }
  /* Descriptor 2 is now a duplicate and keeps the file open. */
  close(fd);

  checkLayout();
  CHECK(convertFn(argv[3], converted) == 0, "conversion of the sample");
  free(takeLog());

  /* Scores must not depend on the caller's numeric locale. */
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8") != NULL || setlocale(LC_NUMERIC, "de_DE.utf8") != NULL)
    comma = strncpy(commaName, setlocale(LC_NUMERIC, NULL), sizeof commaName - 1);
  /* strncpy adds no terminator when the name fills the 63 bytes it may write. The name is kept as
     a copy because the first pass switches to "C" before the second needs it. */
  commaName[sizeof commaName - 1] = '\0';
  /* The second pass runs only if a comma locale was found. There, a conversion that follows the
     locale, such as strtod, would stop at the point and read "12.5" as 12, and the scores would no
     longer match. */
  for (pass = 0; pass < (comma != NULL ? 2 : 1); ++pass) {
    const char* what = pass == 0 ? "C locale" : "decimal comma";
    setlocale(LC_NUMERIC, pass == 0 ? "C" : comma);
    scoreRows(twoPath, twoFields, 4, what);
    scoreRows(mixedPath, mixed, 4, what);
    scoreRows(converted, households, 4, what);
  }
  /* A system without the locale is noted but does not fail the run. */
  if (comma == NULL) printf("note: no locale with a decimal comma; scored in \"C\" only\n");
  setlocale(LC_NUMERIC, "C");

  badRows(twoPath);
  badCalls(twoPath);

  dlclose(lib);
  if (failures > 0) {
    /* Holds only what was written since the last takeLog call, as earlier messages have already
       been consumed. */
    char* rest = takeLog();
    printf("%d checks failed; standard error:\n%s\n", failures, rest ? rest : "");
    free(rest);
    return 1;
  }
  return 0;
}
