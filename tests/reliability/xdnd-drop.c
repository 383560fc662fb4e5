/* Drops a file on an X window the way a file manager does, through the XDND protocol:
 *
 *   xdnd-drop WINDOW X Y URI [TYPE]
 *
 * An invisible source window offers URI as text/uri-list (or, with TYPE, the text as that type,
 * e.g. text/plain, as an editor drags a selection), moves over WINDOW to (X, Y) in the
 * window's own coordinates, drops if the target accepts, and serves the data when the target asks
 * for it. Prints one line: status=<accept|refuse|none> requests=<n> finished=<accept|refuse|none>.
 * Exits 0 once the exchange is over (finished or timed out), 2 on a usage or display error.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display* display;

static Atom atom(const char* name) { return XInternAtom(display, name, False); }

static void send_client_message(Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, to, False, NoEventMask, &event);
    XFlush(display);
}

static long now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

/* The next event, or 0 when none comes before the deadline. */
static int next_event(XEvent* event, long deadline) {
    while (!XPending(display)) {
        long left = deadline - now_ms();
        if (left <= 0) return 0;
        struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, (int)left);
    }
    XNextEvent(display, event);
    return 1;
}

static const char* verdict(int seen, int accepted) { return !seen ? "none" : accepted ? "accept" : "refuse"; }

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        fprintf(stderr, "usage: xdnd-drop WINDOW X Y URI [TYPE]\n");
        return 2;
    }
    display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xdnd-drop: cannot open display\n");
        return 2;
    }
    Window target = (Window)strtoul(argv[1], NULL, 0);
    int x = atoi(argv[2]), y = atoi(argv[3]);
    const char* type_name = argc == 6 ? argv[5] : "text/uri-list";
    char data[4096];
    /* A URI list ends each line with CRLF; other text goes as it is. */
    snprintf(data, sizeof data, strcmp(type_name, "text/uri-list") == 0 ? "%s\r\n" : "%s", argv[4]);

    Atom aware = atom("XdndAware"), selection = atom("XdndSelection"), enter = atom("XdndEnter"),
         position = atom("XdndPosition"), status = atom("XdndStatus"), drop = atom("XdndDrop"),
         finished = atom("XdndFinished"), leave = atom("XdndLeave"), copy = atom("XdndActionCopy"),
         uri_list = atom(type_name);

    /* The protocol version the target speaks, from its XdndAware property. */
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* value = NULL;
    long version = 0;
    if (XGetWindowProperty(display, target, aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                           &value) == Success &&
        value && count == 1)
        version = *(long*)value;
    if (value) XFree(value);
    if (version < 3) {
        printf("status=none requests=0 finished=none (window is not XdndAware)\n");
        return 0;
    }
    if (version > 5) version = 5;

    Window root = DefaultRootWindow(display), child;
    int root_x, root_y;
    XTranslateCoordinates(display, target, root, x, y, &root_x, &root_y, &child);

    /* A server time stamp, from a property change on the source window. */
    Window source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, source, PropertyChangeMask);
    XChangeProperty(display, source, XA_WM_NAME, XA_STRING, 8, PropModeAppend, (const unsigned char*)"", 0);
    XEvent event;
    long deadline = now_ms() + 5000;
    Time stamp = CurrentTime;
    while (next_event(&event, deadline))
        if (event.type == PropertyNotify) {
            stamp = event.xproperty.time;
            break;
        }
    XSetSelectionOwner(display, selection, source, stamp);

    send_client_message(target, enter, (long)source, version << 24, (long)uri_list, None, None);
    send_client_message(target, position, (long)source, 0, (long)root_x << 16 | root_y, (long)stamp, (long)copy);

    int status_seen = 0, status_accepted = 0, dropped = 0, requests = 0, finish_seen = 0, finish_accepted = 0;
    deadline = now_ms() + 10000;
    while (!finish_seen && next_event(&event, deadline)) {
        if (event.type == ClientMessage && event.xclient.message_type == status && !dropped) {
            status_seen = 1;
            status_accepted = event.xclient.data.l[1] & 1;
            if (status_accepted) {
                send_client_message(target, drop, (long)source, 0, (long)stamp, 0, 0);
                dropped = 1;
            } else {
                send_client_message(target, leave, (long)source, 0, 0, 0, 0);
                break;
            }
        } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
            finish_seen = 1;
            finish_accepted = version < 5 || (event.xclient.data.l[1] & 1);
        } else if (event.type == SelectionRequest) {
            XSelectionRequestEvent* request = &event.xselectionrequest;
            XEvent reply;
            memset(&reply, 0, sizeof reply);
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request->requestor;
            reply.xselection.selection = request->selection;
            reply.xselection.target = request->target;
            reply.xselection.time = request->time;
            reply.xselection.property = None;
            if (request->target == uri_list) {
                Atom property = request->property != None ? request->property : request->target;
                XChangeProperty(display, request->requestor, property, uri_list, 8, PropModeReplace,
                                (const unsigned char*)data, (int)strlen(data));
                reply.xselection.property = property;
                requests++;
            }
            XSendEvent(display, request->requestor, False, NoEventMask, &reply);
            XFlush(display);
        }
    }
    printf("status=%s requests=%d finished=%s\n", verdict(status_seen, status_accepted), requests,
           verdict(finish_seen, finish_accepted));
    XCloseDisplay(display);
    return 0;
}
