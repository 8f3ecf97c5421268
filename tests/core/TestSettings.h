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
