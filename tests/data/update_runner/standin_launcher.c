/* A stand-in for an installed launcher in the update runner tests: appends one line with its
 * process id and arguments to the file named by QUORVANE_STANDIN_RECORD, then stays alive for
 * a while so the runner can see it run. */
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
    sleep(60);
    return 0;
}
