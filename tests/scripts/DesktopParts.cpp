// The parts of a desktop that the closing test plays, on the X display of $DISPLAY:
//   desktop-parts manager silent          owns CLIPBOARD_MANAGER, and never answers a hand-over
//   desktop-parts manager keeps FILE      takes the clipboard's text at a hand-over (also into
//                                         FILE), and owns the clipboard with it afterwards
//   desktop-parts keys KEY...             presses keys as a keyboard does (ctrl+c, Escape)
//   desktop-parts windows TITLE           how many windows titled TITLE are shown
//   desktop-parts close TITLE             what the close box of the window titled TITLE sends
//   desktop-parts paste                   the clipboard's text
// The manager says "ready" on its standard output once it owns the selection.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

Atom atom(Display* x, const char* name)
{
    return XInternAtom(x, name, False);
}

// Waits up to two seconds for the answer to a conversion to `window`.
bool waitForNotify(Display* x, Window window, XEvent& event)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        if (XCheckTypedWindowEvent(x, window, SelectionNotify, &event))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The text of `selection` as its owner gives it, or nothing.
std::string textOf(Display* x, Window window, Atom selection)
{
    const Atom property = atom(x, "DESKTOP_PARTS_TEXT");
    XConvertSelection(x, selection, atom(x, "UTF8_STRING"), property, window, CurrentTime);
    XFlush(x);
    XEvent event;
    if (!waitForNotify(x, window, event) || event.xselection.property == None)
        return {};
    Atom type;
    int format;
    unsigned long count, left;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(
            x, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &left, &data)
            == Success
        && data) {
        text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

void answer(Display* x, const XSelectionRequestEvent& request, Atom property)
{
    XEvent answer {};
    answer.xselection.type = SelectionNotify;
    answer.xselection.requestor = request.requestor;
    answer.xselection.selection = request.selection;
    answer.xselection.target = request.target;
    answer.xselection.property = property;
    answer.xselection.time = request.time;
    XSendEvent(x, request.requestor, False, NoEventMask, &answer);
    XFlush(x);
}

// As desktops' managers do: the text is taken at the hand-over, and the manager owns the
// clipboard with it once the window that asked has gone.
int manager(Display* x, bool keeps, const char* file)
{
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = atom(x, "CLIPBOARD_MANAGER"), clipboard = atom(x, "CLIPBOARD");
    XSetSelectionOwner(x, selection, window, CurrentTime);
    if (XGetSelectionOwner(x, selection) != window)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    std::string kept;
    Window asking = None;
    for (;;) {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == asking) {
            XSetSelectionOwner(x, clipboard, window, CurrentTime);
            XFlush(x);
            continue;
        }
        if (event.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent request = event.xselectionrequest;
        if (request.selection == clipboard) { // pasted after the program has gone
            const bool text = request.target == atom(x, "UTF8_STRING");
            if (text)
                XChangeProperty(x, request.requestor, request.property, request.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kept.data()), int(kept.size()));
            answer(x, request, text ? request.property : None);
            continue;
        }
        if (request.target != atom(x, "SAVE_TARGETS") || !keeps)
            continue; // a manager that has hung answers nothing
        kept = textOf(x, window, clipboard);
        std::ofstream(file) << kept;
        asking = request.requestor;
        XSelectInput(x, asking, StructureNotifyMask);
        answer(x, request, request.property);
    }
}

void keys(Display* x, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        const bool ctrl = name.rfind("ctrl+", 0) == 0;
        const KeyCode control = XKeysymToKeycode(x, XK_Control_L);
        const KeyCode key = XKeysymToKeycode(x, XStringToKeysym(name.c_str() + (ctrl ? 5 : 0)));
        if (ctrl)
            XTestFakeKeyEvent(x, control, True, CurrentTime);
        XTestFakeKeyEvent(x, key, True, CurrentTime);
        XTestFakeKeyEvent(x, key, False, CurrentTime);
        if (ctrl)
            XTestFakeKeyEvent(x, control, False, CurrentTime);
        XSync(x, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The shown windows titled `title`, below `under`.
void windowsTitled(Display* x, Window under, const char* title, std::vector<Window>& found)
{
    char* name = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(x, under, &name) && name) {
        if (std::strcmp(name, title) == 0 && XGetWindowAttributes(x, under, &attributes)
            && attributes.map_state == IsViewable)
            found.push_back(under);
        XFree(name);
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, under, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i)
        windowsTitled(x, children[i], title, found);
    if (children)
        XFree(children);
}

int close(Display* x, const char* title)
{
    std::vector<Window> found;
    windowsTitled(x, DefaultRootWindow(x), title, found);
    for (const Window window : found) {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom(x, "WM_PROTOCOLS");
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(atom(x, "WM_DELETE_WINDOW"));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, window, False, NoEventMask, &event);
    }
    XFlush(x);
    return found.empty() ? 1 : 0;
}

int run(Display* x, int argc, char** argv)
{
    const std::string command = argv[1];
    if (command == "manager" && argc >= 3)
        return manager(x, std::strcmp(argv[2], "keeps") == 0 && argc >= 4, argc >= 4 ? argv[3] : "");
    if (command == "keys") {
        keys(x, std::vector<std::string>(argv + 2, argv + argc));
        return 0;
    }
    if (command == "windows" && argc >= 3) {
        std::vector<Window> found;
        windowsTitled(x, DefaultRootWindow(x), argv[2], found);
        std::printf("%zu\n", found.size());
        return 0;
    }
    if (command == "close" && argc >= 3)
        return close(x, argv[2]);
    if (command == "paste") {
        const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
        std::printf("%s\n", textOf(x, window, atom(x, "CLIPBOARD")).c_str());
        return 0;
    }
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Display* x = XOpenDisplay(nullptr);
    if (!x || argc < 2)
        return 2;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // windows of others that have gone
    const int status = run(x, argc, argv);
    XCloseDisplay(x);
    return status;
}
