#pragma once

// File systems of a test's own, for the faults that permission bits cannot make when the tests
// run as root (as CI does): a small tmpfs, and a file made read-only by a bind mount over it.
// Mounting needs root; elsewhere mounted() is false and the test skips. As root a mount that
// fails fails the test.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace mounts {

/// For a test whose mount failed: `return cannotMount();` skips it, or fails it as root.
inline void cannotMount()
{
#ifdef Q_OS_LINUX
    if (::geteuid() == 0) {
        ADD_FAILURE() << "cannot mount a file system, though running as root";
        return;
    }
#endif
    GTEST_SKIP() << "cannot mount a file system here";
}

/// A tmpfs of the given size at a fresh folder, unmounted again at the end; or a file system of
/// another kind that needs no device (ramfs), with mount flags (MS_STRICTATIME).
class SmallDisk {
public:
    explicit SmallDisk(const char* options)
        : SmallDisk("tmpfs", 0, options)
    {
    }
    SmallDisk(const char* type, unsigned long flags, const char* options)
    {
#ifdef Q_OS_LINUX
        mounted_ = ::mount(type, qPrintable(dir_.path()), type, flags, options) == 0;
#else
        (void)type;
        (void)flags;
        (void)options;
#endif
    }
    ~SmallDisk()
    {
#ifdef Q_OS_LINUX
        if (mounted_)
            ::umount(qPrintable(dir_.path()));
#endif
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const
    {
        return mounted_;
    }
    QString path() const
    {
        return dir_.path();
    }
    bool makeReadOnly()
    {
#ifdef Q_OS_LINUX
        return ::mount("tmpfs", qPrintable(dir_.path()), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
#else
        return false;
#endif
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

/// An existing file bound read-only over itself: its folder stays writable, the file cannot be
/// written or replaced. Unmounted again at the end.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path)
        : path_(path)
    {
#ifdef Q_OS_LINUX
        mounted_ = ::mount(qPrintable(path_), qPrintable(path_), nullptr, MS_BIND, nullptr) == 0;
        readOnly_ = mounted_
            && ::mount(nullptr, qPrintable(path_), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
#endif
    }
    ~ReadOnlyFile()
    {
#ifdef Q_OS_LINUX
        if (mounted_)
            ::umount(qPrintable(path_));
#endif
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool readOnly() const
    {
        return readOnly_;
    }

private:
    QString path_;
    bool mounted_ = false;
    bool readOnly_ = false;
};

/// A small disk whose folder `path()` takes names that differ only in letter case for one name.
/// In the kernel: a case-insensitive folder on an ext4 image made with `-O casefold`, else a FAT
/// image. Through FUSE: an exFAT image on a loop device, mounted by exfat-fuse, which gives each
/// spelling of a name an inode of its own. Made with mkfs and a loop device, as root only; why
/// not, when it cannot be had (no root, no mkfs, no FUSE, a kernel without case folding or FAT).
class CaseFoldingDisk {
public:
    enum class Kind { Kernel, FuseExfat };

    explicit CaseFoldingDisk(Kind kind = Kind::Kernel)
    {
#ifdef Q_OS_LINUX
        if (::geteuid() != 0) {
            whyNot_ = QStringLiteral("a disk image is mounted as root only");
            return;
        }
        const QString image = dir_.filePath("disk.img"), at = dir_.filePath("mnt");
        QDir().mkpath(at);
        struct Mkfs {
            const char* program;
            QStringList options;
            bool markFolder;
        };
        const std::vector<Mkfs> disks = kind == Kind::Kernel
            ? std::vector<Mkfs> { { "mkfs.ext4", { "-q", "-F", "-O", "casefold" }, true },
                  { "mkfs.vfat", {}, false } }
            : std::vector<Mkfs> { { "mkfs.exfat", {}, false } };
        for (const Mkfs& disk : disks) {
            const QString mkfs = program(disk.program);
            if (mkfs.isEmpty())
                continue;
            QFile::remove(image);
            QFile file(image);
            if (!file.open(QIODevice::WriteOnly) || !file.resize(8 << 20))
                continue;
            file.close();
            if (!run(mkfs, disk.options + QStringList { image }) || !mount(kind, image, at))
                continue;
            path_ = at + "/ci";
            if (QDir().mkpath(path_) && (!disk.markFolder || run("chattr", { "+F", path_ }))) {
                mounted_ = at;
                return;
            }
            path_.clear();
            unmount(at);
        }
        whyNot_ = kind == Kind::Kernel
            ? QStringLiteral("no case-folding file system can be made and mounted here (mkfs.ext4 with "
                             "casefold or mkfs.vfat, and a kernel that mounts it)")
            : QStringLiteral("no exFAT disk can be mounted through FUSE here (mkfs.exfat of exfatprogs, "
                             "mount.exfat-fuse of exfat-fuse, losetup, and /dev/fuse)");
#else
        (void)kind;
        whyNot_ = QStringLiteral("made on Linux only");
#endif
    }
    ~CaseFoldingDisk()
    {
#ifdef Q_OS_LINUX
        if (!mounted_.isEmpty())
            unmount(mounted_);
#endif
    }
    CaseFoldingDisk(const CaseFoldingDisk&) = delete;
    CaseFoldingDisk& operator=(const CaseFoldingDisk&) = delete;

    /// Empty when the disk could not be had.
    QString path() const
    {
        return path_;
    }
    QString whyNot() const
    {
        return whyNot_;
    }

private:
#ifdef Q_OS_LINUX
    static QString program(const char* name)
    {
        return QStandardPaths::findExecutable(name, { "/usr/sbin", "/sbin", "/usr/bin", "/bin" });
    }
    static bool run(const QString& program, const QStringList& arguments, QByteArray* out = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        const bool ran = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
        if (out)
            *out = process.readAllStandardOutput().trimmed();
        return ran;
    }
    bool mount(Kind kind, const QString& image, const QString& at)
    {
        if (kind == Kind::Kernel)
            return run("mount", { "-o", "loop", image, at });
        const QString fuseMount = program("mount.exfat-fuse");
        QByteArray device;
        if (fuseMount.isEmpty() || !run(program("losetup"), { "-f", "--show", image }, &device))
            return false;
        if (run(fuseMount, { QString::fromLocal8Bit(device), at })) {
            device_ = QString::fromLocal8Bit(device);
            return true;
        }
        run(program("losetup"), { "-d", QString::fromLocal8Bit(device) });
        return false;
    }
    void unmount(const QString& at)
    {
        if (::umount(qPrintable(at)) != 0)
            ::umount2(qPrintable(at), MNT_DETACH);
        if (!device_.isEmpty())
            run(program("losetup"), { "-d", device_ });
        device_.clear();
    }
#endif

    QTemporaryDir dir_;
    QString mounted_;
    QString path_;
    QString device_; // the loop device under a FUSE mount
    QString whyNot_;
};

} // namespace mounts
