#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace thumbrix::host {

/// A named value kept with a file by its file system (an extended attribute, in the user's
/// namespace), beside its bytes. File systems that keep none (FAT, ramfs, some network and
/// Windows disks) simply go without: nothing here fails a write.
struct FileAttribute {
    QByteArray name; ///< empty: the file's attributes are left as they are
    QByteArray value; ///< empty: the file is to have no attribute of that name
};

/// Sets the attribute on the open file; false where it cannot be kept.
bool setFileAttribute(int fd, const FileAttribute& attribute);

/// Sets the attribute on the file at the path (links followed), or takes it off when its value
/// is empty; false where that cannot be done.
bool putFileAttribute(const QByteArray& path, const FileAttribute& attribute);

/// A regular file already at a path, opened once to be judged and, perhaps, kept as it is: never
/// through a link at its last name (whose writes go elsewhere), nor any other kind of file.
class ExistingFile {
public:
    /// Opens the file and reads the attribute of that name.
    ExistingFile(const QString& path, const QByteArray& attributeName);
    ~ExistingFile();
    ExistingFile(const ExistingFile&) = delete;
    ExistingFile& operator=(const ExistingFile&) = delete;

    /// The attribute's value: empty when there is no such file, or it has none.
    const QByteArray& attribute() const { return attribute_; }

    /// The file's bytes, read whole; none when they cannot be, or they are more than `most`.
    std::optional<QByteArray> bytes(qint64 most) const;

    /// Leaves the file as it is with the time of now, as writeFileAtomically leaves a file that
    /// holds its bytes already; false when it may not be written (read-only) or its time cannot
    /// be set.
    bool keep() const;

private:
    QString path_;
    QByteArray bytesOfPath_;
    int fd_ = -1;
    qint64 size_ = 0;
    QByteArray attribute_;
};

} // namespace thumbrix::host
