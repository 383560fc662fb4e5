// Launches one program and measures it the same way whatever it is: time from fork to the first
// screen frame that shows a window at all (a large area of the sampled rows changed), to the first
// that is dark (a large area in the application's background colours, whatever drew it), and to
// the first that shows the application (its navy background beside its lighter sidebar/top-bar
// surface), and how long before that a large area showed other new colours (a light flash); the
// proportional set size of the whole process tree after it has settled, and the CPU
// time the tree burns while it sits idle. Prints one JSON object on standard output.
//
// The probe makes itself a child subreaper, so helpers that daemonise or lose their parent stay in
// its tree, and their CPU time is not lost when they exit: it reaps them itself and reads their times
// from its own RUSAGE_CHILDREN.
//
// With --unmapped S, the idle window is followed by a second one of S seconds with every top-level
// window of the screen unmapped (as when the window is minimised), measured the same way.
//
// usage: vimora-bench-probe [--settle S] [--idle S] [--unmapped S] [--timeout S] [--poll-ms N]
//                           [--xserver-pid P] -- CMD ARGS...
// DISPLAY must name the (virtual) screen the program appears on.
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { max_procs = 512, rows_sampled = 16 };

// The page's --bg and --surface colours.
static const unsigned long colour_bg = 0x0B1121, colour_surface = 0x111B2E;
// A first full frame shows a 200 px sidebar crossing most sampled rows and at least the content
// padding in navy; a few stray pixels of either colour (a caption, a cursor) never reach this.
static const int min_surface_px = 400, min_bg_px = 60;
// A window appears or is dark when this many sampled pixels changed, or show either colour: on a
// 1600 × 1000 screen the 1100 × 720 window crosses 11 or 12 rows, 12,000 pixels or more.
static const int min_window_px = 5000;

typedef struct {
    double settle_s, idle_s, unmapped_s, timeout_s;
    int poll_ms;
    pid_t xserver;
    char** argv;
} options;

static double now_s(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static void sleep_s(double s) {
    if (s <= 0) return;
    struct timespec ts = {(time_t)s, (long)((s - (double)(time_t)s) * 1e9)};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

static void reap_exited(void) {
    while (waitpid(-1, NULL, WNOHANG) > 0) {
    }
}

// Fields of /proc/PID/stat after the command name, which may itself hold spaces and parentheses.
typedef struct {
    pid_t pid, ppid;
    char state;
    unsigned long long utime, stime, cutime, cstime;
} proc_stat;

static bool read_stat(pid_t pid, proc_stat* out) {
    char path[64], buf[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return false;
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = '\0';
    char* p = strrchr(buf, ')');
    if (!p) return false;
    int ppid;
    long long ct, cs;
    // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime cutime cstime
    if (sscanf(p + 2, "%c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %lld %lld", &out->state, &ppid, &out->utime,
               &out->stime, &ct, &cs) != 6)
        return false;
    out->pid = pid;
    out->ppid = ppid;
    out->cutime = (unsigned long long)ct;
    out->cstime = (unsigned long long)cs;
    return true;
}

// Every live (or zombie) descendant of the probe.
static int list_tree(proc_stat* out, int cap) {
    static proc_stat all[8192];
    int n = 0;
    DIR* d = opendir("/proc");
    if (!d) return 0;
    for (struct dirent* e; (e = readdir(d)) != NULL && n < (int)(sizeof all / sizeof *all);) {
        char* end;
        long pid = strtol(e->d_name, &end, 10);
        if (*end || pid <= 0) continue;
        if (read_stat((pid_t)pid, &all[n])) n++;
    }
    closedir(d);
    int m = 0;
    pid_t self = getpid();
    // Breadth-first from the probe: parents are always found before their children.
    pid_t frontier[8192];
    int head = 0, tail = 0;
    frontier[tail++] = self;
    while (head < tail) {
        pid_t parent = frontier[head++];
        for (int i = 0; i < n; i++) {
            if (all[i].ppid != parent) continue;
            if (m < cap) out[m++] = all[i];
            if (tail < (int)(sizeof frontier / sizeof *frontier)) frontier[tail++] = all[i].pid;
        }
    }
    return m;
}

// CPU seconds of the whole tree, dead members included.
static double tree_cpu_s(int* count) {
    proc_stat procs[max_procs];
    reap_exited();
    int n = list_tree(procs, max_procs);
    unsigned long long ticks = 0;
    for (int i = 0; i < n; i++) ticks += procs[i].utime + procs[i].stime + procs[i].cutime + procs[i].cstime;
    struct rusage ru;
    getrusage(RUSAGE_CHILDREN, &ru);
    double reaped = (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec / 1e6 + (double)ru.ru_stime.tv_sec +
                    (double)ru.ru_stime.tv_usec / 1e6;
    if (count) *count = n;
    return (double)ticks / (double)sysconf(_SC_CLK_TCK) + reaped;
}

static double process_cpu_s(pid_t pid) {
    proc_stat s;
    if (pid <= 0 || !read_stat(pid, &s)) return -1;
    return (double)(s.utime + s.stime) / (double)sysconf(_SC_CLK_TCK);
}

static long pss_kib(pid_t pid) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/smaps_rollup", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return 0;
    long kib = 0;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "Pss: %ld kB", &kib) == 1) break;
    fclose(f);
    return kib;
}

static long tree_pss_kib(int* count) {
    proc_stat procs[max_procs];
    int n = list_tree(procs, max_procs), live = 0;
    long total = 0;
    for (int i = 0; i < n; i++) {
        if (procs[i].state == 'Z') continue;
        total += pss_kib(procs[i].pid);
        live++;
    }
    *count = live;
    return total;
}

static bool near(unsigned long pixel, unsigned long colour) {
    for (int shift = 0; shift <= 16; shift += 8) {
        int a = (int)((pixel >> shift) & 0xFF), b = (int)((colour >> shift) & 0xFF);
        if (abs(a - b) > 2) return false;
    }
    return true;
}

typedef struct {
    int surface, bg, changed, foreign;  // foreign: changed, and in neither application colour
} sample;

// Counts, over the sampled rows of the screen, the pixels in either application colour and those
// that differ from `before` (the rows as they were before the launch; NULL counts none). With
// `keep`, the rows read are stored there (rows_sampled × width pixels).
static sample sample_screen(Display* dpy, Window root, int width, int height, const unsigned long* before,
                            unsigned long* keep) {
    sample s = {0, 0, 0, 0};
    for (int r = 0; r < rows_sampled; r++) {
        int y = (int)(((double)r + 0.5) * height / rows_sampled);
        XImage* img = XGetImage(dpy, root, 0, y, (unsigned)width, 1, AllPlanes, ZPixmap);
        if (!img) continue;
        for (int x = 0; x < width; x++) {
            unsigned long p = XGetPixel(img, x, 0) & 0xFFFFFF;
            const bool dark = near(p, colour_surface) || near(p, colour_bg);
            if (near(p, colour_surface))
                s.surface++;
            else if (near(p, colour_bg))
                s.bg++;
            if (before && p != before[(size_t)r * (size_t)width + (size_t)x]) {
                s.changed++;
                if (!dark) s.foreign++;
            }
            if (keep) keep[(size_t)r * (size_t)width + (size_t)x] = p;
        }
        XDestroyImage(img);
    }
    return s;
}

// The application's frame: its sidebar and top bar beside its background.
static bool shows_app(sample s) { return s.surface >= min_surface_px && s.bg >= min_bg_px; }

// The probed program's windows are the only ones on its private screen.
static void unmap_top_levels(Display* dpy, Window root) {
    Window root_back, parent, *children = NULL;
    unsigned int n = 0;
    if (!XQueryTree(dpy, root, &root_back, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; i++) XUnmapWindow(dpy, children[i]);
    if (children) XFree(children);
    XSync(dpy, False);
}

static void idle_for(double seconds) {
    for (double end = now_s() + seconds; now_s() < end;) {
        reap_exited();  // keep exited orphans' times flowing into RUSAGE_CHILDREN
        sleep_s(end - now_s() < 0.5 ? end - now_s() : 0.5);
    }
}

static void end_tree(void) {
    proc_stat procs[max_procs];
    int n = list_tree(procs, max_procs);
    for (int i = 0; i < n; i++) kill(procs[i].pid, SIGTERM);
    for (double end = now_s() + 3; now_s() < end;) {
        reap_exited();
        if (list_tree(procs, max_procs) == 0) return;
        sleep_s(0.05);
    }
    n = list_tree(procs, max_procs);
    for (int i = 0; i < n; i++) kill(procs[i].pid, SIGKILL);
    for (double end = now_s() + 3; now_s() < end && list_tree(procs, max_procs) > 0;) {
        reap_exited();
        sleep_s(0.02);
    }
}

static int usage(void) {
    fprintf(stderr,
            "usage: vimora-bench-probe [--settle S] [--idle S] [--unmapped S] [--timeout S] "
            "[--poll-ms N] [--xserver-pid P] -- CMD ARGS...\n");
    return 2;
}

static bool parse(int argc, char** argv, options* o) {
    *o = (options){
        .settle_s = 10, .idle_s = 60, .unmapped_s = 0, .timeout_s = 30, .poll_ms = 5, .xserver = 0, .argv = NULL};
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--")) {
            o->argv = argv + i + 1;
            return i + 1 < argc;
        }
        if (i + 1 >= argc) return false;
        const char* v = argv[++i];
        if (!strcmp(argv[i - 1], "--settle"))
            o->settle_s = atof(v);
        else if (!strcmp(argv[i - 1], "--idle"))
            o->idle_s = atof(v);
        else if (!strcmp(argv[i - 1], "--unmapped"))
            o->unmapped_s = atof(v);
        else if (!strcmp(argv[i - 1], "--timeout"))
            o->timeout_s = atof(v);
        else if (!strcmp(argv[i - 1], "--poll-ms"))
            o->poll_ms = atoi(v);
        else if (!strcmp(argv[i - 1], "--xserver-pid"))
            o->xserver = (pid_t)atoi(v);
        else
            return false;
    }
    return false;
}

int main(int argc, char** argv) {
    options o;
    if (!parse(argc, argv, &o)) return usage();
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "probe: cannot open display '%s'\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return 1;
    }
    int screen = DefaultScreen(dpy);
    Window root = RootWindow(dpy, screen);
    int width = DisplayWidth(dpy, screen), height = DisplayHeight(dpy, screen);
    unsigned long* before = calloc((size_t)rows_sampled * (size_t)width, sizeof *before);
    if (!before) return perror("calloc"), 1;
    const sample empty = sample_screen(dpy, root, width, height, NULL, before);
    if (shows_app(empty) || empty.surface + empty.bg >= min_window_px) {
        fprintf(stderr, "probe: the screen already shows the application's colours\n");
        return 1;
    }
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    double start = now_s();
    pid_t child = fork();
    if (child < 0) return perror("fork"), 1;
    if (child == 0) {
        close(ConnectionNumber(dpy));
        setpgid(0, 0);
        execvp(o.argv[0], o.argv);
        perror("probe: exec");
        _exit(127);
    }

    // light_ms: how long, up to the first paint, a large area of the screen showed something new in
    // neither application colour (the toolkit's window colour, the engine's white).
    double paint_ms = -1, window_ms = -1, dark_ms = -1, light_ms = 0, last_ms = 0;
    while (now_s() - start < o.timeout_s) {
        const sample s = sample_screen(dpy, root, width, height, before, NULL);
        const double at_ms = (now_s() - start) * 1000;
        if (s.foreign >= min_window_px && !shows_app(s)) light_ms += at_ms - last_ms;
        last_ms = at_ms;
        if (window_ms < 0 && s.changed >= min_window_px) window_ms = at_ms;
        if (dark_ms < 0 && s.surface + s.bg >= min_window_px) dark_ms = at_ms;
        if (shows_app(s)) {
            paint_ms = at_ms;
            // A frame that shows the application is dark and is a window, however little of it
            // the rows crossed.
            if (dark_ms < 0) dark_ms = at_ms;
            if (window_ms < 0) window_ms = at_ms;
            break;
        }
        if (waitpid(child, NULL, WNOHANG) == child) break;
        sleep_s(o.poll_ms / 1000.0);
    }

    int procs = 0, idle_procs = 0;
    long pss = 0;
    double cpu0 = 0, cpu1 = 0, x0 = -1, x1 = -1, cpu_start_s = 0, unmapped_cpu = -1;
    bool alive = paint_ms >= 0;
    if (alive) {
        sleep_s(start + o.settle_s - now_s());
        reap_exited();
        pss = tree_pss_kib(&procs);
        cpu_start_s = tree_cpu_s(NULL);
        cpu0 = cpu_start_s;
        x0 = process_cpu_s(o.xserver);
        idle_for(o.idle_s);
        cpu1 = tree_cpu_s(&idle_procs);
        x1 = process_cpu_s(o.xserver);
        if (o.unmapped_s > 0) {
            unmap_top_levels(dpy, root);
            idle_for(1);  // the last frames and the unmap itself are not idling
            const double u0 = tree_cpu_s(NULL);
            idle_for(o.unmapped_s);
            unmapped_cpu = tree_cpu_s(NULL) - u0;
        }
    }
    end_tree();
    XCloseDisplay(dpy);
    free(before);

    printf(
        "{\"painted\":%s,\"paint_ms\":%.1f,\"window_ms\":%.1f,\"dark_ms\":%.1f,\"light_ms\":%.1f,\"pss_kib\":%ld,"
        "\"procs\":%d,\"cpu_"
        "before_idle_s\":%.3f,"
        "\"idle_cpu_s\":%.3f,\"idle_s\":%.1f,\"xserver_idle_cpu_s\":%.3f,\"unmapped_cpu_s\":%.3f,"
        "\"unmapped_s\":%.1f}\n",
        alive ? "true" : "false", paint_ms, window_ms, dark_ms, light_ms, pss, procs, cpu_start_s,
        alive ? cpu1 - cpu0 : -1, o.idle_s, (x0 >= 0 && x1 >= 0) ? x1 - x0 : -1, unmapped_cpu, o.unmapped_s);
    return alive ? 0 : 3;
}
