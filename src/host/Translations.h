#pragma once

#include <QLocale>
#include <QTranslator>

namespace thumbrix::host {

/// The translations for a locale, installed for as long as this object lives: our own messages,
/// the core's reasons among them (carried in each program), and Qt's texts in its dialogs and
/// its command-line help (Look in, Open, Cancel). The window's and the options dialog's own
/// Japanese texts are not translated; they read the same in every locale.
/// The locale whose language messages take: on Unix-like systems the first of LC_ALL,
/// LC_MESSAGES and LANG that is set, as command-line tools take it, so that "C" or "POSIX" gives
/// the untranslated texts whatever LANGUAGE lists; elsewhere the system's.
QLocale messageLocale();

class Translations {
public:
    explicit Translations(const QLocale& locale);
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    bool ownLoaded() const { return ownLoaded_; }
    bool qtLoaded() const { return qtLoaded_; }

private:
    QTranslator own_;
    QTranslator qt_;
    bool ownLoaded_;
    bool qtLoaded_;
};

} // namespace thumbrix::host
