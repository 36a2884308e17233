/* A stand-in for an installed launcher in the update runner tests: appends one line with its
 * process id and arguments to the file named by QUORVANE_STANDIN_RECORD, then stays alive
 * longer than the slowest test that watches it (the tests end it themselves). */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* record = getenv("QUORVANE_STANDIN_RECORD");
    if (record != NULL) {
        FILE* f = fopen(record, "a");
        if (f != NULL) {
            fprintf(f, "%d", (int)getpid());
            for (int i = 1; i < argc; ++i) fprintf(f, " %s", argv[i]);
            fputc('\n', f);
            fclose(f);
        }
    }
    sleep(600);
    return 0;
}
