// Starts a program and reports how long it takes until a top-level window
// with the given title is mapped, and its resident memory a while later.
//   startwatch PROGRAM TITLE [RSS_DELAY_MS]
// Prints: "map_ms <ms>", "rss_kb <kB>" and its parts "rss_anon_kb" and
// "rss_file_kb". Needs an X display without a window manager (Xvfb), so the
// window is a direct child of the root. The program's own output is dropped.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A "Name:   123 kB" field of /proc/PID/status, in kB; -1 if missing.
long statusKb(pid_t pid, const std::string& field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

bool titleIs(Display* dpy, Window w, const char* title)
{
    XTextProperty prop;
    if (!XGetWMName(dpy, w, &prop) || !prop.value)
        return false;
    char** list = nullptr;
    int count = 0;
    bool same = false;
    if (Xutf8TextPropertyToTextList(dpy, &prop, &list, &count) >= Success && count > 0)
        same = std::strcmp(list[0], title) == 0;
    if (list)
        XFreeStringList(list);
    XFree(prop.value);
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startwatch PROGRAM TITLE [RSS_DELAY_MS]\n");
        return 2;
    }
    const int rssDelay = argc > 3 ? std::atoi(argv[3]) : 5000;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);

    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(argv[1], argv[1], static_cast<char*>(nullptr));
        _exit(127);
    }
    double mapMs = -1;
    const auto deadline = t0 + std::chrono::seconds(20);
    while (mapMs < 0 && std::chrono::steady_clock::now() < deadline) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && titleIs(dpy, ev.xmap.window, argv[2])) {
                mapMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                break;
            }
        }
        if (mapMs < 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::printf("map_ms %.1f\n", mapMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(rssDelay));
    // Resident memory, and how much of it is the program's own (anonymous)
    // rather than pages of mapped files such as libraries and fonts.
    std::printf("rss_kb %ld\n", statusKb(pid, "VmRSS"));
    std::printf("rss_anon_kb %ld\n", statusKb(pid, "RssAnon"));
    std::printf("rss_file_kb %ld\n", statusKb(pid, "RssFile"));
    std::fflush(stdout);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(dpy);
    return mapMs < 0 ? 1 : 0;
}
