#pragma once

#include "settings/Settings.h"

/// The settings a first start gives, as far as conversion reads them.
inline thumbrix::Settings defaultSettings()
{
    thumbrix::Settings s;
    s.Width = 64;
    s.Height = 64;
    s.Prefix = QStringLiteral("Tx_");
    s.Rate = 40;
    return s;
}

/// The averaging method at a target size, aspect flag and rate.
inline thumbrix::Settings averaging(int w, int h, int stretch, int rate)
{
    thumbrix::Settings s = defaultSettings();
    s.Commit = 1;
    s.Width = w;
    s.Height = h;
    s.Stretch = stretch;
    s.Rate = rate;
    return s;
}
