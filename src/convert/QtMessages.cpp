#include "QtMessages.h"

namespace thumbrix {

namespace {

// Each worker converts one file at a time: its catcher is that file's.
thread_local QtMessageCatcher* innermost = nullptr;

} // namespace

QtMessageCatcher::QtMessageCatcher()
    : outer_(innermost)
{
    innermost = this;
}

QtMessageCatcher::~QtMessageCatcher()
{
    innermost = outer_;
}

QStringList QtMessageCatcher::take()
{
    QStringList messages = std::move(messages_);
    messages_.clear();
    return messages;
}

bool qtMessagesCaught()
{
    return innermost && !innermost->messages_.isEmpty();
}

bool catchQtMessage(const QString& message)
{
    if (!innermost)
        return false;
    // A reader may say the same of every row or every time the header is read.
    if (!innermost->messages_.contains(message))
        innermost->messages_ << message;
    return true;
}

} // namespace thumbrix
