#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace thumbrix::host {

/// What tells one version of a file from another without reading it: which file it is (device
/// and inode), its size, and when it was last modified and last changed, to the nanosecond.
/// The change time is the system's own: no one can set it back, so a file edited and given its
/// old modification time again (`touch -r`) still shows the edit.
struct FileIdentity {
    std::int64_t device = 0;
    std::int64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// The identity of the regular file at the path (links followed); none when it cannot be looked
/// at.
std::optional<FileIdentity> fileIdentity(const QString& path);

/// fileIdentity, and none also when it was changed within the present tick of the system's clock: a second
/// change in that tick could leave every part of it as it is, so such an identity does not yet tell the
/// versions apart (nor on a system without change times).
std::optional<FileIdentity> settledFileIdentity(const QString& path);

} // namespace thumbrix::host
