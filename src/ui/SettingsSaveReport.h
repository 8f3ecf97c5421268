#pragma once

#include <QCoreApplication>
#include <QSet>
#include <QString>

#include <optional>

class QWidget;

namespace thumbrix::ui {

/// Tells the user that the settings could not be saved, naming the file and the reason; each
/// cause once, so that a file that cannot be written does not ask again at every close of the
/// options dialog.
class SettingsSaveReport {
    Q_DECLARE_TR_FUNCTIONS(SettingsSaveReport)
public:
    /// Shows a message over `window`, modal to it, and returns once it is closed; nothing when
    /// there is no failure or its cause was told before. Whether a message was shown.
    bool tell(QWidget* window, const QString& path, const std::optional<QString>& failure);

private:
    QSet<QString> told_;
};

/// Tells through the one report of this run, which the start-up and the options dialog share.
void tellSettingsSaveFailure(QWidget* window, const QString& path, const std::optional<QString>& failure);

} // namespace thumbrix::ui
