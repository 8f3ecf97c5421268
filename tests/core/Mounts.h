#pragma once

// File systems of a test's own, for the faults that permission bits cannot make when the tests
// run as root (as CI does): a small tmpfs, and a file made read-only by a bind mount over it.
// Mounting needs root; elsewhere mounted() is false and the test skips. As root a mount that
// fails fails the test.

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

/// A tmpfs of the given size at a fresh folder, unmounted again at the end.
class SmallDisk {
public:
    explicit SmallDisk(const char* options)
    {
#ifdef Q_OS_LINUX
        mounted_ = ::mount("tmpfs", qPrintable(dir_.path()), "tmpfs", 0, options) == 0;
#else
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

} // namespace mounts
