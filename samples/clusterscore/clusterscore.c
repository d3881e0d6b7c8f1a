/* clusterscore DOCUMENT ROWS: scores records against a PMML clustering
   model with the scoring functions of libsegconv.

   DOCUMENT is a PMML ClusteringModel document (e.g. what segconv writes).
   ROWS holds one record a line, as an XML row:
     <row><column name="COLOR">red</column><column name="INCOME">20</column></row>
   For each line the program prints the line number, the fetch's return code
   and the ten fields of the assignment. Messages of the library go to
   standard error. Exit code 0 when the document opened and every row was
   scored (codes 0 and 1), 1 when a row was refused, 2 when the files cannot
   be read or the document cannot be opened. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kroDemogrCluster.h"

/* The whole file in a new buffer, its length in *n; NULL when unreadable. */
static char* readAll(const char* path, size_t* n) {
  FILE* f = fopen(path, "rb");
  char* text = NULL;
  size_t size = 0, room = 0, got;
  if (f == NULL) return NULL;
  do {
    if (size == room) {
      char* bigger;
      room = room ? 2 * room : 65536;
      bigger = realloc(text, room + 1);
      if (bigger == NULL) {
        free(text);
        fclose(f);
        return NULL;
      }
      text = bigger;
    }
    got = fread(text + size, 1, room - size, f);
    size += got;
  } while (got > 0);
  if (ferror(f)) {
    free(text);
    text = NULL;
  } else {
    text[size] = '\0';
    *n = size;
  }
  fclose(f);
  return text;
}

static void printAssignment(long line, short rc, const KROModelAssignedCluster* a) {
  printf("row %ld: rc %d", line, rc);
  if (a != NULL) {
    printf(" clusterId %ld (valid %d) score %.17g (valid %d)"
           " secondClusterId %ld (valid %d) secondScore %.17g (valid %d)"
           " confidence %.17g (valid %d)",
           (long)a->clusterId, (int)a->clusterIdValid, a->score, (int)a->scoreValid,
           (long)a->secondClusterId, (int)a->secondClusterIdValid, a->secondScore,
           (int)a->secondScoreValid, a->confidence, (int)a->confidenceValid);
  }
  printf("\n");
}

int main(int argc, char** argv) {
  KRODMemData doc;
  KROClusterApplyHandle* handle = NULL;
  KROModelAssignedCluster* assignment = NULL;
  char *document, *rows, *line, *next;
  size_t length = 0, rowsLength = 0;
  long number = 0;
  int refused = 0;
  short rc;

  if (argc != 3) {
    fprintf(stderr, "Usage: %s Document Rows\n", argc > 0 ? argv[0] : "clusterscore");
    return 2;
  }
  document = readAll(argv[1], &length);
  if (document == NULL) {
    fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 2;
  }
  doc.data = (const unsigned char*)document;
  doc.length = (unsigned int)length;
  doc.bufferId = argv[1];
  rc = kroDemogrClusterApply_openL(&doc, 0L, NULL, &handle);
  free(document); /* the handle keeps nothing of it */
  if (rc < 0) {
    fprintf(stderr, "%s: %s cannot be opened for scoring (code %d)\n", argv[0], argv[1], rc);
    return 2;
  }

  rows = readAll(argv[2], &rowsLength);
  if (rows == NULL) {
    fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[2]);
    kroDemogrClusterApply_close(handle);
    return 2;
  }
  for (line = rows; line != NULL && *line != '\0'; line = next) {
    size_t end;
    next = strchr(line, '\n');
    if (next != NULL) *next++ = '\0';
    end = strlen(line);
    if (end > 0 && line[end - 1] == '\r') line[end - 1] = '\0';
    ++number;
    /* The record belongs to the handle until the next fetch. */
    rc = kroDemogrClusterApply_fetch(handle, line, &assignment);
    printAssignment(number, rc, assignment);
    if (rc < 0) refused = 1;
  }
  free(rows);
  kroDemogrClusterApply_close(handle);
  return refused ? 1 : 0;
}
