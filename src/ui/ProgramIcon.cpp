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
    for (const int side : kProgramIconSizes)
        icon.addFile(QStringLiteral(":/thumbrix/icon-%1.png").arg(side), QSize(side, side));
    return icon;
}

} // namespace thumbrix::ui
