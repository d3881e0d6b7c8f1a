// kroPMMLCopyright: the notice written into the "copyright" attribute of the
// Header element of every PMML document the system writes.
#ifndef KRO_RESULTS_KROPMMLCOPYRIGHT_H
#define KRO_RESULTS_KROPMMLCOPYRIGHT_H

extern const char* const kroPMMLCopyright;

#endif  // KRO_RESULTS_KROPMMLCOPYRIGHT_H
