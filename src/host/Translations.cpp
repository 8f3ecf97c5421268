#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace thumbrix::host {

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

QLocale messageLocale()
{
#ifdef Q_OS_UNIX
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const QByteArray value = qgetenv(name);
        if (value.isEmpty())
            continue;
        // "C.UTF-8" is the C locale too; the system's locale then adds LANGUAGE's list, as
        // gettext does outside the C locale.
        const QByteArray language = value.left(value.indexOf('.'));
        return language == "C" || language == "POSIX" ? QLocale::c() : QLocale::system();
    }
    return QLocale::c();
#else
    return QLocale::system();
#endif
}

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

} // namespace thumbrix::host
