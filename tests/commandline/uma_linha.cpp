// The reader of the command line's closed-pipe test, as `head -1`: copies its standard
// input to its standard output up to the first line end, then ends, closing the pipe.
#include <cstdio>

int main()
{
    for (int c; (c = std::getchar()) != EOF;) {
        std::putchar(c);
        if (c == '\n')
            break;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
