#pragma once

#include <QLocale>
#include <QTranslator>

namespace thumbrix::ui {

/// The translations for a locale, installed for as long as this object lives: our own messages
/// (carried in the program) and Qt's texts in its dialogs (Look in, Open, Cancel). The window's
/// and the options dialog's own Japanese texts are not translated; they read the same in every
/// locale.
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

} // namespace thumbrix::ui
