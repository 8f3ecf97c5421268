#include "ReaderModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace thumbrix::picture {

namespace {

// A file whose reader could not be loaded: it says why, as a file that cannot be read.
class UnloadedReader final : public PictureReader {
public:
    explicit UnloadedReader(QString error)
        : error_(std::move(error))
    {
    }
    QSize storedSize() const override { return {}; }
    QImage readWhole() override { return {}; }
    QString error() const override { return error_; }

private:
    QString error_;
};

QString programFile()
{
#ifdef Q_OS_LINUX
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#else
    return QCoreApplication::applicationFilePath();
#endif
}

// A program of the build tree loads the modules built there; an installed one those installed
// with it, wherever the package was put. None when the program's own file cannot be found (it
// was deleted while running, or there is no application object): a folder made from an empty
// path would be one under the root, which on some systems any user may create.
QString moduleFolder()
{
    static const QString folder = [] {
        const QString program = programFile();
        if (program.isEmpty())
            return QString();
        const QString buildTree = QFileInfo(QStringLiteral(THUMBRIX_BUILD_TREE)).canonicalFilePath();
        if (!buildTree.isEmpty() && program.startsWith(buildTree + u'/'))
            return QStringLiteral(THUMBRIX_BUILT_READERS);
        return QDir::cleanPath(QFileInfo(program).path() + QStringLiteral("/" THUMBRIX_INSTALLED_READERS));
    }();
    return folder;
}

QString moduleFile(const QString& name)
{
    return moduleFolder() + u'/' + name + QStringLiteral(THUMBRIX_READER_SUFFIX);
}

struct LoadedModule {
    std::once_flag once;
    OpenReaderEntry open = nullptr;
    QString error; // why it could not be loaded
};

// Loaded once for the process, by the first thread that needs it, and never unloaded: the
// readers it made may still be alive.
LoadedModule& loadedModule(const char* name)
{
    static std::mutex mutex;
    static std::map<std::string, LoadedModule> modules; // its nodes stay where they are
    LoadedModule* module = nullptr;
    {
        const std::lock_guard lock(mutex);
        module = &modules[name];
    }
    std::call_once(module->once, [&] {
        if (moduleFolder().isEmpty()) {
            module->error = QCoreApplication::translate("picture", "the program's own folder cannot be found");
            return;
        }
        const QString file = moduleFile(QString::fromLatin1(name));
        // Qt's loader tries other names after a missing file and would tell of the last one.
        if (!QFileInfo::exists(file)) {
            module->error = file + QStringLiteral(": ") + qt_error_string(ENOENT);
            return;
        }
        QLibrary library(file);
        if (!library.load()) {
            module->error = library.errorString();
            return;
        }
        // One of another version (put there by an upgrade while this program runs) may lay out
        // the readers' classes otherwise: nothing of it is called.
        const auto* build = reinterpret_cast<const char*>(library.resolve(kReaderBuildEntry));
        if (!build || std::strcmp(build, THUMBRIX_READER_BUILD) != 0) {
            module->error = QCoreApplication::translate("picture", "%1 is of another version of the program").arg(file);
            return;
        }
        module->open = reinterpret_cast<OpenReaderEntry>(library.resolve(kOpenReaderEntry));
        if (!module->open)
            module->error = library.errorString();
    });
    return *module;
}

} // namespace

std::unique_ptr<PictureReader> openInModule(const char* module, QIODevice& file)
{
    const LoadedModule& loaded = loadedModule(module);
    std::unique_ptr<PictureReader> reader;
    if (loaded.open)
        loaded.open(file, reader);
    if (!reader)
        reader = std::make_unique<UnloadedReader>(
            QCoreApplication::translate("picture", "the reader of its format cannot be loaded (%1)")
                .arg(loaded.error));
    return reader;
}

QStringList readerModuleFiles()
{
    QStringList files;
    for (const char* name : { "jxl", "heif", "avif", "svg" })
        files << moduleFile(QString::fromLatin1(name));
    files << QStringLiteral(THUMBRIX_READER_LIBRARIES).split(u'|', Qt::SkipEmptyParts);
    return files;
}

} // namespace thumbrix::picture
