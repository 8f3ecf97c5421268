#include "host/AtomicFile.h"

#include "Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace thumbrix;

namespace {

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(AtomicFile, ReplacesTheFileAsASaveFileWouldAndLeavesNothingElse)
{
    const QByteArray bytes("new bytes");
    const QString longName = QString(240, u'n') + QStringLiteral(".bmp"); // 244 of the 255 a name may have
    const struct {
        const char* name;
        QString path; // written, within the folder
        QString holds; // the file that holds the bytes then
        QStringList names; // all that the folder holds then
    } cases[] = {
        { "a new file", "a.bmp", "a.bmp", { "a.bmp" } },
        { "over a file", "old.bmp", "old.bmp", { "old.bmp" } },
        { "through a link to a file", "link.bmp", "target.bmp", { "link.bmp", "target.bmp" } },
        { "through a dangling link", "dangling.bmp", "missing.bmp", { "dangling.bmp", "missing.bmp" } },
        { "a name near the longest", longName, longName, { longName } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(fixtures::writeFile(dir.filePath("old.bmp"), "old"));
        ASSERT_TRUE(QFile::setPermissions(
            dir.filePath("old.bmp"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        ASSERT_TRUE(fixtures::writeFile(dir.filePath("target.bmp"), "old"));
        ASSERT_TRUE(QFile::link("target.bmp", dir.filePath("link.bmp")));
        ASSERT_TRUE(QFile::link("missing.bmp", dir.filePath("dangling.bmp")));
        QStringList expected = c.names;
        for (const char* fixture : { "old.bmp", "target.bmp", "link.bmp", "dangling.bmp" })
            if (!expected.contains(QString::fromLatin1(fixture)))
                expected << QString::fromLatin1(fixture);
        expected.sort();

        const auto error = host::writeFileAtomically(dir.filePath(c.path), bytes);
        ASSERT_FALSE(error) << error->toStdString();
        EXPECT_EQ(fixtures::readFile(dir.filePath(c.holds)), bytes);
        EXPECT_EQ(namesIn(dir.path()), expected); // no temporary file left beside it
        EXPECT_TRUE(QFileInfo(dir.filePath("link.bmp")).isSymLink());
        // The replaced file keeps its permissions.
        EXPECT_EQ(QFile::permissions(dir.filePath("old.bmp")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser | QFile::WriteUser);
    }
}

} // namespace
