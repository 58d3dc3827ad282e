// kw-xwin: looks at top-level windows on the X server named by $DISPLAY and does to them
// what a window manager would, so that a shell script can drive the real program.
//
//   kw-xwin list                       every child of the root: id, map state, geometry, title
//   kw-xwin find TITLE SECONDS         waits until exactly one viewable top-level window has
//                                      that title; prints its id (0x...) on stdout
//   kw-xwin geometry ID                prints "root_x=.. root_y=.. width=.. height=.. border=..
//                                      parent_is_root=0|1" for that window
//   kw-xwin close ID                   sends WM_PROTOCOLS/WM_DELETE_WINDOW, as a window
//                                      manager's close button does
//   kw-xwin wm SECONDS                 waits until a window manager runs (EWMH
//                                      _NET_SUPPORTING_WM_CHECK on the root names a window
//                                      that names itself); prints its name
//
// Exit status 0 on success, 1 when the condition was not met, 2 on misuse or no X server.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// xcb hands out replies allocated with malloc; the caller frees them.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

struct Connection {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;

    Connection() {
        int screenNumber = 0;
        c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c)) {
            std::fprintf(stderr, "kw-xwin: cannot connect to the X server (DISPLAY=%s)\n",
                         std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "<unset>");
            std::exit(2);
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        root = it.data->root;
    }
    ~Connection() { xcb_disconnect(c); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    xcb_atom_t atom(const char *name) const {
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }
};

// The property's bytes, or nothing when the window lacks it (or has vanished meanwhile,
// which is normal while a program starts or ends).
std::optional<std::string> propertyBytes(const Connection &x, xcb_window_t w, xcb_atom_t property) {
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        x.c, xcb_get_property(x.c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
    if (!r || r->type == XCB_ATOM_NONE) return std::nullopt;
    const auto *data = static_cast<const char *>(xcb_get_property_value(r.get()));
    return std::string(data, static_cast<size_t>(xcb_get_property_value_length(r.get())));
}

// What a window manager shows as the title: the EWMH UTF-8 name where the client set one,
// else the ICCCM name.
std::optional<std::string> title(const Connection &x, xcb_window_t w) {
    if (auto net = propertyBytes(x, w, x.atom("_NET_WM_NAME"))) return net;
    return propertyBytes(x, w, XCB_ATOM_WM_NAME);
}

std::vector<xcb_window_t> topLevels(const Connection &x) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.c, xcb_query_tree(x.c, x.root), nullptr));
    if (!tree) return {};
    const xcb_window_t *kids = xcb_query_tree_children(tree.get());
    return {kids, kids + xcb_query_tree_children_length(tree.get())};
}

bool viewable(const Connection &x, xcb_window_t w) {
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, w), nullptr));
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

struct Geometry {
    int rootX, rootY, width, height, border;
    bool parentIsRoot;
};

std::optional<Geometry> geometry(const Connection &x, xcb_window_t w) {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, w), nullptr));
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.c, xcb_query_tree(x.c, w), nullptr));
    // The position relative to the parent says nothing once a window manager reparents; the
    // root coordinates of the window's own origin are what the user sees on the screen.
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(x.c, xcb_translate_coordinates(x.c, w, x.root, 0, 0), nullptr));
    if (!g || !tree || !t) return std::nullopt;
    return Geometry{t->dst_x, t->dst_y, g->width, g->height, g->border_width, tree->parent == x.root};
}

int list(const Connection &x) {
    for (xcb_window_t w : topLevels(x)) {
        const auto g = geometry(x, w);
        const auto t = title(x, w);
        std::printf("0x%08x %-10s", w, viewable(x, w) ? "viewable" : "unmapped");
        if (g) std::printf(" %dx%d%+d%+d", g->width, g->height, g->rootX, g->rootY);
        std::printf(" \"%s\"\n", t ? t->c_str() : "");
    }
    return 0;
}

int find(const Connection &x, const std::string &wanted, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::vector<xcb_window_t> hits;
        for (xcb_window_t w : topLevels(x))
            if (viewable(x, w) && title(x, w) == wanted) hits.push_back(w);
        if (hits.size() == 1) {
            std::printf("0x%08x\n", hits.front());
            return 0;
        }
        if (hits.size() > 1) {
            // Two windows of the same name leave it open which one the test would look at.
            std::fprintf(stderr, "kw-xwin: %zu viewable windows are titled \"%s\"\n", hits.size(),
                         wanted.c_str());
            list(x);
            return 1;
        }
        if (Clock::now() >= deadline) {
            std::fprintf(stderr,
                         "kw-xwin: no viewable top-level window titled \"%s\" within %g s; "
                         "top-level windows now:\n",
                         wanted.c_str(), seconds);
            std::fflush(stderr);
            list(x);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int printGeometry(const Connection &x, xcb_window_t w) {
    const auto g = geometry(x, w);
    if (!g) {
        std::fprintf(stderr, "kw-xwin: window 0x%08x does not exist\n", w);
        return 1;
    }
    std::printf("root_x=%d root_y=%d width=%d height=%d border=%d parent_is_root=%d\n", g->rootX, g->rootY,
                g->width, g->height, g->border, g->parentIsRoot ? 1 : 0);
    return 0;
}

int sendClose(const Connection &x, xcb_window_t w) {
    const xcb_atom_t protocols = x.atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = x.atom("WM_DELETE_WINDOW");
    // A window manager sends the message only to clients that take part in the protocol;
    // the others it would kill. The test should see the former, so it insists on it.
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(x.c, xcb_get_property(x.c, 0, w, protocols, XCB_ATOM_ATOM, 0, 64), nullptr));
    bool takesPart = false;
    if (r && r->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r.get()));
        const int n = xcb_get_property_value_length(r.get()) / 4;
        for (int i = 0; i < n; ++i)
            takesPart = takesPart || atoms[i] == deleteWindow;
    }
    if (!takesPart) {
        std::fprintf(stderr, "kw-xwin: window 0x%08x does not list WM_DELETE_WINDOW in WM_PROTOCOLS\n", w);
        return 1;
    }

    // ICCCM 4.2.8.1: a ClientMessage of type WM_PROTOCOLS, format 32, the protocol atom in the
    // first word and a timestamp in the second, sent to the client window with an empty
    // event mask, so that it goes to the window's owner only.
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev); // the wire event is always 32 bytes; unused ones go out as 0
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = protocols;
    ev.data.data32[0] = deleteWindow;
    ev.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent =
        xcb_send_event_checked(x.c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev));
    if (Reply<xcb_generic_error_t> err{xcb_request_check(x.c, sent)}) {
        std::fprintf(stderr, "kw-xwin: SendEvent to 0x%08x failed with X error %d\n", w, err->error_code);
        return 1;
    }
    return 0;
}

// The window an EWMH window manager names in `w`'s _NET_SUPPORTING_WM_CHECK, if any.
std::optional<xcb_window_t> wmCheck(const Connection &x, xcb_window_t w) {
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        x.c, xcb_get_property(x.c, 0, w, x.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4) return std::nullopt;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(r.get()));
}

int waitForWindowManager(const Connection &x, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // The check window names itself once the manager has set it up completely.
        if (const auto check = wmCheck(x, x.root); check && wmCheck(x, *check) == check) {
            const auto name = title(x, *check);
            std::printf("%s\n", name ? name->c_str() : "");
            return 0;
        }
        if (Clock::now() >= deadline) {
            std::fprintf(stderr, "kw-xwin: no window manager within %g s\n", seconds);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::optional<xcb_window_t> parseId(const char *text) {
    char *end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 0);
    if (end == text || *end != '\0' || v == 0 || v > 0xffffffffUL) return std::nullopt;
    return static_cast<xcb_window_t>(v);
}

int usage() {
    std::fprintf(stderr, "usage: kw-xwin list | find TITLE SECONDS | geometry ID | close ID | wm SECONDS\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    if (cmd == "list" && argc == 2) {
        const Connection x;
        return list(x);
    }
    if (cmd == "find" && argc == 4) {
        char *end = nullptr;
        const double seconds = std::strtod(argv[3], &end);
        if (end == argv[3] || *end != '\0' || !(seconds > 0)) return usage();
        const Connection x;
        return find(x, argv[2], seconds);
    }
    if (cmd == "wm" && argc == 3) {
        char *end = nullptr;
        const double seconds = std::strtod(argv[2], &end);
        if (end == argv[2] || *end != '\0' || !(seconds > 0)) return usage();
        const Connection x;
        return waitForWindowManager(x, seconds);
    }
    if ((cmd == "geometry" || cmd == "close") && argc == 3) {
        const auto id = parseId(argv[2]);
        if (!id) return usage();
        const Connection x;
        return cmd == "geometry" ? printGeometry(x, *id) : sendClose(x, *id);
    }
    return usage();
}
