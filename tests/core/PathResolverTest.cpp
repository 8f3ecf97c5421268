// Folders resolved once for all the paths of a run, however many folders it meets.

#include "host/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace thumbrix;

namespace {

TEST(PathResolver, AnswersAsAFreshLookEveryTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("real/sub"));
    ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("link")));
    QStringList paths {
        dir.filePath("link/a.jpg"),
        dir.filePath("real/a.jpg"),
        dir.path() + "/link//a.jpg", // a doubled separator: another folder as written
        dir.filePath("link/sub/a.jpg"),
        dir.filePath("link/missing/../a.jpg"),
        dir.filePath("real/missing/a.jpg"),
        "/a.jpg",
        "//a.jpg",
    };
    // And many folders that share a long one, as a list of files in folders of their own.
    for (int k = 0; k < 1000; ++k)
        paths << dir.path() + "/link/" + QString(400, u'm') + "/" + QString::number(k) + "/a.jpg";
    host::PathResolver resolver;
    for (int round = 0; round < 2; ++round) {
        for (const QString& path : paths) {
            SCOPED_TRACE(path.toStdString());
            ASSERT_EQ(resolver.resolvedFolderPath(path), host::resolvedFolderPath(path));
        }
    }
    EXPECT_EQ(resolver.resolvedFolderPath(dir.filePath("link/a.jpg")),
        QDir(dir.path()).canonicalPath() + "/real/a.jpg");
}

} // namespace
