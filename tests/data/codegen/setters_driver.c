/* Drives the setters and the reset function of data/codegen/demo_classify.c
   (fields "age", real, and "marital status", string); exits with the number
   of the first failed check. */
#include "model.c"

#include <stdio.h>

int main(void)
{
    struct KROModelInput in;
    KROCHAR single[] = "single";
    in.age = 1.0;
    in.marital_status = single;
    kroModelResetValues(&in);
    if (in.age != DBL_MIN) return 1;
    if (in.marital_status != 0) return 2;
    if (kroModelSetRealValue(&in, "age", 3.0) != 0 || in.age != 3.0) return 3;
    if (kroModelSetRealValue(&in, "marital status", 1.0) != -2) return 4;
    if (kroModelSetRealValue(&in, "height", 1.0) != -1) return 5;
    if (kroModelSetRealValue(&in, "Age", 1.0) != -1 || in.age != 3.0) return 6;
    if (kroModelSetStringValue(&in, "marital status", single) != 0) return 7;
    if (in.marital_status != single) return 8;
    if (kroModelSetStringValue(&in, "age", single) != -2 || in.age != 3.0) return 9;
    if (kroModelSetStringValue(&in, "marital_status", single) != -1) return 10;
    printf("ok\n");
    return 0;
}
