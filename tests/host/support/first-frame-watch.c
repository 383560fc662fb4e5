// Watches the first frames of the first window that appears on the display: from the moment it is
// mapped, six rows across it are read from the screen every 2 ms, and every picture that differs
// from the one before is reported with the colours it holds, until the page has painted (one of
// its own colours shows, exactly as given) or time runs out.
//
// usage: first-frame-watch TIMEOUT_MS PAGE_COLOUR...      (colours as RRGGBB)
// Prints "ready" once it watches (start the program after that), "mapped W H" when the window
// appears, then for each new picture
//   frame T RRGGBB:N RRGGBB:N ...      (T in ms from the map; every colour and its pixel count)
// and at the end "painted T" (that picture showed a page colour) or "timeout".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { rows = 6, max_colours = 256, max_page_colours = 8, poll_us = 2000 };

// Row positions as shares of the window's height: the top bar, then across sidebar and content.
static const double row_at[rows] = {0.03, 0.2, 0.4, 0.6, 0.8, 0.97};

typedef struct {
    unsigned long rgb;
    int count;
} tally;

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

static void pause_poll(void) {
    struct timespec pause = {0, poll_us * 1000L};
    nanosleep(&pause, NULL);
}

static void count(tally* t, int* n, unsigned long rgb) {
    for (int i = 0; i < *n; i++)
        if (t[i].rgb == rgb) {
            t[i].count++;
            return;
        }
    if (*n < max_colours) t[(*n)++] = (tally){rgb, 1};
}

static int by_count(const void* a, const void* b) {
    const tally *x = a, *y = b;
    return y->count != x->count ? y->count - x->count : (x->rgb > y->rgb) - (x->rgb < y->rgb);
}

int main(int argc, char** argv) {
    if (argc < 3 || argc - 2 > max_page_colours) {
        fprintf(stderr, "usage: first-frame-watch TIMEOUT_MS PAGE_COLOUR...\n");
        return 2;
    }
    const double timeout = atof(argv[1]);
    unsigned long page[max_page_colours];
    const int pages = argc - 2;
    for (int i = 0; i < pages; i++) page[i] = strtoul(argv[i + 2], NULL, 16);

    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "first-frame-watch: cannot open the display\n");
        return 1;
    }
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);
    printf("ready\n");
    fflush(stdout);

    const double start = now_ms();
    Window shown = None;
    int x = 0, y = 0, width = 0, height = 0;
    double mapped_at = 0;
    char last[8192] = "";
    while (now_ms() - start < timeout) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == MapNotify && shown == None && !e.xmap.override_redirect) {
                XWindowAttributes a;
                if (!XGetWindowAttributes(dpy, e.xmap.window, &a)) continue;
                shown = e.xmap.window;
                x = a.x, y = a.y, width = a.width, height = a.height;
                mapped_at = now_ms();
                printf("mapped %d %d\n", width, height);
            } else if (e.type == ConfigureNotify && e.xconfigure.window == shown) {
                x = e.xconfigure.x, y = e.xconfigure.y, width = e.xconfigure.width, height = e.xconfigure.height;
            }
        }
        if (shown == None || width <= 0 || height <= 0) {
            pause_poll();
            continue;
        }
        const double taken = now_ms() - mapped_at;
        tally colours[max_colours];
        int n = 0, page_px = 0, sampled = 0;
        for (int r = 0; r < rows; r++) {
            XImage* img =
                XGetImage(dpy, root, x, y + (int)(row_at[r] * height), (unsigned)width, 1, AllPlanes, ZPixmap);
            if (!img) continue;
            for (int i = 0; i < width; i++) {
                const unsigned long p = XGetPixel(img, i, 0) & 0xFFFFFF;
                count(colours, &n, p);
                for (int k = 0; k < pages; k++)
                    if (p == page[k]) page_px++;
                sampled++;
            }
            XDestroyImage(img);
        }
        if (sampled == 0) {
            pause_poll();
            continue;
        }
        qsort(colours, (size_t)n, sizeof *colours, by_count);
        char line[sizeof last];
        int used = 0;
        for (int i = 0; i < n && used < (int)sizeof line - 16; i++)
            used += snprintf(line + used, sizeof line - (size_t)used, " %06lX:%d", colours[i].rgb, colours[i].count);
        if (strcmp(line, last) != 0) {
            printf("frame %.1f%s\n", taken, line);
            fflush(stdout);
            strcpy(last, line);
        }
        if (page_px > 0) {
            printf("painted %.1f\n", taken);
            XCloseDisplay(dpy);
            return 0;
        }
        pause_poll();
    }
    printf("timeout\n");
    XCloseDisplay(dpy);
    return 0;
}
