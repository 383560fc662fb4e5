// Records what the screen shows in one small rectangle over time: it reads the rectangle from the X
// server every POLL milliseconds for SECONDS seconds and keeps each picture that differs from the one
// before. Prints one line per kept picture (milliseconds since the start, and the colour of the
// rectangle's centre pixel) and writes the kept pictures, enlarged, side by side in rows into a
// binary PPM film strip, so that a rendering at a reduced frame rate can be looked at beside the full
// rate.
//
// usage: vimora-bench-frames X Y WIDTH HEIGHT SECONDS POLL_MS SCALE STRIP.ppm
// DISPLAY names the (virtual) screen.
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { max_frames = 4096, strip_columns = 20 };

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

static void sleep_ms(double ms) {
    if (ms <= 0) return;
    struct timespec ts = {(time_t)(ms / 1e3), (long)((ms - (double)(time_t)(ms / 1e3) * 1e3) * 1e6)};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

int main(int argc, char** argv) {
    if (argc != 9) {
        fprintf(stderr, "usage: vimora-bench-frames X Y WIDTH HEIGHT SECONDS POLL_MS SCALE STRIP.ppm\n");
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
    const double seconds = atof(argv[5]), poll = atof(argv[6]);
    const int scale = atoi(argv[7]);
    if (w <= 0 || h <= 0 || scale <= 0 || seconds <= 0 || poll <= 0) return 2;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "frames: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const size_t frame_px = (size_t)w * (size_t)h;
    unsigned char* frames = malloc(frame_px * 3 * max_frames);
    double* times = malloc(sizeof(double) * max_frames);
    if (!frames || !times) return 1;
    int kept = 0;
    const double start = now_ms();
    for (double next = start; now_ms() - start < seconds * 1e3 && kept < max_frames; next += poll) {
        XImage* image = XGetImage(display, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
        const double at = now_ms() - start;
        if (!image) return 1;
        unsigned char* frame = frames + frame_px * 3 * (size_t)kept;
        for (int row = 0; row < h; row++) {
            for (int col = 0; col < w; col++) {
                const unsigned long pixel = XGetPixel(image, col, row);
                unsigned char* out = frame + ((size_t)row * (size_t)w + (size_t)col) * 3;
                out[0] = (unsigned char)(pixel >> 16);
                out[1] = (unsigned char)(pixel >> 8);
                out[2] = (unsigned char)pixel;
            }
        }
        XDestroyImage(image);
        if (kept == 0 || memcmp(frame, frame - frame_px * 3, frame_px * 3) != 0) {
            const unsigned char* centre = frame + ((size_t)(h / 2) * (size_t)w + (size_t)(w / 2)) * 3;
            printf("%.1f %d %d %d\n", at, centre[0], centre[1], centre[2]);
            times[kept++] = at;
        }
        sleep_ms(next + poll - now_ms());
    }
    XCloseDisplay(display);

    // The film strip: kept pictures in reading order, SCALE times enlarged, one pixel of black between.
    const int columns = kept < strip_columns ? kept : strip_columns;
    const int rows = (kept + strip_columns - 1) / strip_columns;
    const int cell_w = w * scale + 1, cell_h = h * scale + 1;
    const int strip_w = columns * cell_w, strip_h = rows * cell_h;
    unsigned char* strip = calloc((size_t)strip_w * (size_t)strip_h * 3, 1);
    if (!strip) return 1;
    for (int f = 0; f < kept; f++) {
        const unsigned char* frame = frames + frame_px * 3 * (size_t)f;
        const int ox = (f % strip_columns) * cell_w, oy = (f / strip_columns) * cell_h;
        for (int py = 0; py < h * scale; py++) {
            for (int px = 0; px < w * scale; px++) {
                const unsigned char* in = frame + ((size_t)(py / scale) * (size_t)w + (size_t)(px / scale)) * 3;
                memcpy(strip + ((size_t)(oy + py) * (size_t)strip_w + (size_t)(ox + px)) * 3, in, 3);
            }
        }
    }
    FILE* out = fopen(argv[8], "wb");
    if (!out) return 1;
    fprintf(out, "P6\n%d %d\n255\n", strip_w, strip_h);
    fwrite(strip, 3, (size_t)strip_w * (size_t)strip_h, out);
    fclose(out);
    fprintf(stderr, "frames: %d distinct pictures in %.1f s\n", kept, seconds);
    free(strip);
    free(frames);
    free(times);
    return 0;
}
