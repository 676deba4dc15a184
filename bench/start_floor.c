/* The floor of the start-up figure: a program that does nothing but what
 * the door must do at the least, open the line named by KIVRA_PORT and write
 * "Command?" there, then wait for the caller. What it takes from the fork to
 * that text is what exec and the harness cost by themselves. */
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(void) {
    const char* port = getenv("KIVRA_PORT");
    int fd = port ? open(port, O_RDWR | O_NOCTTY) : -1;
    if (fd < 0) return 3;
    char text[80] = "Command?";
    size_t n = strlen(text);
    memset(text + n, ' ', 42);
    memcpy(text + n + 42, "\x1b[20;37f", 8);
    if (write(fd, text, n + 50) < 0) return 1;
    struct pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, 10000);
    return 0;
}
