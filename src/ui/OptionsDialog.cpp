#include "OptionsDialog.h"

#include "FolderLabel.h"
#include "FolderPicker.h"
#include "OptionBar.h"
#include "ProgramIcon.h"
#include "SettingsSaveReport.h"
#include "convert/OutputChoice.h"
#include "convert/OutputName.h"
#include "convert/ResampleSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <tuple>
#include <utility>

namespace thumbrix::ui {

namespace {

// The layout is drawn in twips, 15 to a pixel.
QRect twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

const QColor kHeading(0, 0, 128);

// Calls back when the application is asked to quit: before it closes its windows, which it does
// before aboutToQuit and long before closingDown() turns true.
class QuitRequestWatch : public QObject {
public:
    QuitRequestWatch(std::function<void()> onQuit, QObject* parent)
        : QObject(parent)
        , onQuit_(std::move(onQuit))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
            onQuit_();
        return false;
    }

private:
    std::function<void()> onQuit_;
};

template <typename W> W* place(W* widget, const QRect& where)
{
    widget->setGeometry(where);
    return widget;
}

void colour(QWidget* widget, const QColor& text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

// A label or button is drawn in a fixed place, as wide as drawn or as its whole text needs; the
// labels are transparent, so a wider one hides nothing.
template <typename W> W* fitText(W* widget)
{
    widget->resize(std::max(widget->width(), widget->sizeHint().width()), widget->height());
    return widget;
}

QLabel* label(QWidget* parent, const QString& text, const QRect& where, const QColor& textColour)
{
    auto* l = fitText(place(new QLabel(text, parent), where));
    colour(l, textColour);
    return l;
}

QRadioButton* option(QWidget* parent, const QString& text, const QRect& where)
{
    return fitText(place(new QRadioButton(text, parent), where));
}

template <typename L = QLabel> L* valueLabel(QWidget* parent, const QRect& where, Qt::Alignment alignment)
{
    auto* l = place(new L(parent), where);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setLineWidth(1);
    l->setAlignment(alignment | Qt::AlignVCenter);
    l->setAutoFillBackground(false);
    l->setIndent(1);
    QFont small = l->font();
    small.setPixelSize(11); // three digits fit the drawn width
    l->setFont(small);
    return l;
}

QScrollBar* scrollBar(QWidget* parent, const QRect& where, int minimum, int maximum)
{
    return place(new OptionBar(minimum, maximum, parent), where);
}

// The formats in the order the list shows them, each under the name people know it by.
constexpr std::array<std::pair<picture::OutputFormat, const char16_t*>, 5> kFormats { {
    { picture::OutputFormat::Bmp, u"BMP" },
    { picture::OutputFormat::Png, u"PNG" },
    { picture::OutputFormat::Jpeg, u"JPEG" },
    { picture::OutputFormat::Webp, u"WebP" },
    { picture::OutputFormat::Ico, u"アイコン" },
} };

// The drawn texts are the same in every language; a screen reader reads these, in the user's.
void nameForScreenReaders(QWidget* widget, const QString& name, const QString& description)
{
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

} // namespace

OptionsDialog::OptionsDialog(Settings& settings, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , settings_(settings)
    , folderChooser_(FolderPicker::getFolder)
{
    setWindowTitle(QStringLiteral("Options"));
    setAccessibleName(tr("Options"));
    setWindowIcon(programIcon());
    // 4470 twips wide as drawn; tall enough for 閉じる, which the drawn outer height would cut off.
    setFixedSize(292, 360);
    // The layout was drawn for a small dialog font; the toolkit's default would not fit it.
    QFont font = this->font();
    font.setPixelSize(12);
    setFont(font);
    const QColor black(Qt::black);

    methodHeading_ = label(this, QStringLiteral("縮小・拡大方式"), twips(120, 120, 1215, 255), kHeading);
    methodHeading_->setAccessibleName(tr("Resize method"));
    plainRadio_ = option(this, QStringLiteral("単純"), twips(360, 360, 975, 375));
    nameForScreenReaders(plainRadio_, tr("Plain stretch"), tr("Stretches each picture to the target size"));
    averagingRadio_ = option(this, QStringLiteral("補間"), twips(360, 720, 975, 375));
    nameForScreenReaders(averagingRadio_, tr("Averaging filter"),
        tr("Averages the source pixels under each output pixel, over the window the rate sets"));
    rateLabel_ = label(this, QStringLiteral("補間率"), twips(600, 1200, 975, 255), black);
    rateLabel_->setAccessibleName(tr("Averaging rate"));
    rateValue_ = valueLabel(this, twips(1680, 1170, 375, 255), Qt::AlignRight);
    rateBar_ = scrollBar(this, twips(2040, 1170, 1095, 255), 1, 100);
    nameForScreenReaders(rateBar_, tr("Averaging rate in percent"), tr("From 1 to 100"));

    label(this, QStringLiteral("画像サイズ"), twips(120, 1680, 1215, 255), kHeading)
        ->setAccessibleName(tr("Picture size"));
    widthValue_ = valueLabel(this, twips(1680, 1620, 375, 255), Qt::AlignRight);
    widthBar_ = scrollBar(this, twips(2040, 1620, 1095, 255), 16, 640);
    heightValue_ = valueLabel(this, twips(1680, 2040, 375, 255), Qt::AlignRight);
    heightBar_ = scrollBar(this, twips(2040, 2040, 1095, 255), 16, 640);
    widthBar_->setToolTip(QStringLiteral("幅"));
    heightBar_->setToolTip(QStringLiteral("高さ"));
    nameForScreenReaders(widthBar_, tr("Width in pixels"), tr("The target width, from 16 to 640"));
    nameForScreenReaders(heightBar_, tr("Height in pixels"), tr("The target height, from 16 to 640"));
    keepAspectCheck_ = fitText(
        place(new QCheckBox(QStringLiteral("縦横比を維持する"), this), twips(1680, 2520, 1935, 255)));
    keepAspectCheck_->setToolTip(QStringLiteral("プログレシッブ？"));
    nameForScreenReaders(keepAspectCheck_, tr("Keep the aspect ratio"),
        tr("Each picture fits inside the target size without being distorted"));
    colour(keepAspectCheck_, black);

    label(this, QStringLiteral("ファイル名"), twips(120, 2760, 1215, 255), kHeading)
        ->setAccessibleName(tr("File name"));
    label(this, QStringLiteral("接頭語"), twips(480, 3120, 615, 255), black)->setAccessibleName(tr("Prefix"));
    prefixEdit_ = place(new QLineEdit(this), twips(1080, 3060, 615, 270));
    label(this, QStringLiteral("接尾語"), twips(2040, 3120, 615, 255), black)
        ->setAccessibleName(tr("Suffix"));
    suffixEdit_ = place(new QLineEdit(this), twips(2640, 3060, 615, 270));
    for (QLineEdit* box : { prefixEdit_, suffixEdit_ })
        box->installEventFilter(this);
    nameForScreenReaders(prefixEdit_, tr("Prefix"),
        tr("Put before the name of each output file; may hold tokens for the date, the time or the size"));
    nameForScreenReaders(suffixEdit_, tr("Suffix"),
        tr("Put after the name of each output file; may hold tokens for the date, the time or the size"));

    label(this, QStringLiteral("作成先フォルダ"), twips(120, 3480, 1215, 255), kHeading)
        ->setAccessibleName(tr("Destination folder"));
    sameFolderRadio_ = option(this, QStringLiteral("元画像と同じところへ作成"), twips(600, 3840, 2415, 255));
    otherFolderRadio_ = option(this, QStringLiteral("以下のフォルダへ作成"), twips(600, 4200, 2415, 255));
    sameFolderRadio_->setAccessibleName(tr("Beside the source picture"));
    otherFolderRadio_->setAccessibleName(tr("Into the folder below"));
    colour(sameFolderRadio_, black);
    colour(otherFolderRadio_, black);
    folderLabel_ = valueLabel<FolderLabel>(this, twips(840, 4560, 3255, 255), Qt::AlignLeft);
    browseButton_ = place(new QPushButton(QStringLiteral("..."), this), twips(4080, 4560, 255, 255));
    closeButton_ = place(new QPushButton(QStringLiteral("閉じる"), this), twips(3480, 4920, 855, 375));
    browseButton_->setAccessibleName(tr("Choose the destination folder"));
    closeButton_->setAccessibleName(tr("Close"));
    // The output format sits in the room right of the method, which nothing else takes.
    formatHeading_ = label(this, QStringLiteral("保存形式"), twips(2280, 120, 1215, 255), kHeading);
    formatHeading_->setAccessibleName(tr("Output format"));
    formatBox_ = place(new QComboBox(this), twips(2520, 360, 1335, 315));
    for (const auto& [format, name] : kFormats)
        formatBox_->addItem(QString::fromUtf16(name), int(format));
    nameForScreenReaders(formatBox_, tr("Output format"), tr("The kind of file each picture is saved as"));
    qualityLabel_ = label(this, QStringLiteral("画質"), twips(2280, 780, 480, 255), black);
    qualityLabel_->setAccessibleName(tr("Quality"));
    qualityValue_ = valueLabel(this, twips(2760, 750, 375, 255), Qt::AlignRight);
    qualityBar_ = scrollBar(this, twips(3135, 750, 1095, 255), 1, 100);
    qualityBar_->setToolTip(QStringLiteral("JPEG・WebP の画質（WebP は 100 で劣化なし）"));
    nameForScreenReaders(qualityBar_, tr("Quality of JPEG and WebP files"),
        tr("From 1 to 100; a WebP file at 100 is lossless"));

    // The two pairs are separate groups: choosing one button clears only its partner.
    for (const auto& [first, second] :
        { std::pair { plainRadio_, averagingRadio_ }, std::pair { sameFolderRadio_, otherFolderRadio_ } }) {
        auto* group = new QButtonGroup(this);
        group->addButton(first);
        group->addButton(second);
    }
    for (QPushButton* b : { browseButton_, closeButton_ }) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    for (const auto& [bar, value, spoken] :
        { std::tuple { rateBar_, rateValue_, tr("Averaging rate: %1 percent") },
            std::tuple { widthBar_, widthValue_, tr("Width: %1 pixels") },
            std::tuple { heightBar_, heightValue_, tr("Height: %1 pixels") },
            std::tuple { qualityBar_, qualityValue_, tr("Quality: %1") } }) {
        connect(bar, &QScrollBar::valueChanged, value, qOverload<int>(&QLabel::setNum));
        // While the thumb is dragged its label follows it; the value changes when it is let go.
        connect(bar, &QScrollBar::sliderMoved, value, qOverload<int>(&QLabel::setNum));
        // A bare number says nothing to a screen reader: the label reads as what it counts.
        const auto speak = [value, spoken](int v) { value->setAccessibleName(spoken.arg(v)); };
        connect(bar, &QScrollBar::valueChanged, value, speak);
        connect(bar, &QScrollBar::sliderMoved, value, speak);
        speak(bar->value());
    }
    connect(formatBox_, &QComboBox::currentIndexChanged, this, &OptionsDialog::onFormatChosen);
    connect(browseButton_, &QPushButton::clicked, this, &OptionsDialog::onBrowseClicked);
    connect(closeButton_, &QPushButton::clicked, this, &OptionsDialog::onCloseClicked);
    // Quitting the application closes the dialog like any other way.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        quitting_ = true;
        if (isVisible())
            done(QDialog::Accepted);
    });
    // A window that refuses to close stops the quit, and the dialog goes on as before.
    new QuitRequestWatch(
        [this] {
            quitting_ = true;
            QTimer::singleShot(0, this, [this] { quitting_ = false; });
        },
        this);

    const std::array<QWidget*, 14> tabOrder { widthBar_, prefixEdit_, sameFolderRadio_, otherFolderRadio_,
        browseButton_, suffixEdit_, closeButton_, plainRadio_, averagingRadio_, rateBar_, heightBar_,
        keepAspectCheck_, formatBox_, qualityBar_ };
    for (std::size_t i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    showSettings();
    widthBar_->setFocus();
}

void OptionsDialog::showSettings()
{
    (resampleMethod(settings_) == Method::Averaging ? averagingRadio_ : plainRadio_)->setChecked(true);
    (settings_.sameFolder == 1 ? otherFolderRadio_ : sameFolderRadio_)->setChecked(true);
    keepAspectCheck_->setChecked(settings_.stretch == 1);
    prefixEdit_->setText(settings_.prefix);
    suffixEdit_->setText(settings_.suffix);
    // A hand-edited value outside a bar's range is limited to it.
    for (const auto& [bar, value, setting] : { std::tuple { rateBar_, rateValue_, settings_.rate },
             std::tuple { widthBar_, widthValue_, settings_.width },
             std::tuple { heightBar_, heightValue_, settings_.height },
             std::tuple { qualityBar_, qualityValue_, settings_.quality } }) {
        bar->setValue(std::clamp(setting, bar->minimum(), bar->maximum()));
        value->setNum(bar->value());
    }
    folderLabel_->setFolder(settings_.folderName);
    formatBox_->setCurrentIndex(formatBox_->findData(int(outputFormatOf(settings_))));
    onFormatChosen();
}

void OptionsDialog::onFormatChosen()
{
    // The quality is kept for a later JPEG or WebP, and shown dimmed where the format has none.
    const bool applies = hasQuality(picture::OutputFormat(formatBox_->currentData().toInt()));
    for (QWidget* w : std::initializer_list<QWidget*> { qualityLabel_, qualityValue_, qualityBar_ })
        w->setEnabled(applies);
}

void OptionsDialog::onBrowseClicked()
{
    const QString folder = folderChooser_(
        this, QStringLiteral("画像変換先フォルダ"), folderLabel_->folder(), QStringLiteral("フォルダの選択"));
    if (!folder.isEmpty())
        folderLabel_->setFolder(folder);
}

void OptionsDialog::onCloseClicked()
{
    close();
}

void OptionsDialog::storeSettings()
{
    settings_.commit = plainRadio_->isChecked() ? 0 : 1;
    settings_.sameFolder = sameFolderRadio_->isChecked() ? 0 : 1;
    settings_.stretch = keepAspectCheck_->isChecked() ? 1 : 0;
    settings_.prefix = prefixEdit_->text();
    settings_.suffix = suffixEdit_->text();
    settings_.rate = rateBar_->value();
    settings_.width = widthBar_->value();
    settings_.height = heightBar_->value();
    settings_.folderName = folderLabel_->folder();
    // A format left as it was keeps its spelling; an unknown word still means BMP.
    const auto chosen = picture::OutputFormat(formatBox_->currentData().toInt());
    if (chosen != outputFormatOf(settings_))
        settings_.format = picture::outputFormatName(chosen);
    settings_.quality = qualityBar_->value();
    tellSettingsSaveFailure(this, settings_.iniPath, saveSettings(settings_));
    // Kept as typed, as a hand-edited settings file keeps them; said now rather than first by
    // every file of the next drop. Not while the program quits: a modal box would hold it up.
    const bool quitting = quitting_ || QCoreApplication::closingDown();
    if (const auto refused = refusedNameParts(settings_); refused && !quitting) {
        QMessageBox box(QMessageBox::Warning, tr("Output names cannot be made"),
            tr("No file can be converted with these settings: %1.").arg(*refused), QMessageBox::Ok, this);
        box.setInformativeText(
            tr("Every file dropped fails with this reason until the prefix or suffix is changed."));
        box.setWindowModality(Qt::WindowModal);
        box.exec();
    }
}

void OptionsDialog::done(int result)
{
    // Every way of closing ends here: 閉じる, the close box, the application quitting.
    if (!stored_) {
        stored_ = true;
        storeSettings();
    }
    QDialog::done(result);
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The dialog covers the small main window, so a file meant for the view is often dropped
    // here: it is no prefix or suffix. The text boxes take dropped text, never files, and the
    // dialog, which takes no drops, refuses the drag as a whole.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (static_cast<QDropEvent*>(event)->mimeData()->hasUrls()) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void OptionsDialog::keyPressEvent(QKeyEvent* event)
{
    // Neither button is the default or the cancel button: Enter and Esc do nothing here.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace thumbrix::ui
