#pragma once

#include <QStringList>

namespace thumbrix {

/// Gathers the messages that Qt gives on this thread while it lives, such as what a decoder
/// warns of a damaged file, so that they are told with the name of the file being
/// converted rather than alone. The innermost catcher of a thread takes them.
class QtMessageCatcher {
public:
    QtMessageCatcher();
    ~QtMessageCatcher();
    QtMessageCatcher(const QtMessageCatcher&) = delete;
    QtMessageCatcher& operator=(const QtMessageCatcher&) = delete;

    /// The messages caught so far, each once, in the order they came.
    QStringList take();

private:
    friend bool catchQtMessage(const QString& message);
    friend bool qtMessagesCaught();
    QtMessageCatcher* outer_;
    QStringList messages_;
};

/// Whether this thread's innermost catcher holds a message not taken yet.
bool qtMessagesCaught();

/// For a front end's Qt message handler: hands the message to this thread's catcher, if it has
/// one, and says whether it did.
bool catchQtMessage(const QString& message);

} // namespace thumbrix
