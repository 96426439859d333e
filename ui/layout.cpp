// Where the window's controls are and how they look: every position, size, colour and picture
// of the window, and the order Tab goes round them.
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTextDocument>

#include "ui/font_configuration.h"
#include "ui/form_parts.h"
#include "ui/mian.h"
#include "ui/words.h"
#include "ui/widgets.h"

namespace corvantis {
namespace {

QWidget* Panel(const char* name, QWidget* parent, QRect geometry, QColor colour) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setGeometry(geometry);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    return panel;
}

QLabel* Label(const char* name, const QString& text, QWidget* parent, QRect geometry,
              QColor colour) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

template <typename Widget>
Widget* Named(Widget* widget, const char* name, QRect geometry) {
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

const QColor kWhiteColour(255, 255, 255);
const QColor kGreen(0, 128, 0);
const QColor kSkyBlue(166, 202, 240);

}  // namespace

QFont WindowFont(int pixelSize) {
    // 宋体 and its stand-ins, each asked for only where it is installed: the first installed one
    // is the one drawn all the same, and each missing one cost Qt a search of every font for its
    // substitutes, for each script in the text. 宋体 may be listed under its English name.
    static const QStringList families = [] {
        // 宋体's own name, written by its characters.
        const QString song = QString::fromUtf8("\u5B8B\u4F53");
        const QStringList wanted = {song, "SimSun", "NSimSun", "WenQuanYi Zen Hei",
                                    "Noto Sans CJK SC", "Noto Sans SC", "Microsoft YaHei"};
        const QStringList known = QFontDatabase::families();
        QStringList installed;
        for (const QString& family : wanted)
            if (known.contains(family, Qt::CaseInsensitive) ||
                (family == song && known.contains("SimSun", Qt::CaseInsensitive)))
                installed << family;
        return installed.isEmpty() ? wanted : installed;
    }();
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    return font;
}

QFont WindowFontSize(int pixelSize) {
    QFont font;
    font.setPixelSize(pixelSize);
    return font;
}

void TForm1::BuildControls() {
    const QColor buttonFace = palette().color(QPalette::Button);
    QWidget* panel6 = Panel("Panel6", this, {0, 0, 831, 518}, buttonFace);

    Image3 = Named(new TPictureLabel("banner.jpg", panel6), "Image3", {1, 1, 829, 73});
    Image3->installEventFilter(this);  // the banner moves the captionless window

    QWidget* statusBar = Panel("StatusBar1", panel6, {1, 493, 829, 24}, buttonFace);
    const struct {
        int left, width;
        Qt::Alignment align;
        QString text;
    } panels[] = {
        {0, 300, Qt::AlignLeft, WindowText(TWindowText::Banner)},
        {300, 550, Qt::AlignRight, ""},
        {850, 50, Qt::AlignRight, WindowText(TWindowText::Date)},
    };
    for (const auto& p : panels) {
        auto* cell = new QLabel(p.text, statusBar);
        cell->setGeometry(p.left, 2, p.width - 2, 20);
        cell->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        cell->setAlignment(p.align | Qt::AlignVCenter);
        cell->setIndent(3);
        if (p.left == 300) {
            // The empty panel says what the check marks show, and what the program did. It
            // reaches past the bar's right end: its text stops where the bar does.
            cell->setObjectName("StatusMessage");
            cell->setIndent(3 + (p.left + p.width - statusBar->width()));
            statusMessage_ = cell;
        }
    }

    QWidget* panel2 = Panel("Panel2", panel6, {1, 74, 829, 419}, kWhiteColour);
    BuildPhotoSide(panel2);
    BuildResultSide(panel2);
    // The window's font and the first control to lay out text come last: by now fontconfig has
    // had the time to read its fonts.
    AwaitFontConfiguration();
    setFont(WindowFont(12));
    BuildRequirementText(findChild<QWidget*>("Panel4"));
    SetTabOrder();
}

void TForm1::BuildPhotoSide(QWidget* panel2) {
    const QColor buttonFace = palette().color(QPalette::Button);
    QWidget* panel3 = Panel("Panel3", panel2, {0, 0, 252, 419}, kWhiteColour);
    QWidget* panel7 = Panel("Panel7", panel3, {5, 5, 242, 100}, kWhiteColour);

    auto* open = Named(new TPictureButton("button_open.png", WindowText(TWindowText::Open), panel7), "RzBmpButton1",
                       {10, 3, 110, 33});
    open->setToolTip(WindowText(TWindowText::OpenTip));
    connect(open, &QAbstractButton::clicked, this, [this] { RzBmpButton1Click(); });
    // In the room right of the open button.
    autoFrame_ = Named(new TPictureButton("button_autoframe.png", WindowText(TWindowText::AutoFrame), panel7), "AutoFrame",
                       {126, 3, 104, 33});
    autoFrame_->setToolTip(WindowText(TWindowText::AutoFrameTip));
    autoFrame_->setEnabled(false);
    connect(autoFrame_, &QAbstractButton::clicked, this, [this] { AutoFrame(); });
    Label("Label2", WindowText(TWindowText::ZoomLabel), panel7, {8, 43, 48, 12}, QColor(128, 128, 128));
    auto* restore = Named(new TLinkLabel(WindowText(TWindowText::Restore), panel7), "Label3", {152, 44, 72, 12});
    QPalette linkPalette = restore->palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0, 90, 181));
    restore->setPalette(linkPalette);
    connect(restore, &TLinkLabel::clicked, this, [this] { Label3Click(); });

    RzTrackBar1 = Named(new TSlider(Qt::Horizontal, panel7), "RzTrackBar1", {0, 56, 241, 38});
    RzTrackBar1->setRange(kMinZoom, kMaxZoom);
    RzTrackBar1->setValue(0);
    RzTrackBar1->setTickPosition(QSlider::NoTicks);
    RzTrackBar1->setEnabled(false);
    // A sunken track framed in the button-face colour, drawn by the style from the palette.
    QPalette track = RzTrackBar1->palette();
    track.setColor(QPalette::Button, buttonFace);
    RzTrackBar1->setPalette(track);
    connect(RzTrackBar1, &QSlider::valueChanged, this,
            [this](int value) { RzTrackBar1Change(value); });
    RzTrackBar1->installEventFilter(this);  // one wheel notch, one position

    ScrollBox1 = Panel("ScrollBox1", panel3, {5, 105, 242, 309}, kWhiteColour);
    Image1 = Named(new TPhotoBox(workspace_, ScrollBox1), "Image1", {8, 0, 241, 289});
    connect(Image1, &TPhotoBox::mouseDown, this, [this](QPoint p) { Image1MouseDown(p); });
    connect(Image1, &TPhotoBox::mouseMoved, this, [this](QPoint p) { Image1MouseMove(p); });
    connect(Image1, &TPhotoBox::mouseUp, this, [this] { Image1MouseUp(); });
    connect(Image1, &TPhotoBox::doubleClicked, this, [this] { AutoFrame(); });
    connect(Image1, &TPhotoBox::zoomSteps, this, [this](int steps) { Image1ZoomSteps(steps); });
    connect(Image1, &TPhotoBox::moveBy, this, [this](QPoint d) { Image1MoveBy(d); });
    Shape1 = Named(new TOutline(kSkyBlue, 2, ScrollBox1), "Shape1", {0, 0, 200, 280});
    Shape1->hide();
    // Above the photo, below the frame's lines: where the save checks look.
    checkMarks_ = new TCheckMarks(ScrollBox1);
    checkMarks_->setObjectName("CheckMarks");
    const struct {
        const char* name;
        QPoint from, to;
    } marks[] = {
        // Each line reaches across the ends of the two it meets: the corners stay closed at every
        // screen scale, where each line's edges are rounded to the screen's pixels on their own.
        {"RzLine1", {19, 15}, {222, 15}},
        {"RzLine2", {19, 295}, {222, 295}},
        {"RzLine3", {20, 14}, {20, 296}},
        {"RzLine4", {221, 14}, {221, 296}},
    };
    for (const auto& m : marks)
        (new TLine(m.from, m.to, kGreen, ScrollBox1))->setObjectName(m.name);
    connect(Image1, &TPhotoBox::focusChanged, this,
            [this] { checkMarks_->SetFocusShown(Image1->hasFocus()); });
}

void TForm1::BuildResultSide(QWidget* panel2) {
    QWidget* panel4 = Panel("Panel4", panel2, {252, 0, 577, 419}, kWhiteColour);
    Named(new TPictureLabel("usage.jpg", panel4), "Image4", {-11, 181, 347, 169});
    auto* crop = Named(new TPictureButton("button_crop.png", WindowText(TWindowText::Crop), panel4), "RzBmpButton3",
                       {112, 148, 85, 33});
    crop->setToolTip(WindowText(TWindowText::CropTip));
    connect(crop, &QAbstractButton::clicked, this, [this] { RzBmpButton3Click(); });
    RzBmpButton5 = Named(new TPictureButton("button_fit.png", WindowText(TWindowText::Fit), panel4), "RzBmpButton5",
                         {168, 58, 85, 33});
    RzBmpButton5->hide();
    connect(RzBmpButton5, &QAbstractButton::clicked, this, [this] { RzBmpButton5Click(); });

    // 换背景 and its three colours, in the room right of the batch button and left of the
    // preview, in the batch button's row.
    replaceButton_ = Named(new TPictureButton("button_backdrop.png", WindowText(TWindowText::Replace), panel4),
                           "ReplaceBackground", {136, 8, 96, 33});
    replaceButton_->setToolTip(WindowText(TWindowText::ReplaceTip));
    replaceButton_->setEnabled(false);
    connect(replaceButton_, &QAbstractButton::clicked, this,
            [this] { ReplaceBackground(chosenBackdrop_); });
    const struct {
        const char* name;
        TBackdrop backdrop;
    } swatches[] = {
        {"SwatchBlue", TBackdrop::Blue},
        {"SwatchRed", TBackdrop::Red},
        {"SwatchWhite", TBackdrop::White},
    };
    int left = 240;
    for (const auto& w : swatches) {
        const TRgb c = BackdropColour(w.backdrop);
        auto* swatch = Named(new TSwatchButton(QColor(c.r, c.g, c.b), SwatchLetter(w.backdrop),
                                               SwatchName(w.backdrop), panel4),
                             w.name, {left, 9, 32, 32});
        swatch->setToolTip(SwatchTip(w.backdrop));
        swatch->setFont(WindowFontSize(14));
        swatch->setEnabled(false);
        swatch->SetChosen(w.backdrop == chosenBackdrop_);
        connect(swatch, &QAbstractButton::clicked, this,
                [this, backdrop = w.backdrop] { ReplaceBackground(backdrop); });
        swatches_[std::size_t(w.backdrop)] = swatch;
        left += 33;  // the swatches' own margins keep them apart
    }

    Named(new TOutline(kSkyBlue, 2, panel4), "Shape2", {349, 44, 204, 284});
    QWidget* panel5 = Panel("Panel5", panel4, {351, 46, 200, 280}, QColor(255, 255, 128));
    auto* placeholder = new QLabel(WindowText(TWindowText::Placeholder), panel5);
    placeholder->setObjectName("Panel5Caption");
    placeholder->setGeometry(0, 0, 200, 280);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setFont(WindowFontSize(21));
    QPalette grey = placeholder->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    placeholder->setPalette(grey);
    Image2 = Named(new TResultView(workspace_, panel5), "Image2", {0, 0, 200, 280});

    auto* save = Named(new TPictureButton("button_save.png", WindowText(TWindowText::Save), panel4), "RzBmpBtnSave",
                       {320, 349, 110, 33});
    save->setToolTip(WindowText(TWindowText::SaveTip));
    connect(save, &QAbstractButton::clicked, this, [this] { RzBmpBtnSaveClick(); });
    auto* exit = Named(new TPictureButton("button_exit.png", WindowText(TWindowText::Exit), panel4), "RzBmpButton4",
                       {472, 341, 84, 50});
    connect(exit, &QAbstractButton::clicked, this, [this] { RzBmpButton4Click(); });
}

void TForm1::BuildRequirementText(QWidget* panel4) {
    RzRichEdit2 = Named(new TReadOnlyText(panel4), "RzRichEdit2", {16, 46, 297, 81});
    RzRichEdit2->setFont(WindowFont(12));
    RzRichEdit2->setPlainText(WindowText(TWindowText::Requirements));
    // White, red text, framed by a thin flat line in the button-shadow colour.
    RzRichEdit2->setFrameStyle(QFrame::Box | QFrame::Plain);
    RzRichEdit2->setLineWidth(1);
    QPalette text = RzRichEdit2->palette();
    text.setColor(QPalette::Base, Qt::white);
    text.setColor(QPalette::Text, Qt::red);
    text.setColor(QPalette::WindowText, palette().color(QPalette::Dark));
    RzRichEdit2->setPalette(text);
    // The requirement lines are short enough to stand unbroken, as they were written.
    RzRichEdit2->document()->setDocumentMargin(2);
    RzRichEdit2->setLineWrapMode(QPlainTextEdit::NoWrap);
    RzRichEdit2->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RzRichEdit2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // In its place among its neighbours, above the usage picture.
    RzRichEdit2->stackUnder(findChild<QWidget*>("RzBmpButton3"));
}

void TForm1::SetTabOrder() {
    auto* open = findChild<QWidget*>("RzBmpButton1");
    auto* save = findChild<QWidget*>("RzBmpBtnSave");
    auto* crop = findChild<QWidget*>("RzBmpButton3");
    auto* exit = findChild<QWidget*>("RzBmpButton4");
    // Tab order: slider, open, save, crop, exit, requirement text.
    setTabOrder(RzTrackBar1, open);
    setTabOrder(open, save);
    setTabOrder(save, crop);
    setTabOrder(crop, exit);
    setTabOrder(exit, RzRichEdit2);
    // The photo (arrow keys, + and -) and the automatic framing come after the listed controls.
    setTabOrder(RzRichEdit2, Image1);
    setTabOrder(Image1, autoFrame_);
    // Then 换背景 and its colours, while there is a photo with a face.
    setTabOrder(autoFrame_, replaceButton_);
    QWidget* previous = replaceButton_;
    for (QWidget* swatch : swatches_) {
        setTabOrder(previous, swatch);
        previous = swatch;
    }
    RzBmpButton5->setFocusPolicy(Qt::NoFocus);
    // Not a stop until there is a photo (Qt orders only widgets that take the focus).
    Image1->setFocusPolicy(Qt::NoFocus);
}

}  // namespace corvantis
