/*
 * Holds one check shared by tests of files that must be refused: convertFile runs with commit 0
 * and then 1, on fresh surfaces, and the outcome, message and missing output are tested after each
 * run.
 */
#pragma once

#include "TestSettings.h"
#include "convert/ConvertPicture.h"
#include "picture/PictureSurface.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

/// Converts `path` to `output` by each method: both fail, say `reason`, and write nothing.
inline void expectBothMethodsRefuse(const QString& path, const QString& output, const char* reason)
{
    for (const int commit : { 0, 1 }) {
        SCOPED_TRACE(commit == 0 ? "plain" : "averaging");
        thumbrix::picture::PictureSurface loadPic, view;
        thumbrix::Settings s = averaging(16, 16, 1, 40);
        s.commit = std::int16_t(commit);
        const thumbrix::ConversionResult r = thumbrix::convertFile(path, output, s, loadPic, view);
        EXPECT_EQ(r.outcome, thumbrix::ConversionResult::Outcome::Failed);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(reason))) << r.error.toStdString();
        // The output must not exist before the call either, or this fails.
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}
