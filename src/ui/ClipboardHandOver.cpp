#include "ClipboardHandOver.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace thumbrix::ui {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t* x, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t selectionOwner(xcb_connection_t* x, xcb_atom_t selection)
{
    const Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

// A window of our own that asks for the hand-over and receives the answer, told apart from
// the toolkit's. A manager that keeps to the protocol takes the clipboard when it is destroyed.
class AskingWindow {
public:
    explicit AskingWindow(xcb_connection_t* x)
        : x_(x)
        , id_(xcb_generate_id(x))
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        xcb_create_window(x, XCB_COPY_FROM_PARENT, id_, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    ~AskingWindow()
    {
        xcb_destroy_window(x_, id_);
        xcb_flush(x_);
    }
    AskingWindow(const AskingWindow&) = delete;
    AskingWindow& operator=(const AskingWindow&) = delete;
    xcb_window_t id() const { return id_; }

private:
    xcb_connection_t* x_;
    xcb_window_t id_;
};

// Ends `loop` when the manager says it has taken what it wanted, and keeps its answer from the
// toolkit, which asked nothing.
class ManagerAnswer : public QAbstractNativeEventFilter {
public:
    ManagerAnswer(xcb_window_t asking, QEventLoop& loop)
        : asking_(asking)
        , loop_(loop)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ManagerAnswer() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    ManagerAnswer(const ManagerAnswer&) = delete;
    ManagerAnswer& operator=(const ManagerAnswer&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY
            || reinterpret_cast<const xcb_selection_notify_event_t*>(event)->requestor != asking_)
            return false;
        loop_.quit();
        return true;
    }

private:
    xcb_window_t asking_;
    QEventLoop& loop_;
};

} // namespace

void handClipboardOver(std::chrono::milliseconds most)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return; // the other window systems keep nothing waiting
    QClipboard* clipboard = QGuiApplication::clipboard();
    QCoreApplication::processEvents(); // a selection another program has taken since is not ours
    if (!clipboard->ownsClipboard() && !clipboard->ownsSelection())
        return;
    xcb_connection_t* x = x11->connection();
    std::optional<AskingWindow> asking;
    // Only the clipboard is handed over: the selection is what the pointer last marked, and a
    // manager keeps none of it.
    const xcb_atom_t manager = atom(x, "CLIPBOARD_MANAGER");
    if (clipboard->ownsClipboard() && selectionOwner(x, manager) != XCB_WINDOW_NONE) {
        asking.emplace(x);
        // No list of targets: the manager takes every one the clipboard offers. It asks for them
        // while the loop below runs, and the toolkit answers.
        xcb_convert_selection(
            x, asking->id(), manager, atom(x, "SAVE_TARGETS"), atom(x, "THUMBRIX_SAVED"), XCB_CURRENT_TIME);
        xcb_flush(x);
        QEventLoop loop;
        const ManagerAnswer answer(asking->id(), loop);
        QTimer::singleShot(most, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Let go while the asking window still stands, so that a manager that takes the clipboard
    // when it goes is not undone by this.
    if (clipboard->ownsClipboard())
        clipboard->clear(QClipboard::Clipboard);
    if (clipboard->ownsSelection())
        clipboard->clear(QClipboard::Selection);
    xcb_flush(x);
}

} // namespace thumbrix::ui
