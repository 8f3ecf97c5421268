/*
 * Looks at, opens, lists and makes files and folders by path, and brings paths to absolute or
 * resolved form. Most functions come in two builds, one on Qt's file classes for Windows and one
 * on POSIX calls, where a name turns into bytes just before the call so that names that are not
 * UTF-8 still reach their file. Failures come back as values: a reason, an empty optional or an
 * error field. PathResolver at the end works on top of absolutePath and canonicalPath, and
 * remembers its answer for each folder, so that many paths in few folders cost few questions to
 * the system.
 */
#include "FileSystem.h"

#include "FileName.h"
#include "PathSeparator.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace thumbrix::host {

#ifdef Q_OS_WIN

PathKind pathKind(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return PathKind::Missing;
    return info.isDir() ? PathKind::Folder : info.isFile() ? PathKind::File : PathKind::Other;
}

std::optional<QString> openForReading(QFile& file, const QString& path)
{
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return std::nullopt;
}

OpenedFile openFileForReading(const QString& path, qint64 wholeUpTo)
{
    (void)wholeUpTo;
    auto file = std::make_unique<QFile>();
    if (const auto reason = openForReading(*file, path))
        return { nullptr, *reason, {} };
    return { std::move(file), {}, {} };
}

QString currentFolder()
{
    return QDir::toNativeSeparators(QDir::currentPath());
}

std::optional<QString> canonicalPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(canonical);
}

std::optional<FileTime> modificationTime(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const qint64 ms = info.lastModified().toMSecsSinceEpoch();
    // Whole seconds and the rest in nanoseconds: 1500 ms gives 1 and 500000000.
    return FileTime { ms / 1000, ms % 1000 * 1000000 };
}

std::optional<FileTime> regularFileModificationTime(const QString& path)
{
    const QFileInfo info(path);
    // isFile() follows links, so a link has to be ruled out on its own.
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    return modificationTime(path);
}

FolderEntries listFolder(const QString& path)
{
    const QDir folder(path);
    // A missing folder would list as an empty one, so it is told apart first.
    if (!folder.exists())
        return { {}, QCoreApplication::translate("host", "it does not exist") };
    FolderEntries entries;
    for (const QString& name :
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        entries.names.push_back(name);
    // Sorted by bytes, as the POSIX build does. UTF-16 order differs: U+1F600 starts with the unit
    // D83D and would come before U+FF5E, but its first byte F0 comes after EF.
    std::sort(entries.names.begin(), entries.names.end(),
        [](const QString& a, const QString& b) { return fileNameToBytes(a) < fileNameToBytes(b); });
    return entries;
}

std::optional<QString> makeFolders(const QString& path)
{
    if (!QDir().mkpath(path))
        return QCoreApplication::translate("host", "it cannot be made");
    return std::nullopt;
}

#else

PathKind pathKind(const QString& path)
{
    struct stat st { };
    // Links are followed, so a link that leads nowhere is Missing. Other failures, such as a
    // folder on the way that may not be searched, do not show that nothing is there: Unknown.
    if (::stat(fileNameToBytes(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unknown;
    if (S_ISREG(st.st_mode))
        return PathKind::File;
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
}

std::optional<QString> openForReading(QFile& file, const QString& path)
{
    const int fd = ::open(fileNameToBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    // The file owns the descriptor only once this succeeds; until then it is closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return std::nullopt;
}

// A regular file of at most wholeUpTo bytes is read into memory and its descriptor closed at once;
// a larger one, or a pipe or device, is handed back as an open QFile. The second field of the
// result says why opening failed, the third why reading did.
OpenedFile openFileForReading(const QString& path, qint64 wholeUpTo)
{
    const int fd = ::open(fileNameToBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return { nullptr, qt_error_string(errno), {} };
    struct stat st { };
    // Asked of the descriptor, not the path, so that the size belongs to the file that was opened
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= wholeUpTo) {
        QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        // One read may return less than was asked for. Bytes added after the size was taken are
        // not read.
        while (got < bytes.size()) {
            const ssize_t read = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0) {
                // Kept before close, which may set errno itself.
                const int error = errno;
                ::close(fd);
                return { nullptr, {}, qt_error_string(error) };
            }
            if (read == 0)
                break; // shorter than it was a moment ago
            got += read;
        }
        ::close(fd);
        bytes.truncate(got);
        auto buffer = std::make_unique<QBuffer>();
        // Has to come before open: a QBuffer does not take new data while it is open.
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        buffer->setObjectName(path);
        return { std::move(buffer), {}, {} };
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return { nullptr, file->errorString(), {} };
    }
    // A QFile opened from a descriptor has no file name, so the path travels as the object name,
    // as with the buffer above.
    file->setObjectName(path);
    return { std::move(file), {}, {} };
}

QString currentFolder()
{
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    // With a null buffer getcwd allocates one of the right length, to be given back with free. It
    // fails when the current folder has been removed, and the root then stands in.
    const std::unique_ptr<char, Free> folder(::getcwd(nullptr, 0));
    return folder ? fileNameFromBytes(QByteArray(folder.get())) : QStringLiteral("/");
}

std::optional<QString> canonicalPath(const QString& path)
{
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    const std::unique_ptr<char, Free> resolved(::realpath(fileNameToBytes(path).constData(), nullptr));
    if (!resolved)
        return std::nullopt;
    return fileNameFromBytes(QByteArray(resolved.get()));
}

std::optional<FileTime> modificationTime(const QString& path)
{
    struct stat st { };
    if (::stat(fileNameToBytes(path).constData(), &st) != 0)
        return std::nullopt;
    return FileTime { st.st_mtim.tv_sec, st.st_mtim.tv_nsec };
}

std::optional<FileTime> regularFileModificationTime(const QString& path)
{
    struct stat st { };
    // Not through a link, unlike modificationTime: a link at the last name gives none.
    if (::lstat(fileNameToBytes(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileTime { st.st_mtim.tv_sec, st.st_mtim.tv_nsec };
}

FolderEntries listFolder(const QString& path)
{
    struct Close {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    FolderEntries entries;
    const std::unique_ptr<DIR, Close> folder(::opendir(fileNameToBytes(path).constData()));
    if (!folder) {
        entries.error = qt_error_string(errno);
        return entries;
    }
    // Names stay bytes, paired with their kind, until they are sorted. No kind means that the
    // caller has to ask.
    std::vector<std::pair<QByteArray, std::optional<PathKind>>> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each call, since the loop's body may set it too.
    errno = 0;
    while (const dirent* entry = ::readdir(folder.get())) {
        const QByteArray name(entry->d_name);
        std::optional<PathKind> kind;
        switch (entry->d_type) {
        case DT_REG:
            kind = PathKind::File;
            break;
        case DT_DIR:
            kind = PathKind::Folder;
            break;
        case DT_FIFO:
        case DT_CHR:
        case DT_BLK:
        case DT_SOCK:
            kind = PathKind::Other;
            break;
        default: // a link, or a file system that does not say
            break;
        }
        if (name != "." && name != "..")
            names.emplace_back(name, kind);
        errno = 0;
    }
    if (errno != 0) {
        // The names read so far are dropped, so that part of a folder is not taken for the whole.
        entries.error = qt_error_string(errno);
        return entries;
    }
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    entries.names.reserve(names.size());
    entries.kinds.reserve(names.size());
    for (const auto& [name, kind] : names) {
        entries.names.push_back(fileNameFromBytes(name));
        entries.kinds.push_back(kind);
    }
    return entries;
}

std::optional<QString> makeFolders(const QString& path)
{
    const QByteArray bytes = fileNameToBytes(path);
    // Each step of the path in turn, from the root down.
    for (qsizetype end = 1; end <= bytes.size(); ++end) {
        // A step ends before a slash or at the end of the path: "/a/b" gives "/a", then "/a/b".
        // Starting at 1 skips the empty text before a leading slash.
        if (end < bytes.size() && bytes[end] != '/')
            continue;
        const QByteArray step = bytes.left(end);
        if (::mkdir(step.constData(), 0777) != 0 && errno != EEXIST)
            return qt_error_string(errno);
        // EEXIST is also what mkdir says of a plain file, so the step is looked at; a link to a
        // folder passes.
        struct stat st { };
        if (::stat(step.constData(), &st) != 0)
            return qt_error_string(errno);
        if (!S_ISDIR(st.st_mode))
            return QCoreApplication::translate("host", "%1 is not a folder")
                .arg(displayFileName(fileNameFromBytes(step)));
    }
    return std::nullopt;
}

#endif

#ifdef Q_OS_WIN

// Windows itself takes ".." out of a path as text before it looks at any folder.
QString absolutePath(const QString& path)
{
    if (QDir::isAbsolutePath(path))
        return QDir::toNativeSeparators(QDir::cleanPath(path));
    return QDir::toNativeSeparators(QDir::cleanPath(currentFolder() + kPathSeparator + path));
}

#else

// Doubled slashes, "." and a trailing slash go as text, and links stay as written unless a ".."
// follows them. Where /a/link leads to /x/y, "/a/link/../b" becomes "/x/b", not "/a/b".
QString absolutePath(const QString& path)
{
    // Most paths are in that form already: they are handed back as they are, not copied.
    if (path.startsWith(u'/') && !path.contains(u"//") && !path.contains(u"/./") && !path.contains(u"/../")
        && !path.endsWith(u"/.") && !path.endsWith(u"/..") && (path.size() == 1 || !path.endsWith(u'/')))
        return path;
    const QString whole = path.startsWith(u'/') ? path : currentFolder() + u'/' + path;
    QString resolved; // the path so far, "" for the root
    for (const QStringView part : QStringView(whole).split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part != u"..") {
            resolved += u'/';
            resolved += part;
            continue;
        }
        // ".." leads to the folder above the one the path has reached, through its links, as
        // the kernel goes; so the text before it is asked of the system, never cut.
        struct Free {
            void operator()(char* p) const { std::free(p); }
        };
        // At the root this asks for "/..", which is "/" again; it is turned back into the empty
        // text so that the next part gives "/b" and not "//b".
        const QByteArray up = fileNameToBytes(resolved) + "/..";
        const std::unique_ptr<char, Free> real(::realpath(up.constData(), nullptr));
        if (real)
            resolved
                = std::strcmp(real.get(), "/") == 0 ? QString() : fileNameFromBytes(QByteArray(real.get()));
        else if (errno == ENOENT)
            // Not there yet: made later as a plain folder, whose ".." is the path above it.
            resolved.truncate(std::max<qsizetype>(resolved.lastIndexOf(u'/'), 0));
        else
            resolved += QStringLiteral("/.."); // not a folder: opening it says so
    }
    return resolved.isEmpty() ? QStringLiteral("/") : resolved;
}

#endif

QString resolvedFolderPath(const QString& path)
{
    // A resolver for this one call, so nothing is remembered; for many paths, keep one
    // PathResolver.
    return PathResolver().resolvedFolderPath(path);
}

// Resolves the links in the folder part only and keeps the last name, even if that is a link
// itself. With /link leading to /data, "/link/p.jpg" is cut into "/link" and "p.jpg", and "/data/"
// is put before the name.
QString PathResolver::resolvedFolderPath(const QString& path)
{
    const QString whole = QDir::fromNativeSeparators(absolutePath(path));
    const qsizetype cut = whole.lastIndexOf(u'/');
    const auto elsewhere = resolvedElsewhere(cut <= 0 ? QStringLiteral("/") : whole.left(cut));
    // The same text as given, where it is resolved already: shared, not copied.
    if (!elsewhere)
        return QDir::toNativeSeparators(whole);
    return QDir::toNativeSeparators(*elsewhere + whole.mid(cut + 1));
}

// The folder's resolved path with a slash at its end, or none when it is resolved as written. The
// folder's number in the tree is the key to both the answer and the text kept in elsewhere_.
std::optional<QString> PathResolver::resolvedElsewhere(const QString& folder)
{
    // The last two folders are kept with their numbers, the latest in front, so that paths
    // alternating between two folders do not go through the tree each time. A third folder pushes
    // out the older one.
    if (recent_[1].number != FolderTree::kNone && recent_[1].folder == folder)
        std::swap(recent_[0], recent_[1]);
    else if (recent_[0].number == FolderTree::kNone || recent_[0].folder != folder) {
        // A separator after each: the folder "/a/" of "/a//b" is not "/a" of "/a/b".
        recent_[1] = std::exchange(
            recent_[0], { folder, folders_.add(fileNameToBytes(folder) + char(kPathSeparator.unicode())) });
    }
    const std::uint32_t number = recent_[0].number;
    // Relies on the numbers that add gives being below folders_.size().
    if (number >= answers_.size())
        answers_.resize(folders_.size(), Answer::NotAsked);
    switch (answers_[number]) {
    case Answer::AsWritten:
        return std::nullopt;
    case Answer::Elsewhere:
        return elsewhere_.value(number);
    case Answer::NotAsked:
        break;
    }
    // A folder that cannot be resolved, such as one not made yet, counts as resolved as written.
    // That answer is stored like the others and handed out again without a new look. The host:: is
    // needed: the member of the same name would be found first.
    QString resolved = QDir::fromNativeSeparators(host::canonicalPath(folder).value_or(folder));
    if (!resolved.endsWith(u'/'))
        resolved += u'/';
    // Equal but for the added slash: "/a/b" against "/a/b/". The root has its slash already and
    // fails the length test, so it is stored as Elsewhere with the text "/", which joins to the
    // same path.
    if (resolved.size() == folder.size() + 1 && resolved.startsWith(folder)) {
        answers_[number] = Answer::AsWritten;
        return std::nullopt;
    }
    answers_[number] = Answer::Elsewhere;
    elsewhere_.insert(number, resolved);
    return resolved;
}

std::optional<QString> PathResolver::canonicalPath(const QString& path)
{
#ifndef Q_OS_WIN
    // Only a link at the last name needs the whole path resolved again.
    struct stat st { };
    if (::lstat(fileNameToBytes(path).constData(), &st) != 0)
        return std::nullopt;
    // Anything but a link keeps its last name, so the remembered answer for its folder is enough.
    if (!S_ISLNK(st.st_mode))
        return resolvedFolderPath(path);
#endif
    return host::canonicalPath(path);
}

} // namespace thumbrix::host
