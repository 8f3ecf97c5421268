#include "FilePicker.h"

#include "host/FileName.h"
#include "host/FileSystem.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace thumbrix::ui {

namespace {

// The file that the dialog means by `path`, which Qt finds no file by: the one name in its folder
// that Qt reads as that path's name. Empty when there is none, or more than one to choose from.
QString fileByItsOwnName(const QString& path)
{
    const QFileInfo info(path);
    QString found;
    for (const QString& name : host::listFolder(info.path()).names) {
        if (QFile::decodeName(host::fileNameToBytes(name)) != info.fileName())
            continue;
        if (!found.isEmpty())
            return {};
        found = QDir(info.path()).filePath(name);
    }
    return found;
}

} // namespace

void FileOpenDialog::accept()
{
    chosen_.clear();
    const QStringList selected = selectedFiles();
    QStringList chosen;
    for (const QString& path : selected)
        chosen << (QFileInfo::exists(path) ? path : fileByItsOwnName(path));
    const bool ownNames = chosen != selected
        && std::all_of(chosen.begin(), chosen.end(),
            [](const QString& p) { return host::pathKind(p) == host::PathKind::File; });
    if (!ownNames || (fileMode() != ExistingFile && fileMode() != ExistingFiles)) {
        QFileDialog::accept(); // Qt's own way: it says which file is not there, or opens a folder
        return;
    }
    chosen_ = chosen;
    QDialog::accept();
}

QStringList FileOpenDialog::chosenFiles() const
{
    return chosen_.isEmpty() ? selectedFiles() : chosen_;
}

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

namespace {

// The widest text a column shows for the files this dialog offers, at the view's font: sizes up
// to a thousand of the largest unit, the types of the filters' files and of folders, a date late
// in the year at a late hour, as the file system model writes them.
int widestSize(const QFontMetrics& metrics, const QLocale& locale)
{
    int widest = 0;
    for (const qint64 bytes : { qint64(1023) * 1024 + 1000, qint64(1023) * 1024 * 1024 + 1000 * 1024 })
        widest = std::max(widest, metrics.horizontalAdvance(locale.formattedDataSize(bytes)));
    return widest;
}

// The toolkit's names for the kinds of entry that are no file, as its icon provider asks for
// them. Its own Japanese translation has them only for another context, so the type column
// said "Folder" under a Japanese locale; ours carries them for the provider's.
struct QtText {
    const char* source;
    const char* comment;
};
constexpr QtText kFolderType
    = QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Folder", "All other platforms");
[[maybe_unused]] constexpr QtText kOtherTypes[] = {
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Drive", ""),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Shortcut", "All other platforms"),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Unknown", ""),
};

int widestType(const QFontMetrics& metrics, const QStringList& nameFilters)
{
    const QMimeDatabase types;
    int widest = metrics.horizontalAdvance(
        QCoreApplication::translate("QAbstractFileIconProvider", kFolderType.source, kFolderType.comment));
    for (const QString& filter : nameFilters) {
        const QString patterns = filter.section(u'(', -1).section(u')', 0, 0);
        for (const QString& pattern : patterns.split(u' ', Qt::SkipEmptyParts)) {
            if (pattern.startsWith(QStringLiteral("*.")) && pattern.size() > 2)
                widest = std::max(widest,
                    metrics.horizontalAdvance(
                        types.mimeTypeForFile(u'x' + pattern.mid(1), QMimeDatabase::MatchExtension)
                            .comment()));
        }
    }
    return widest;
}

int widestDate(const QFontMetrics& metrics, const QLocale& locale)
{
    const QDateTime late(QDate(2026, 12, 28), QTime(23, 58));
    return metrics.horizontalAdvance(locale.toString(late, QLocale::ShortFormat));
}

// The places on the left as wide as their names ("コンピ…" otherwise).
void fitSidebar(QFileDialog& dialog)
{
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (!sidebar || !splitter || splitter->count() != 2 || !sidebar->model())
        return;
    int widest = 0;
    for (int row = 0; row < sidebar->model()->rowCount(); ++row)
        widest = std::max(widest,
            sidebar->fontMetrics().horizontalAdvance(sidebar->model()->index(row, 0).data().toString()));
    const int width = widest + sidebar->iconSize().width() + 4 * sidebar->fontMetrics().averageCharWidth()
        + 2 * sidebar->frameWidth();
    const QList<int> sizes = splitter->sizes();
    if (sizes.size() == 2 && sizes[0] < width)
        splitter->setSizes({ width, std::max(sizes[1] - (width - sizes[0]), 0) });
}

// Opens with the size, type and date columns wide enough for what they show, and the name
// column as wide as the rest of them: Qt's first size cuts them ("25…iB").
void fitColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView* header = view->header();
    const QFontMetrics metrics = view->fontMetrics();
    const QLocale locale = QLocale::system();
    // Room for the cell's margins and the header's sort arrow.
    const int padding = view->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header)
        + 2 * metrics.averageCharWidth();
    const int widths[] = { widestSize(metrics, locale), widestType(metrics, dialog.nameFilters()),
        widestDate(metrics, locale) };
    int columns = 0;
    for (int column = 1; column <= 3 && column < header->count(); ++column) {
        const int width = std::max(widths[column - 1] + padding,
            header->fontMetrics().horizontalAdvance(
                header->model()->headerData(column, Qt::Horizontal).toString())
                + padding);
        header->resizeSection(column, width);
        columns += width;
    }
    // As wide as the screen allows for a name column as wide as the other three together.
    if (dialog.layout())
        dialog.layout()->activate();
    const int chrome = view->verticalScrollBar()->sizeHint().width() + 2 * view->frameWidth();
    const int wanted
        = dialog.width() + std::max(header->sectionSize(0), columns) + columns + chrome - view->width();
    const QScreen* screen = dialog.screen();
    const int room = screen ? screen->availableGeometry().width() * 9 / 10 : wanted;
    dialog.resize(std::max(dialog.width(), std::min(wanted, room)), dialog.height());
}

} // namespace

void FileOpenDialog::showEvent(QShowEvent* event)
{
    QFileDialog::showEvent(event);
    // Once laid out, the name column takes the room the other columns leave.
    QTimer::singleShot(0, this, [this] {
        auto* view = findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!view)
            return;
        QHeaderView* header = view->header();
        const int others = header->length() - header->sectionSize(0);
        header->resizeSection(0, std::max(view->viewport()->width() - others, others / 2));
    });
}

std::unique_ptr<FileOpenDialog> FilePicker::makeDialog(QWidget* owner, QFileDialog::FileMode mode) const
{
    auto dialog = std::make_unique<FileOpenDialog>(owner, title, initialFolder);
    // Qt's own dialog: the same on every platform, and its filters ignore letter case.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(qtNameFilters(filterPattern));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->resize(dialog->sizeHint());
    fitColumns(*dialog);
    fitSidebar(*dialog);
    return dialog;
}

QString FilePicker::pickFile(QWidget* owner) const
{
    const auto dialog = makeDialog(owner);
    if (dialog->exec() != QDialog::Accepted || dialog->chosenFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog->chosenFiles().constFirst());
}

QStringList FilePicker::pickFiles(QWidget* owner) const
{
    const auto dialog = makeDialog(owner, QFileDialog::ExistingFiles);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    QStringList paths;
    for (const QString& path : dialog->chosenFiles())
        paths << QDir::toNativeSeparators(path);
    return paths;
}

} // namespace thumbrix::ui
