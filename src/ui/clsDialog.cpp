#include "clsDialog.h"

#include <QDir>
#include <QFileDialog>

#include <memory>

namespace thumbrix::ui {

QStringList qtNameFilters(const QString& filterPattern)
{
    const QStringList parts = filterPattern.split(QChar(u'\0'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << (pattern.trimmed() == u"*.*" ? QStringLiteral("*") : pattern.trimmed());
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
    }
    return filters;
}

QFileDialog* clsDialog::makeDialog(QWidget* owner, QFileDialog::FileMode mode) const
{
    auto* dialog = new QFileDialog(owner, SelectTitle, DefaultFolder);
    // Qt's own dialog: the same on every platform, and its filters ignore letter case.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(qtNameFilters(FilterPattern));
    dialog->setWindowModality(Qt::ApplicationModal);
    return dialog;
}

QString clsDialog::FileName(QWidget* owner) const
{
    const std::unique_ptr<QFileDialog> dialog(makeDialog(owner));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog->selectedFiles().constFirst());
}

QStringList clsDialog::FileNames(QWidget* owner) const
{
    const std::unique_ptr<QFileDialog> dialog(makeDialog(owner, QFileDialog::ExistingFiles));
    if (dialog->exec() != QDialog::Accepted)
        return {};
    QStringList paths;
    for (const QString& path : dialog->selectedFiles())
        paths << QDir::toNativeSeparators(path);
    return paths;
}

} // namespace thumbrix::ui
