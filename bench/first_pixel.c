/* first_pixel: starts a program and reports how long after its start the X screen first
 * shows a pixel that is not black, by reading bands of the screen back every millisecond
 * (five full-width bands of 8 rows, over shared memory: little work for the X server, which
 * the program being timed needs too). The same method for any program, so the game and other
 * programs are timed alike. Built and run by bench/first_pixel.sh, on a server started with
 * a black root window (Xvfb -br).
 *
 *   first_pixel TIMEOUT_MS PROGRAM [ARGUMENTS...]
 *
 * Prints "first pixel N ms" (or "no pixel within N ms"), then stops the program. Exit
 * status 0 when a pixel showed, 1 otherwise, 2 on bad use. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double since(const struct timespec* t0) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - t0->tv_sec) * 1000.0 + (double)(now.tv_nsec - t0->tv_nsec) / 1e6;
}

static void stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, NULL, WNOHANG) == pid) return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: first_pixel TIMEOUT_MS PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    double timeout = atof(argv[1]);
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "first_pixel: no X display\n");
        return 2;
    }
    int screen = DefaultScreen(d);
    Window root = RootWindow(d, screen);
    int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
    XShmSegmentInfo shm;
    enum { kBands = 5, kRows = 8 };
    XImage* img = XShmCreateImage(d, DefaultVisual(d, screen), (unsigned)DefaultDepth(d, screen), ZPixmap,
                                  NULL, &shm, (unsigned)w, kRows);
    if (!img) {
        fprintf(stderr, "first_pixel: no shared-memory image\n");
        return 2;
    }
    shm.shmid = shmget(IPC_PRIVATE, (size_t)img->bytes_per_line * kRows, IPC_CREAT | 0600);
    shm.shmaddr = img->data = shmat(shm.shmid, NULL, 0);
    shm.readOnly = False;
    XShmAttach(d, &shm);
    XSync(d, False);
    shmctl(shm.shmid, IPC_RMID, NULL);

    struct timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        perror("first_pixel: cannot start the program");
        _exit(127);
    }
    double found = -1;
    while (since(&t0) < timeout) {
        for (int b = 0; b < kBands && found < 0; ++b) {
            int top = h * (b + 1) / (kBands + 1) - kRows / 2;
            XShmGetImage(d, root, img, 0, top, AllPlanes);
            double looked = since(&t0); /* the pixel was there by the time the band came back */
            for (int y = 0; y < kRows && found < 0; ++y) {
                const unsigned int* row =
                    (const unsigned int*)(img->data + (size_t)y * (size_t)img->bytes_per_line);
                for (int x = 0; x < w; ++x)
                    if (row[x] & 0xffffffu) {
                        found = looked;
                        break;
                    }
            }
        }
        if (found >= 0) break;
        if (waitpid(pid, NULL, WNOHANG) == pid) {
            pid = -1;
            break;
        }
        usleep(1000);
    }
    if (found >= 0)
        printf("first pixel %.0f ms\n", found);
    else
        printf("no pixel within %.0f ms\n", timeout);
    fflush(stdout);
    if (pid > 0) stop(pid);
    XShmDetach(d, &shm);
    shmdt(shm.shmaddr);
    XCloseDisplay(d);
    return found >= 0 ? 0 : 1;
}
