/* Failures that a machine can hand the program, brought on at will through LD_PRELOAD. Each one is
 * off unless its variable is set:
 *
 *   VIMORA_TEST_FAIL_PROC_LISTING=1    listing a process's threads in /proc fails with EIO after
 *                                      its first entries, so a walk over them fails half-way.
 *   VIMORA_TEST_ENVIRONMENT_LOG=FILE   when a process starts its first thread, one line to FILE
 *                                      ("<pid> first thread: ...") tells whether WebKit's inspector
 *                                      variables are still set.
 *   VIMORA_TEST_DELAY_RULE_STORE_MS=N  the content rule store's answers (load and save) reach the
 *                                      program N ms late, as on a slow disk: whatever the program
 *                                      does before its load rules are in place has time to show.
 *   VIMORA_TEST_UNWRITABLE_FOLDER=DIR  DIR refuses what VIMORA_TEST_UNWRITABLE_BY names, whoever runs the
 *   VIMORA_TEST_UNWRITABLE_BY=HOW      program (root included): "chmod" (EPERM, as on a file system
 *                                      without modes), "create" (a new file in it: EROFS, as on a
 *                                      read-only file system) or "write" (ENOSPC, as on a full one). */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gio/gio.h>

/* /proc/PID/task, as /proc/self/task resolves. */
static int lists_threads(DIR* dir) {
    char link[64], target[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd(dir));
    ssize_t length = readlink(link, target, sizeof target - 1);
    if (length < 0) return 0;
    target[length] = '\0';
    const size_t n = strlen(target);
    return strncmp(target, "/proc/", 6) == 0 && n > 5 && strcmp(target + n - 5, "/task") == 0;
}

/* Counts the entries read there and fails every fourth read: after ".", ".." and one thread. */
static int fail_this_proc_read(DIR* dir) {
    static int reads;
    if (getenv("VIMORA_TEST_FAIL_PROC_LISTING") == NULL || !lists_threads(dir)) return 0;
    return ++reads % 4 == 0;
}

struct dirent* readdir(DIR* dir) {
    if (fail_this_proc_read(dir)) {
        errno = EIO;
        return NULL;
    }
    struct dirent* (*real)(DIR*) = (struct dirent * (*)(DIR*)) dlsym(RTLD_NEXT, "readdir");
    return real(dir);
}

struct dirent64* readdir64(DIR* dir) {
    if (fail_this_proc_read(dir)) {
        errno = EIO;
        return NULL;
    }
    struct dirent64* (*real)(DIR*) = (struct dirent64 * (*)(DIR*)) dlsym(RTLD_NEXT, "readdir64");
    return real(dir);
}

/* Whether the inspector variables are still in the environment when the first thread starts. */
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* arg) {
    static int started;
    const char* log = getenv("VIMORA_TEST_ENVIRONMENT_LOG");
    if (log != NULL && started++ == 0) {
        FILE* out = fopen(log, "a");
        if (out != NULL) {
            fprintf(out, "%d first thread: WEBKIT_INSPECTOR_SERVER %s, WEBKIT_INSPECTOR_HTTP_SERVER %s\n",
                    (int)getpid(), getenv("WEBKIT_INSPECTOR_SERVER") ? "set" : "unset",
                    getenv("WEBKIT_INSPECTOR_HTTP_SERVER") ? "set" : "unset");
            fclose(out);
        }
    }
    int (*real)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) =
        (int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*))dlsym(RTLD_NEXT, "pthread_create");
    return real(thread, attributes, body, arg);
}

/* The store's answer, held back on the main loop before it reaches the program's own callback. */
struct HeldAnswer {
    GAsyncReadyCallback callback;
    gpointer data;
    GObject* source;
    GAsyncResult* result;
};

static guint rule_store_delay(void) {
    const char* ms = getenv("VIMORA_TEST_DELAY_RULE_STORE_MS");
    return ms != NULL ? (guint)strtoul(ms, NULL, 10) : 0;
}

static gboolean deliver_answer(gpointer held_data) {
    struct HeldAnswer* held = held_data;
    held->callback(held->source, held->result, held->data);
    g_object_unref(held->result);
    g_object_unref(held->source);
    g_free(held);
    return G_SOURCE_REMOVE;
}

static void hold_answer(GObject* source, GAsyncResult* result, gpointer held_data) {
    struct HeldAnswer* held = held_data;
    held->source = g_object_ref(source);
    held->result = g_object_ref(result);
    g_timeout_add(rule_store_delay(), deliver_answer, held);
}

static struct HeldAnswer* held_answer(GAsyncReadyCallback callback, gpointer data) {
    struct HeldAnswer* held = g_new0(struct HeldAnswer, 1);
    held->callback = callback;
    held->data = data;
    return held;
}

typedef struct _WebKitUserContentFilterStore WebKitUserContentFilterStore;

void webkit_user_content_filter_store_load(WebKitUserContentFilterStore* store, const gchar* identifier,
                                           GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
    void (*real)(WebKitUserContentFilterStore*, const gchar*, GCancellable*, GAsyncReadyCallback, gpointer) =
        (void (*)(WebKitUserContentFilterStore*, const gchar*, GCancellable*, GAsyncReadyCallback, gpointer))dlsym(
            RTLD_NEXT, "webkit_user_content_filter_store_load");
    if (rule_store_delay() == 0 || callback == NULL) {
        real(store, identifier, cancellable, callback, data);
        return;
    }
    real(store, identifier, cancellable, hold_answer, held_answer(callback, data));
}

void webkit_user_content_filter_store_save(WebKitUserContentFilterStore* store, const gchar* identifier, GBytes* source,
                                           GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
    void (*real)(WebKitUserContentFilterStore*, const gchar*, GBytes*, GCancellable*, GAsyncReadyCallback, gpointer) =
        (void (*)(WebKitUserContentFilterStore*, const gchar*, GBytes*, GCancellable*, GAsyncReadyCallback,
                  gpointer))dlsym(RTLD_NEXT, "webkit_user_content_filter_store_save");
    if (rule_store_delay() == 0 || callback == NULL) {
        real(store, identifier, source, cancellable, callback, data);
        return;
    }
    real(store, identifier, source, cancellable, hold_answer, held_answer(callback, data));
}

/* Whether `path` is the unwritable folder (exactly) or, with `inside`, a file directly in it, when the
 * folder refuses `how`. */
static int refused(const char* path, const char* how, int inside) {
    const char* folder = getenv("VIMORA_TEST_UNWRITABLE_FOLDER");
    const char* by = getenv("VIMORA_TEST_UNWRITABLE_BY");
    if (folder == NULL || by == NULL || strcmp(by, how) != 0) return 0;
    size_t length = strlen(folder);
    if (strncmp(path, folder, length) != 0) return 0;
    return inside ? path[length] == '/' && strchr(path + length + 1, '/') == NULL : path[length] == '\0';
}

int chmod(const char* path, mode_t mode) {
    if (refused(path, "chmod", 0)) {
        errno = EPERM;
        return -1;
    }
    int (*real)(const char*, mode_t) = (int (*)(const char*, mode_t))dlsym(RTLD_NEXT, "chmod");
    return real(path, mode);
}

/* Whether the file open at `fd` is refused, as `refused` says of its path. */
static int refused_at(int fd, const char* how, int inside) {
    if (getenv("VIMORA_TEST_UNWRITABLE_BY") == NULL) return 0;
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) return 0;
    target[length] = '\0';
    return refused(target, how, inside);
}

/* The program tightens its folders through a descriptor it opened without following links. */
int fchmod(int fd, mode_t mode) {
    if (refused_at(fd, "chmod", 0)) {
        errno = EPERM;
        return -1;
    }
    int (*real)(int, mode_t) = (int (*)(int, mode_t))dlsym(RTLD_NEXT, "fchmod");
    return real(fd, mode);
}

int mkstemp(char* template) {
    if (refused(template, "create", 1)) {
        errno = EROFS;
        return -1;
    }
    int (*real)(char*) = (int (*)(char*))dlsym(RTLD_NEXT, "mkstemp");
    return real(template);
}

int mkstemp64(char* template) { return mkstemp(template); }

ssize_t write(int fd, const void* buffer, size_t count) {
    if (refused_at(fd, "write", 1)) {
        errno = ENOSPC;
        return -1;
    }
    ssize_t (*real)(int, const void*, size_t) = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    return real(fd, buffer, count);
}
