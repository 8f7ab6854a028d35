/* The words in which the script language and C differ; our preprocessor does not define __GNUC__. */
#ifdef __GNUC__
#include <stdio.h>
#define INT int
#define DOUBLE double
#define FUNC int
#define DFUNC double
#define PARAM int
#define DPARAM double
#define ARRAY(name) name[]
#define ARRAY2(name, columns) name[][columns]
#define MAIN int main(void)
#define END return 0;
#define printi(x) printf("%d\n", (int)(x))
#define printd(x) printf("%.6f\n", (double)(x))
#else
#define INT
#define DOUBLE
#define FUNC auto
#define DFUNC auto
#define PARAM
#define DPARAM
#define ARRAY(name) name
#define ARRAY2(name, columns) name
#define MAIN
#define END
#endif
