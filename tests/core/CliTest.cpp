#include "Fixtures.h"
#include "QtPrinters.h"

#include "host/PictureDecoder.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ProcessRun {
    int exitCode;
    QString out;
    QString err;
};

ProcessRun convert(const QStringList& arguments, const QString& workingFolder)
{
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.start(QStringLiteral(THUMBRIX_CONVERT), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

QSize sizeOf(const QString& path)
{
    return thumbrix::host::LoadPicture(path, 0).image.size();
}

TEST(ThumbrixConvert, ConvertsRelativePathsWithOverrides)
{
    QTemporaryDir dir;
    const QByteArray ini
        = "[PictureSetting]\nStretch=1\nWidth=32\nHeight=32\n[SaveFileSetting]\nPrefix=ini_\n";
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("my.ini"), ini));
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("wide.jpg"), 200, 100, qRgb(0, 0, 200), "JPEG"));
    QDir().mkpath(dir.filePath("out"));

    ProcessRun r = convert({ "--ini", "my.ini", "wide.jpg" }, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, dir.filePath("ini_wide.bmp") + "\n");
    EXPECT_EQ(sizeOf(dir.filePath("ini_wide.bmp")), QSize(32, 16));

    r = convert({ "--ini", "my.ini", "--size", "50x40", "--no-keep-aspect", "--prefix", "", "--suffix",
                    "$sizew", "--out", "out", "--method", "average", "--rate", "10", "wide.jpg" },
        dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, dir.filePath("out/wide_50.bmp") + "\n");
    EXPECT_EQ(sizeOf(dir.filePath("out/wide_50.bmp")), QSize(50, 40));
    EXPECT_EQ(fixtures::readFile(dir.filePath("my.ini")), ini); // never written
}

TEST(ThumbrixConvert, ExitStatus)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("good.bmp"), 20, 20, qRgb(0, 0, 200), "BMP"));
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("bad.jpg"), "nope"));

    ProcessRun r = convert({ "--ini", "empty.ini", "bad.jpg", "good.bmp", "skip.gif" }, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, dir.filePath("tx_good.bmp") + "\n");
    EXPECT_TRUE(r.err.contains(dir.filePath("bad.jpg"))) << r.err.toStdString();

    EXPECT_EQ(convert({ "--ini", "empty.ini", "skip.gif" }, dir.path()).exitCode, 0);
    for (const QStringList& bad :
        { QStringList { "--size", "64", "good.bmp" }, QStringList { "--size", "16385x16", "good.bmp" },
            QStringList { "--size", "99999999999x16", "good.bmp" },
            QStringList { "--method", "fancy", "good.bmp" }, QStringList { "--rate", "101", "good.bmp" },
            QStringList { "--bogus", "good.bmp" }, QStringList { "--ini", "missing.ini", "good.bmp" },
            QStringList {} }) {
        SCOPED_TRACE(bad.join(' ').toStdString());
        r = convert(bad, dir.path());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("--help"));
    }
    r = convert({ "--help" }, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("--keep-aspect"));
}

} // namespace
