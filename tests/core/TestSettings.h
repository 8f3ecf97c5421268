#pragma once

#include "settings/Settings.h"

/// The settings a first start gives, as far as conversion reads them.
inline thumbrix::Settings defaultSettings()
{
    thumbrix::Settings s;
    s.width = 64;
    s.height = 64;
    s.prefix = QStringLiteral("Tx_");
    s.rate = 40;
    return s;
}

/// The averaging method at a target size, aspect flag and rate.
inline thumbrix::Settings averaging(int w, int h, int stretch, int rate)
{
    thumbrix::Settings s = defaultSettings();
    s.commit = 1;
    s.width = w;
    s.height = h;
    s.stretch = stretch;
    s.rate = rate;
    return s;
}
