#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace thumbrix::ui {

namespace {

// Loads the translation for the first of the user's languages that has one, unless English,
// the language the texts are written in, comes first.
bool loadPreferred(QTranslator& translator, const QLocale& locale, const QString& name, const QString& folder)
{
    for (const QString& language : locale.uiLanguages()) {
        const QLocale candidate(language);
        if (candidate.language() == QLocale::English || candidate.language() == QLocale::C)
            return false;
        if (translator.load(candidate, name, QStringLiteral("_"), folder))
            return QCoreApplication::installTranslator(&translator);
    }
    return false;
}

} // namespace

Translations::Translations(const QLocale& locale)
    : ownLoaded_(loadPreferred(own_, locale, QStringLiteral("thumbrix"), QStringLiteral(":/i18n")))
    , qtLoaded_(loadPreferred(
          qt_, locale, QStringLiteral("qt"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
{
}

Translations::~Translations()
{
    if (ownLoaded_)
        QCoreApplication::removeTranslator(&own_);
    if (qtLoaded_)
        QCoreApplication::removeTranslator(&qt_);
}

} // namespace thumbrix::ui
