/*
 * Warns about a failed settings save once for each pair of path and reason.
 */
#include "SettingsSaveReport.h"

#include <QMessageBox>

namespace thumbrix::ui {

bool SettingsSaveReport::tell(QWidget* window, const QString& path, const std::optional<QString>& failure)
{
    if (!failure)
        return false;
    const QString cause = path + u'\n' + *failure;
    if (told_.contains(cause))
        return false;
    // Recorded before exec(), whose event loop could bring the same failure here again.
    told_.insert(cause);

    // Both values go in with one arg() call, so a "%2" within the path stays as it is.
    QMessageBox box(QMessageBox::Warning, tr("Settings not saved"),
        tr("The settings could not be saved to %1: %2.").arg(path, *failure), QMessageBox::Ok, window);
    box.setInformativeText(
        tr("They stay in use until Thumbrix closes, but the next start will not have them."));
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    return true;
}

void tellSettingsSaveFailure(QWidget* window, const QString& path, const std::optional<QString>& failure)
{
    // What was told is remembered for the whole run, whichever window saved.
    static SettingsSaveReport report;
    report.tell(window, path, failure);
}

} // namespace thumbrix::ui
