#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

// Connects to the display named by DISPLAY as often as asked, one connection at a time, each closed a
// moment before the next opens: a server that ends when its last client leaves is gone by the next one.
// Exits 0 when the server took every connection.
int main(int argc, char** argv)
{
    const int connections = argc > 1 ? std::atoi(argv[1]) : 1;
    for (int connection = 1; connection <= connections; ++connection)
    {
        if (connection > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));

        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
        {
            std::fprintf(stderr, "connection %d of %d to %s refused\n", connection, connections,
                         XDisplayName(nullptr));
            return 1;
        }
        XSync(display, False);
        XCloseDisplay(display);
    }
    return 0;
}
