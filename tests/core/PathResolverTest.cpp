// Folders resolved once for many paths, however many folders a run meets.

#include "host/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace thumbrix;

namespace {

TEST(PathResolver, AnswersAlikePastTheFoldersItKeeps)
{
    // Some 10 M characters of folders: more than the resolver keeps, so that it lets go of what
    // it knows twice over, and asks the system again for the link met before.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("link")));
    const QString real = QDir(dir.path()).canonicalPath() + "/real/a.jpg";
    host::PathResolver resolver;
    EXPECT_EQ(resolver.resolvedFolderPath(dir.filePath("link/a.jpg")), real);
    for (int k = 0; k < 1200; ++k) {
        const QString path = dir.path() + "/link/" + QString(4000, u'm') + QString::number(k) + "/../a.jpg";
        ASSERT_EQ(resolver.resolvedFolderPath(path), host::resolvedFolderPath(path)) << k;
        ASSERT_EQ(resolver.resolvedFolderPath(dir.filePath("link/a.jpg")), real) << k;
    }
}

} // namespace
