#include "ProgramIcon.h"

// A static library's resources are linked in only when something refers to them: without this
// the icon's files would be missing from the program and its windows would show the toolkit's.
static void initIconResource()
{
    Q_INIT_RESOURCE(thumbrix);
}

namespace thumbrix::ui {

QIcon programIcon()
{
    static const bool ready = (initIconResource(), true);
    (void)ready;
    QIcon icon;
    icon.addFile(QStringLiteral(":/thumbrix/icon.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/thumbrix/icon-16.png"), QSize(16, 16));
    return icon;
}

} // namespace thumbrix::ui
