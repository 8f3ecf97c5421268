#include "frmOption.h"

#include "BrowseForFolder.h"
#include "FolderLabel.h"
#include "OptionBar.h"
#include "ProgramIcon.h"
#include "SettingsSaveReport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

namespace thumbrix::ui {

namespace {

// The layout is drawn in twips, 15 to a pixel.
QRect twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

const QColor kHeading(0, 0, 128);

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

} // namespace

frmOption::frmOption(Settings& settings, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , settings_(settings)
    , folderPicker_(BrowseForFolder)
{
    setWindowTitle(QStringLiteral("Options"));
    setWindowIcon(programIcon());
    // 4470 twips wide as drawn; tall enough for 閉じる, which the drawn outer height would cut off.
    setFixedSize(292, 360);
    // The layout was drawn for a small dialog font; the toolkit's default would not fit it.
    QFont font = this->font();
    font.setPixelSize(12);
    setFont(font);
    const QColor black(Qt::black);

    lbl_[10] = label(this, QStringLiteral("縮小・拡大方式"), twips(120, 120, 1215, 255), kHeading);
    frame_ = place(new QWidget(this), twips(360, 360, 3495, 1095));
    frame_->setObjectName(QStringLiteral("Frame1"));
    opt_[0] = option(frame_, QStringLiteral("単純"), twips(0, 0, 975, 375));
    opt_[1] = option(frame_, QStringLiteral("補間"), twips(0, 360, 975, 375));
    lbl_[9] = label(frame_, QStringLiteral("補間率"), twips(240, 840, 975, 255), black);
    dsp_[0] = valueLabel(frame_, twips(1320, 810, 375, 255), Qt::AlignRight);
    scr_[0] = scrollBar(frame_, twips(1680, 810, 1095, 255), 1, 100);

    lbl_[3] = label(this, QStringLiteral("画像サイズ"), twips(120, 1680, 1215, 255), kHeading);
    dsp_[1] = valueLabel(this, twips(1680, 1620, 375, 255), Qt::AlignRight);
    scr_[1] = scrollBar(this, twips(2040, 1620, 1095, 255), 16, 640);
    dsp_[2] = valueLabel(this, twips(1680, 2040, 375, 255), Qt::AlignRight);
    scr_[2] = scrollBar(this, twips(2040, 2040, 1095, 255), 16, 640);
    scr_[1]->setToolTip(QStringLiteral("幅"));
    scr_[2]->setToolTip(QStringLiteral("高さ"));
    chk_ = fitText(
        place(new QCheckBox(QStringLiteral("縦横比を維持する"), this), twips(1680, 2520, 1935, 255)));
    chk_->setToolTip(QStringLiteral("プログレシッブ？"));
    colour(chk_, black);

    lbl_[0] = label(this, QStringLiteral("ファイル名"), twips(120, 2760, 1215, 255), kHeading);
    lbl_[1] = label(this, QStringLiteral("接頭語"), twips(480, 3120, 615, 255), black);
    fld_[0] = place(new QLineEdit(this), twips(1080, 3060, 615, 270));
    lbl_[2] = label(this, QStringLiteral("接尾語"), twips(2040, 3120, 615, 255), black);
    fld_[1] = place(new QLineEdit(this), twips(2640, 3060, 615, 270));
    for (QLineEdit* box : fld_)
        box->installEventFilter(this);

    lbl_[5] = label(this, QStringLiteral("作成先フォルダ"), twips(120, 3480, 1215, 255), kHeading);
    opt_[2] = option(this, QStringLiteral("元画像と同じところへ作成"), twips(600, 3840, 2415, 255));
    opt_[3] = option(this, QStringLiteral("以下のフォルダへ作成"), twips(600, 4200, 2415, 255));
    colour(opt_[2], black);
    colour(opt_[3], black);
    folder_ = valueLabel<FolderLabel>(this, twips(840, 4560, 3255, 255), Qt::AlignLeft);
    browse_ = place(new QPushButton(QStringLiteral("..."), this), twips(4080, 4560, 255, 255));
    close_ = place(new QPushButton(QStringLiteral("閉じる"), this), twips(3480, 4920, 855, 375));
    // The two pairs are separate groups: choosing one button clears only its partner.
    for (const auto& [first, second] : { std::pair { opt_[0], opt_[1] }, std::pair { opt_[2], opt_[3] } }) {
        auto* group = new QButtonGroup(this);
        group->addButton(first);
        group->addButton(second);
    }
    for (QPushButton* b : { browse_, close_ }) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    for (int i = 0; i < 3; ++i) {
        QScrollBar* bar = scr_[std::size_t(i)];
        connect(bar, &QScrollBar::valueChanged, this, [this, i] { Scr_Change(i); });
        // While the thumb is dragged its label follows it; the value changes when it is let go.
        connect(bar, &QScrollBar::sliderMoved, this,
            [this, i](int position) { dsp_[std::size_t(i)]->setText(QString::number(position)); });
    }
    connect(browse_, &QPushButton::clicked, this, [this] { BTN_Click(0); });
    connect(close_, &QPushButton::clicked, this, [this] { BTN_Click(9); });
    // Quitting the application closes the dialog like any other way.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (isVisible())
            done(QDialog::Accepted);
    });

    const std::array<QWidget*, 12> tabOrder { scr_[1], fld_[0], opt_[2], opt_[3], browse_, fld_[1], close_,
        opt_[0], opt_[1], scr_[0], scr_[2], chk_ };
    for (std::size_t i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    Form_Load();
    scr_[1]->setFocus();
}

QRadioButton* frmOption::OPT(int index) const
{
    switch (index) {
    case 10:
        return opt_[0];
    case 11:
        return opt_[1];
    case 20:
        return opt_[2];
    case 21:
        return opt_[3];
    default:
        return nullptr;
    }
}

QLabel* frmOption::DSP(int index) const
{
    return index == 5 ? folder_ : (index >= 0 && index < 3 ? dsp_[std::size_t(index)] : nullptr);
}

QLabel* frmOption::LBL(int index) const
{
    return index >= 0 && index < int(lbl_.size()) ? lbl_[std::size_t(index)] : nullptr;
}

void frmOption::Form_Load()
{
    (settings_.commit != 0 ? opt_[1] : opt_[0])->setChecked(true);
    (settings_.sameFolder == 1 ? opt_[3] : opt_[2])->setChecked(true);
    chk_->setChecked(settings_.stretch == 1);
    fld_[0]->setText(settings_.prefix);
    fld_[1]->setText(settings_.suffix);
    // A hand-edited value outside a bar's range is limited to it.
    const std::int32_t values[3] = { settings_.rate, settings_.width, settings_.height };
    for (std::size_t i = 0; i < 3; ++i) {
        QScrollBar* bar = scr_[i];
        bar->setValue(std::clamp(values[i], bar->minimum(), bar->maximum()));
    }
    folder_->setFolder(settings_.folderName);
    for (int i = 0; i < 3; ++i)
        Scr_Change(i);
}

void frmOption::Scr_Change(int Index)
{
    dsp_[std::size_t(Index)]->setText(QString::number(scr_[std::size_t(Index)]->value()));
}

void frmOption::BTN_Click(int Index)
{
    if (Index == 0) {
        const QString folder = folderPicker_(this, QStringLiteral("画像変換先フォルダ"), folder_->text(),
            BIF_RETURNONLYFSDIRS, QStringLiteral("フォルダの選択"));
        if (!folder.isEmpty())
            folder_->setFolder(folder);
    } else if (Index == 9) {
        close();
    }
}

void frmOption::Form_QueryUnload()
{
    settings_.commit = opt_[0]->isChecked() ? 0 : 1;
    settings_.sameFolder = opt_[2]->isChecked() ? 0 : 1;
    settings_.stretch = chk_->isChecked() ? 1 : 0;
    settings_.prefix = fld_[0]->text();
    settings_.suffix = fld_[1]->text();
    settings_.rate = scr_[0]->value();
    settings_.width = scr_[1]->value();
    settings_.height = scr_[2]->value();
    settings_.folderName = folder_->text();
    tellSettingsSaveFailure(this, settings_.iniPath, saveSettings(settings_));
}

void frmOption::done(int result)
{
    // Every way of closing ends here: 閉じる, the close box, the application quitting.
    if (!unloaded_) {
        unloaded_ = true;
        Form_QueryUnload();
    }
    QDialog::done(result);
}

bool frmOption::eventFilter(QObject* watched, QEvent* event)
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

void frmOption::keyPressEvent(QKeyEvent* event)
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
