// The paths of a run, held as bytes with their folders shared, and the lists they are read from.

#include "Fixtures.h"

#include "cli/FileList.h"
#include "cli/PathList.h"
#include "host/FileName.h"
#include "host/FolderTree.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

using namespace thumbrix;

namespace {

TEST(PathList, GivesBackEachPathAsAdded)
{
    const QStringList paths {
        "/photos/a.jpg",
        "/photos/b.jpg",
        "/other/a.jpg", // a name met before, in another folder
        "/photos/c.jpg", // a folder met before, after another
        "/photos/sub/a.jpg",
        "/photos/subway/a.jpg", // the last folder's bytes, then more
        "/photos/su/a.jpg", // fewer of them
        "/other/sub/a.jpg", // a folder's name met before, under another parent
        "/top.jpg",
        "/photos/", // no last name
        "/photos//", // and an empty folder name
        "//photos/a.jpg",
        "/",
        "relative.jpg", // no folder
        "relative/photos/a.jpg", // not the same folder as /photos
        "relative/",
        "",
        QString("/photos/nul") + QChar(u'\0') + "in.jpg",
        "/фото/снимок.jpg",
        host::fileNameFromBytes("/bytes\xff/not \xe9 UTF-8.jpg"),
        host::fileNameFromBytes("/bytes\xfe/not \xe9 UTF-8.jpg"),
        "/photos/a.jpg", // the same path again
    };
    cli::PathList list;
    for (const QString& path : paths)
        list << path;
    ASSERT_EQ(list.size(), std::size_t(paths.size()));
    for (std::size_t k = 0; k < list.size(); ++k)
        EXPECT_EQ(list.at(k), paths[qsizetype(k)]) << k;
    EXPECT_EQ(host::fileNameToBytes(list.at(19)), QByteArray("/bytes\xff/not \xe9 UTF-8.jpg"));
}

TEST(PathList, GivesBackRandomPathsByteForByte)
{
    // Paths of few letters, so that folders meet again at every depth and in every order, and
    // thousands of folders, so that their index grows many times over; each path as long as 4 KiB.
    std::mt19937 rng(30);
    const char letters[] = { '/', '/', '/', 'a', 'b', '\xff', '\xe9' };
    const QByteArray longFolder = "/" + QByteArray(3000, 'p') + "/";
    std::vector<QByteArray> expected;
    cli::PathList list;
    for (int k = 0; k < 6000; ++k) {
        QByteArray bytes = k % 2 ? longFolder + QByteArray::number(k) + "/f.jpg" : QByteArray();
        const int size = int(rng() % (k % 50 == 0 ? 4096 : 12));
        for (int n = 0; n < size; ++n)
            bytes += letters[rng() % sizeof letters];
        list << host::fileNameFromBytes(bytes);
        expected.push_back(bytes);
    }
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t k = 0; k < list.size(); ++k)
        ASSERT_EQ(host::fileNameToBytes(list.at(k)), expected[k]) << k;
}

TEST(FolderTree, FindsOnlyTheFoldersAdded)
{
    host::FolderTree folders;
    const std::uint32_t photos = folders.add("/photos/sub/");
    const std::uint32_t other = folders.add("/other/");
    const struct {
        const char* folder;
        std::optional<std::uint32_t> number;
    } cases[] = {
        { "/photos/sub/", photos }, // after another folder
        { "/photos/su/", std::nullopt }, // the start of a name known
        { "/photos/sub/x/", std::nullopt }, // below a folder known
        { "/photos/subway/", std::nullopt },
        { "/other/", other },
        { "/photos/sub/", photos },
        { "photos/sub/", std::nullopt }, // relative
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(folders.find(c.folder), c.number);
    }
    EXPECT_EQ(folders.add("/photos/sub/"), photos);
    EXPECT_EQ(folders.add("/photos/"), folders.find("/photos/")); // on the way to one added
    const std::uint32_t sub = folders.add("/photos/subway/");
    EXPECT_NE(sub, photos);
    QByteArray path(folders.pathSize(sub), Qt::Uninitialized);
    folders.writePath(sub, path.data() + path.size());
    EXPECT_EQ(path, "/photos/subway/");
}

TEST(FileList, ReadsEntriesAcrossThePiecesItReads)
{
    QTemporaryDir dir;
    // Entries of every length around the size of a piece read (a MiB), so that separators and
    // entries fall on either side of each piece's end; relative ones are made absolute.
    QStringList expected;
    QByteArray bytes;
    const QString folder = dir.path() + "/" + QString(4000, u'f');
    for (int k = 0; bytes.size() < (3 << 20) + 5000; ++k) {
        const QString name = QString::number(k) + ".jpg";
        if (k % 3 == 0) {
            bytes += name.toUtf8();
            expected << QDir::current().absoluteFilePath(name);
        } else {
            bytes += (folder + "/" + name).toUtf8();
            expected << folder + "/" + name;
        }
        bytes += k % 5 == 0 ? "\n\n" : "\n"; // an empty entry is nothing
    }
    bytes.chop(1); // the last without its separator
    for (const char separator : { '\n', '\0' }) {
        SCOPED_TRACE(int(separator));
        QByteArray list = bytes;
        list.replace('\n', separator);
        ASSERT_TRUE(fixtures::writeFile(dir.filePath("list"), list));
        cli::PathList paths;
        EXPECT_EQ(cli::readFileList(dir.filePath("list"), separator, paths), std::nullopt);
        ASSERT_EQ(paths.size(), std::size_t(expected.size()));
        for (std::size_t k = 0; k < paths.size(); ++k)
            ASSERT_EQ(paths.at(k), expected[qsizetype(k)]) << k;
    }
    cli::PathList none;
    EXPECT_NE(cli::readFileList(dir.filePath("missing"), '\n', none), std::nullopt);
}

} // namespace
