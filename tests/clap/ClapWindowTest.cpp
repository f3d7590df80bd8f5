// The plug-in's window inside an X11 window of ours, as a host embeds it: created, shown, a control
// changed in it (the host is given the value), the mix lock closed (the host is told the project
// changed), resized by the host and by its own size menu (the host is
// asked), scaled, hidden and destroyed, with the
// framework's message loop run from the host's timer and watched descriptors. Screenshots of the host's
// window go into the build folder.
#include "ClapHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

using namespace claptest;

namespace
{
// As hosts do, X errors are noted and the program goes on (the framework inside a plug-in leaves the
// handling of X errors to its host).
int xErrors = 0;
int noteXError (Display*, XErrorEvent* e)
{
    ++xErrors;
    std::printf ("X error %d for request %d\n", static_cast<int> (e->error_code), static_cast<int> (e->request_code));
    return 0;
}

struct Display_
{
    Display* display = XInitThreads() != 0 ? XOpenDisplay (nullptr) : nullptr;
    Display_() { XSetErrorHandler (noteXError); }
    ~Display_()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
};

std::vector<Window> children (Display* d, Window w)
{
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned int n = 0;
    std::vector<Window> out;
    if (XQueryTree (d, w, &root, &parent, &kids, &n) != 0)
    {
        out.assign (kids, kids + n);
        if (kids != nullptr)
            XFree (kids);
    }
    return out;
}

std::pair<int, int> sizeOf (Display* d, Window w)
{
    XWindowAttributes a {};
    XGetWindowAttributes (d, w, &a);
    return { a.width, a.height };
}

// Runs the host's side for a while: the plug-in's timers and descriptors, and our own X events.
void pumpFor (Instance& clap, Display* d, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        clap.pump();
        while (XPending (d) > 0)
        {
            XEvent e;
            XNextEvent (d, &e);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

// Saves the window's pixels as a PNG; returns how many different colours it shows.
size_t screenshot (Display* d, Window w, const std::string& path)
{
    const auto [width, height] = sizeOf (d, w);
    XImage* image = XGetImage (d, w, 0, 0, static_cast<unsigned> (width), static_cast<unsigned> (height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    std::vector<uint8_t> rgb (static_cast<size_t> (width) * static_cast<size_t> (height) * 3);
    std::set<unsigned long> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            colours.insert (pixel);
            auto* out = &rgb[(static_cast<size_t> (y) * static_cast<size_t> (width) + static_cast<size_t> (x)) * 3];
            out[0] = static_cast<uint8_t> ((pixel >> 16) & 0xff);
            out[1] = static_cast<uint8_t> ((pixel >> 8) & 0xff);
            out[2] = static_cast<uint8_t> (pixel & 0xff);
        }
    XDestroyImage (image);
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32> (width);
    png.height = static_cast<png_uint_32> (height);
    png.format = PNG_FORMAT_RGB;
    png_image_write_to_file (&png, path.c_str(), 0, rgb.data(), width * 3, nullptr);
    return colours.size();
}

// A click as a person makes it: the pointer comes to rest first (menus pick their item from where it
// rests), then the button goes down and up, with the message loop running between.
void click (Instance& clap, Display* d, int x, int y)
{
    XTestFakeMotionEvent (d, -1, x, y, CurrentTime);
    XFlush (d);
    pumpFor (clap, d, 300);
    XTestFakeButtonEvent (d, 1, True, CurrentTime);
    XFlush (d);
    pumpFor (clap, d, 100);
    XTestFakeButtonEvent (d, 1, False, CurrentTime);
    XFlush (d);
}
} // namespace

TEST (ClapWindow, EmbeddedResizedScaledAndDestroyed)
{
    Display_ x;
    if (x.display == nullptr)
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    Display* d = x.display;

    Library library (clapFile());
    Host host;
    Instance clap (library, host);
    ASSERT_TRUE (clap.ok());
    ASSERT_NE (clap.gui, nullptr);

    EXPECT_TRUE (clap.gui->is_api_supported (clap.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (clap.gui->is_api_supported (clap.plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (clap.gui->is_api_supported (clap.plugin, CLAP_WINDOW_API_WAYLAND, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (clap.gui->get_preferred_api (clap.plugin, &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE (floating);

    const Window ours = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 1000, 650, 0, 0, 0x202020);
    XStoreName (d, ours, "Tarn 480 CLAP host");
    XMapWindow (d, ours);
    XSync (d, False);

    ASSERT_TRUE (clap.gui->create (clap.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_TRUE (clap.gui->set_scale (clap.plugin, 1.0));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE (clap.gui->get_size (clap.plugin, &w, &h));
    EXPECT_EQ (w, 1000u);
    EXPECT_EQ (h, 650u);
    clap_gui_resize_hints_t hints {};
    ASSERT_TRUE (clap.gui->get_resize_hints (clap.plugin, &hints));
    EXPECT_TRUE (hints.preserve_aspect_ratio);
    EXPECT_EQ (hints.aspect_ratio_width * 650, hints.aspect_ratio_height * 1000);

    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = ours;
    ASSERT_TRUE (clap.gui->set_parent (clap.plugin, &window));
    ASSERT_TRUE (clap.gui->show (clap.plugin));
    pumpFor (clap, d, 1500);
    EXPECT_FALSE (host.fds.empty()) << "the framework's descriptors are watched by the host";

    auto embedded = children (d, ours);
    ASSERT_EQ (embedded.size(), 1u) << "the window is a child of the host's window";
    EXPECT_EQ (sizeOf (d, embedded[0]), std::make_pair (1000, 650));
    EXPECT_GT (screenshot (d, ours, TARN_SCREENSHOT_DIR "/clap-window.png"), 100u) << "the window shows the panel";

    // A change made in the window reaches the host: it is asked to flush, and the flush hands it the
    // new value (DELAY is the program pill after REVERB). Clicks are tried up to three times here too.
    const int flushesBefore = host.flushRequests.load();
    for (int attempt = 0; attempt < 3 && host.flushRequests.load() == flushesBefore; ++attempt)
    {
        click (clap, d, 279, 109);
        pumpFor (clap, d, 300);
    }
    EXPECT_GT (host.flushRequests.load(), flushesBefore);
    clap.flush ({});
    const auto program = clap.idOf ("Program");
    ASSERT_FALSE (host.received.empty()) << "no value from the window reached the host";
    EXPECT_EQ (host.received.back().param_id, program);
    EXPECT_EQ (host.received.back().value, 1.0);
    EXPECT_EQ (clap.value (program), 1.0);

    // The mix lock is no parameter: the host hears of it as a change to the project it must save.
    const int dirtyBefore = host.dirtyMarks.load();
    for (int attempt = 0; attempt < 3 && host.dirtyMarks.load() == dirtyBefore; ++attempt)
    {
        click (clap, d, 490, 536);
        pumpFor (clap, d, 300);
    }
    EXPECT_GT (host.dirtyMarks.load(), dirtyBefore);

    // The host resizes: its size is brought to the window's aspect and limits, then taken.
    uint32_t aw = 800, ah = 800;
    ASSERT_TRUE (clap.gui->adjust_size (clap.plugin, &aw, &ah));
    EXPECT_EQ (aw, 800u);
    EXPECT_EQ (ah, 520u);
    EXPECT_TRUE (clap.gui->set_size (clap.plugin, aw, ah));
    XResizeWindow (d, ours, aw, ah);
    pumpFor (clap, d, 500);
    EXPECT_EQ (sizeOf (d, embedded[0]), std::make_pair (800, 520));
    EXPECT_TRUE (host.resizeRequests.empty()) << "a size the host set is not asked for again";
    screenshot (d, ours, TARN_SCREENSHOT_DIR "/clap-window-800.png");

    // The window's own size menu: the pill, then the menu's first entry (50 %). The host is asked. A
    // loaded machine may miss a synthetic click, so the pair is tried up to five times, a menu left open
    // closed with Escape between tries; what each try saw is told if none gets through.
    std::string tries;
    for (int attempt = 0; attempt < 5 && host.resizeRequests.empty(); ++attempt)
    {
        if (attempt > 0)
        {
            XTestFakeKeyEvent (d, XKeysymToKeycode (d, XK_Escape), True, CurrentTime);
            XTestFakeKeyEvent (d, XKeysymToKeycode (d, XK_Escape), False, CurrentTime);
            XFlush (d);
            pumpFor (clap, d, 500);
        }
        const auto before = children (d, DefaultRootWindow (d));
        click (clap, d, static_cast<int> ((648.875 + 38.585 / 2) * 0.8), static_cast<int> ((28.289 + 34.718 / 2) * 0.8));
        Window menu = 0;
        for (int wait = 0; wait < 20 && menu == 0; ++wait)
        {
            pumpFor (clap, d, 100);
            for (auto c : children (d, DefaultRootWindow (d)))
            {
                XWindowAttributes a {};
                XGetWindowAttributes (d, c, &a);
                if (a.map_state == IsViewable && c != ours && std::find (before.begin(), before.end(), c) == before.end())
                    menu = c;
            }
        }
        if (menu == 0)
        {
            tries += "\n  try " + std::to_string (attempt + 1) + ": no menu opened";
            continue;
        }
        XWindowAttributes m {};
        XGetWindowAttributes (d, menu, &m);
        tries += "\n  try " + std::to_string (attempt + 1) + ": menu at " + std::to_string (m.x) + "," + std::to_string (m.y)
                 + " size " + std::to_string (m.width) + "x" + std::to_string (m.height);
        screenshot (d, DefaultRootWindow (d), TARN_SCREENSHOT_DIR "/clap-window-size-menu.png");
        pumpFor (clap, d, 300);
        click (clap, d, m.x + m.width / 2, m.y + m.height / 12);
        pumpFor (clap, d, 700);
    }
    ASSERT_FALSE (host.resizeRequests.empty()) << "the host was asked for the new size" << tries;
    EXPECT_EQ (host.resizeRequests.back(), std::make_pair (500u, 325u));
    ASSERT_TRUE (clap.gui->get_size (clap.plugin, &w, &h));
    EXPECT_EQ (std::make_pair (w, h), std::make_pair (500u, 325u));

    // The host's scale: the window keeps its own size, drawn at the scale.
    EXPECT_TRUE (clap.gui->set_scale (clap.plugin, 2.0));
    ASSERT_TRUE (clap.gui->get_size (clap.plugin, &w, &h));
    EXPECT_EQ (std::make_pair (w, h), std::make_pair (1000u, 650u));
    EXPECT_FALSE (clap.gui->set_scale (clap.plugin, 0.0));
    XResizeWindow (d, ours, w, h);
    pumpFor (clap, d, 500);
    EXPECT_EQ (sizeOf (d, embedded[0]), std::make_pair (1000, 650));
    screenshot (d, ours, TARN_SCREENSHOT_DIR "/clap-window-scale2.png");

    EXPECT_TRUE (clap.gui->hide (clap.plugin));
    clap.gui->destroy (clap.plugin);
    pumpFor (clap, d, 200);
    EXPECT_TRUE (children (d, ours).empty()) << "destroyed, the window is gone from the host's";
    XDestroyWindow (d, ours);
    XSync (d, False);
    EXPECT_TRUE (host.threadFaults.empty()) << host.threadFaults.front();
}
