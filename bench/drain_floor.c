/* The floor for draining a child's reply: what any reader must do, and nothing more. */
#define _GNU_SOURCE
#include "drain_floor.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

long drain_floor(const char* program, const char* argument, int pipe_size) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    fcntl(fds[1], F_SETPIPE_SZ, pipe_size);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    char* argv[] = {(char*)program, (char*)argument, NULL};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program, &actions, NULL, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    long size = 0;
    long capacity = 65536;
    char* buffer = malloc((size_t)capacity);
    for (;;) {
        if (size == capacity) {
            capacity *= 2;
            buffer = realloc(buffer, (size_t)capacity);
        }
        const ssize_t n = read(fds[0], buffer + size, (size_t)(capacity - size));
        if (n <= 0)
            break;
        size += n;
    }
    free(buffer);
    close(fds[0]);
    if (error != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return size;
}
