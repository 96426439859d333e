#include "ui/mian.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QSlider>
#include <QTextDocument>
#include <QTranslator>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include "core/session/words.h"
#include "ui/batch_launcher.h"
#include "ui/widgets.h"

namespace corvantis {
namespace {

QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::filesystem::path PathOf(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

// "Description (*.ext)|*.ext" becomes Qt's "Description (*.ext)".
QString QtFilter(const std::string& filter) { return Text(filter.substr(0, filter.find('|'))); }

// The window's typeface: 宋体 where installed, else a CJK font that has every character used.
QFont WindowFont(int pixelSize) {
    QFont font;
    font.setFamilies({"宋体", "SimSun", "NSimSun", "WenQuanYi Zen Hei", "Noto Sans CJK SC",
                      "Noto Sans SC", "Microsoft YaHei"});
    font.setPixelSize(pixelSize);
    return font;
}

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

// Restores the normal cursor while a message or dialog waits for the user.
class TCursorPause {
  public:
    TCursorPause() : paused_(QGuiApplication::overrideCursor() != nullptr) {
        if (paused_) QGuiApplication::restoreOverrideCursor();
    }
    ~TCursorPause() {
        if (paused_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    TCursorPause(const TCursorPause&) = delete;
    TCursorPause& operator=(const TCursorPause&) = delete;

  private:
    bool paused_;
};

class TWaitCursor {
  public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

const QColor kWhiteColour(255, 255, 255);
const QColor kGreen(0, 128, 0);
const QColor kSkyBlue(166, 202, 240);

}  // namespace

bool InstallChineseTranslation() {
    static QTranslator translator;  // lives as long as the application
    const QString name = "qtbase_zh_CN";
    const QString beside = QCoreApplication::applicationDirPath() + "/translations";
    if (!translator.load(name, beside) &&
        !translator.load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      detector_(PathOf(QCoreApplication::applicationDirPath())),
      eyeDetector_(PathOf(QCoreApplication::applicationDirPath()), kEyeCascadeFileName) {
    setObjectName("Form1");
    setWindowTitle(kApplicationTitle);
    setWindowIcon(LoadPicture("corvantis.png"));
    setFont(WindowFont(12));
    setFixedSize(831, 518);
    setAutoFillBackground(true);
    setAcceptDrops(true);
    BuildControls();
    batch_ = new TBatchLauncher(this, *this, findChild<QWidget*>("Panel4"));
    // The usual keys for opening and saving.
    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this,
            [this] { RzBmpButton1Click(); });
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            [this] { RzBmpBtnSaveClick(); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated, this,
            [this] { AutoFrame(); });
    // Crop: Ctrl+Enter, on the main keyboard and on the keypad.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(Qt::CTRL | key), this), &QShortcut::activated, this,
                [this] { RzBmpButton3Click(); });
    FormCreate();
}

TForm1::~TForm1() {
    // The children go after this object: the photo box losing the focus then must not reach it.
    Image1->disconnect(this);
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
        {0, 300, Qt::AlignLeft, "Corvantis 标准照片制作工具 · 本地处理，不联网"},
        {300, 550, Qt::AlignRight, ""},
        {850, 50, Qt::AlignRight, "2015年5月"},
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
    SetTabOrder();
}

void TForm1::BuildPhotoSide(QWidget* panel2) {
    const QColor buttonFace = palette().color(QPalette::Button);
    QWidget* panel3 = Panel("Panel3", panel2, {0, 0, 252, 419}, kWhiteColour);
    QWidget* panel7 = Panel("Panel7", panel3, {5, 5, 242, 100}, kWhiteColour);

    auto* open = Named(new TPictureButton("button_open.png", "读取照片", panel7), "RzBmpButton1",
                       {10, 3, 110, 33});
    open->setToolTip("读取照片（Ctrl+O，或把照片拖到窗口上）");
    connect(open, &QAbstractButton::clicked, this, [this] { RzBmpButton1Click(); });
    // In the room right of the open button.
    autoFrame_ = Named(new TPictureButton("button_autoframe.png", "自动对齐", panel7), "AutoFrame",
                       {126, 3, 104, 33});
    autoFrame_->setToolTip("自动对齐：按检测到的人脸放大并放置照片，使头像符合一寸照要求"
                           "（Ctrl+F，或双击照片）");
    autoFrame_->setEnabled(false);
    connect(autoFrame_, &QAbstractButton::clicked, this, [this] { AutoFrame(); });
    Label("Label2", "图像缩放", panel7, {8, 43, 48, 12}, QColor(128, 128, 128));
    auto* restore = Named(new TLinkLabel("还原照片尺寸", panel7), "Label3", {152, 44, 72, 12});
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
    // Above the photo and the frame marks: where the save checks look.
    checkMarks_ = new TCheckMarks(ScrollBox1);
    checkMarks_->setObjectName("CheckMarks");
    connect(Image1, &TPhotoBox::focusChanged, this,
            [this] { checkMarks_->SetFocusShown(Image1->hasFocus()); });
}

void TForm1::BuildResultSide(QWidget* panel2) {
    QWidget* panel4 = Panel("Panel4", panel2, {252, 0, 577, 419}, kWhiteColour);
    Named(new TPictureLabel("usage.jpg", panel4), "Image4", {-11, 181, 347, 169});
    RzRichEdit2 = Named(new TReadOnlyText(panel4), "RzRichEdit2", {16, 46, 297, 81});
    RzRichEdit2->setFont(WindowFont(12));
    RzRichEdit2->setPlainText(
        "裁剪后合格的照片要求为：\n1、无白色边框\n2、背景色为蓝、红或白色单色\n"
        "3、生成人像头部距离照片左、上、右距离大约为0.5cm");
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

    auto* crop = Named(new TPictureButton("button_crop.png", "裁剪", panel4), "RzBmpButton3",
                       {112, 148, 85, 33});
    crop->setToolTip("裁剪（Ctrl+Enter）");
    connect(crop, &QAbstractButton::clicked, this, [this] { RzBmpButton3Click(); });
    RzBmpButton5 = Named(new TPictureButton("button_fit.png", "压缩", panel4), "RzBmpButton5",
                         {168, 58, 85, 33});
    RzBmpButton5->hide();
    connect(RzBmpButton5, &QAbstractButton::clicked, this, [this] { RzBmpButton5Click(); });

    Named(new TOutline(kSkyBlue, 2, panel4), "Shape2", {349, 44, 204, 284});
    QWidget* panel5 = Panel("Panel5", panel4, {351, 46, 200, 280}, QColor(255, 255, 128));
    auto* placeholder = new QLabel("标准照片", panel5);
    placeholder->setObjectName("Panel5Caption");
    placeholder->setGeometry(0, 0, 200, 280);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setFont(WindowFont(21));
    QPalette grey = placeholder->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    placeholder->setPalette(grey);
    Image2 = Named(new TResultView(workspace_, panel5), "Image2", {0, 0, 200, 280});

    auto* save = Named(new TPictureButton("button_save.png", "另存为", panel4), "RzBmpBtnSave",
                       {320, 349, 110, 33});
    save->setToolTip("另存为（Ctrl+S）");
    connect(save, &QAbstractButton::clicked, this, [this] { RzBmpBtnSaveClick(); });
    auto* exit = Named(new TPictureButton("button_exit.png", "退出！", panel4), "RzBmpButton4",
                       {472, 341, 84, 50});
    connect(exit, &QAbstractButton::clicked, this, [this] { RzBmpButton4Click(); });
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
    RzBmpButton5->setFocusPolicy(Qt::NoFocus);
    // Not a stop until there is a photo (Qt orders only widgets that take the focus).
    Image1->setFocusPolicy(Qt::NoFocus);
}

void TForm1::FormCreate() {
    Shape1->resize(200, 280);
    workspace_.SetFrameSize({Shape1->width(), Shape1->height()});
    const TPoint origin = workspace_.FrameOrigin();
    Shape1->move(origin.x, origin.y);
    workspace_.SetResultSize({200, 280});
    Image2->resize(200, 280);
    workspace_.SetObserver([this](unsigned changes) { OnWorkspaceChanged(changes); });
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm1::OnWorkspaceChanged(unsigned changes) {
    if (changes & (kViewChanged | kBoxChanged)) {
        const TPoint at = workspace_.BoxPosition();
        const TSize size = workspace_.BoxSize();
        Image1->setGeometry(at.x, at.y, size.width, size.height);
        Image1->update();
    }
    if (changes & kZoomChanged) {
        const QSignalBlocker quiet(RzTrackBar1);  // the workspace already knows
        RzTrackBar1->setValue(workspace_.ZoomPosition());
        RzTrackBar1->setEnabled(workspace_.ZoomEnabled());
    }
    if (changes & kResultChanged) Image2->update();
    if (changes & (kViewChanged | kBoxChanged | kZoomChanged)) {
        if (!keepNotice_) notice_.clear();  // the user moved on
        UpdateChecks();
    }
    autoFrame_->setEnabled(session_.CanAutoFrame());
    // The photo is a Tab stop only while there is one to move and zoom.
    const bool photoShown = workspace_.WorkingPhoto() != nullptr;
    if (!photoShown && Image1->hasFocus()) findChild<QWidget*>("RzBmpButton1")->setFocus();
    Image1->setFocusPolicy(photoShown ? Qt::StrongFocus : Qt::NoFocus);
}

void TForm1::UpdateChecks() {
    const auto& view = workspace_.View();
    std::vector<TCheckMarks::TMark> marks;
    QString words;
    if (view && workspace_.WorkingPhoto()) {
        const TFrameVerdict verdict = session_.FrameVerdictNow();
        const TPoint origin = workspace_.FrameOrigin();
        if (checkMarksShown_)
            for (const TSampleVerdict& p : verdict.points)
                marks.push_back({QPoint(origin.x + p.point.x, origin.y + p.point.y), p.fails});
        words = Text(DescribeVerdict(verdict, workspace_.ResultSize()));
    }
    checkMarks_->SetMarks(std::move(marks));
    SetStatusWords(notice_.isEmpty() ? words : notice_);
}

void TForm1::SetStatusWords(const QString& words) {
    // What does not fit is cut at its end, never at its start; the tooltip holds it all.
    const int room = statusMessage_->contentsRect().width() - statusMessage_->indent() -
                     2 * statusMessage_->margin();
    statusMessage_->setText(statusMessage_->fontMetrics().elidedText(words, Qt::ElideRight, room));
    statusMessage_->setToolTip(words);
}

int TForm1::StatusRoom() const {
    return statusMessage_->contentsRect().width() - statusMessage_->indent() -
           2 * statusMessage_->margin();
}

void TForm1::ShowNotice(const QString& text) {
    notice_ = text;
    UpdateChecks();
}

QString TForm1::StatusText() const { return statusMessage_->text(); }

void TForm1::SetCheckMarksShown(bool shown) {
    checkMarksShown_ = shown;
    UpdateChecks();
}

void TForm1::AfterIntake(const TIntakeOutcome& outcome) {
    if (const auto message = IntakeMessage(outcome)) Show(*message);
    if (!outcome.Accepted()) {
        UpdateChecks();
        return;
    }
    // What the photo will give when 自动对齐 frames it.
    ShowNotice(Text(OpeningNotice(*session_.Face(), *session_.PlanAutoFrame(),
                                  workspace_.FrameSize())));
    autoFrame_->setEnabled(true);
}

void TForm1::Show(const TMessage& message) {
    ShowMessageBox(message.text, message.caption, message.kind);
}

void TForm1::AutoFrame() {
    Guarded([this] {
        if (!session_.CanAutoFrame()) return Show(NoPhotoMessage());
        keepNotice_ = true;
        const std::optional<TFraming> f = session_.AutoFrame();
        keepNotice_ = false;
        ShowNotice(Text(AutoFrameNotice(*f, workspace_.FrameSize())));
    });
}

void TForm1::Image1ZoomSteps(int steps) {
    Guarded([&] { workspace_.ZoomAroundFrameCentre(workspace_.ZoomPosition() + steps); });
}

void TForm1::Image1MoveBy(QPoint delta) {
    if (!workspace_.View()) return;
    const TPoint at = workspace_.BoxPosition();
    workspace_.PlaceBox({at.x + delta.x(), at.y + delta.y()});
}

void TForm1::Guarded(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const std::exception& error) {
        ShowMessageBox(DefaultErrorText(error.what()), kApplicationTitle, TMessageKind::Error);
    }
}

void TForm1::RzBmpButton1Click() { OpenPhotoGuarded(std::nullopt); }

void TForm1::OpenPhotoGuarded(const std::optional<std::filesystem::path>& dropped) {
    Guarded([&] {
        const TWaitCursor wait;
        const auto path = dropped ? dropped : AskOpenPath(kOpenTitle, kJpegFilter);
        AfterIntake(path ? session_.OpenFile(*path) : TIntakeOutcome{});
    });
}

namespace {

// The one local file being dragged, if that is what is being dragged.
std::optional<std::filesystem::path> DraggedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
    const QUrl url = data->urls().front();
    if (!url.isLocalFile() || QFileInfo(url.toLocalFile()).isDir()) return std::nullopt;
    return PathOf(url.toLocalFile());
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (DraggedFile(event->mimeData()) ||
        !TBatchLauncher::DroppedForBatch(event->mimeData()).empty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const auto path = DraggedFile(event->mimeData());
    // Several photos, or a folder, make a batch.
    if (!path) {
        const auto photos = TBatchLauncher::DroppedForBatch(event->mimeData());
        if (photos.empty()) return;
        event->acceptProposedAction();
        batch_->Run(photos);
        return;
    }
    event->acceptProposedAction();
    OpenPhotoGuarded(path);
}

void TForm1::RzBmpBtnSaveClick() {
    Guarded([this] {
        const TWaitCursor wait;
        const TSaveReport saved = SaveWithDialogs(
            *this, session_, [this](const std::filesystem::path& path) { return AddtoFile(path); });
        // After a refusal the status line names what failed, and goes on naming it; after a
        // save, what was written.
        if (saved == TSaveResult::BadBackground || saved == TSaveResult::WhiteBorder)
            notice_.clear();
        if (saved == TSaveResult::Saved) notice_ = Text(SavedNotice(saved));
        UpdateChecks();
    });
}

void TForm1::RzBmpButton3Click() {
    Guarded([this] {
        if (session_.Crop() == TViewStep::NoPhoto) return Show(NoPhotoMessage());
        if (!workspace_.Result()) return;
        // What the checks say of this crop, and what else may get it refused.
        ShowNotice(Text(CropNotice(session_.ResultVerdict(), workspace_.Result()->Size(),
                                   session_.Hints().result, session_.Face())));
    });
}

void TForm1::RzBmpButton4Click() { close(); }

void TForm1::RzBmpButton5Click() {
    Guarded([this] {
        if (session_.Fit() == TViewStep::NoPhoto) Show(NoPhotoMessage());
    });
}

void TForm1::RzTrackBar1Change(int position) {
    Guarded([&] { workspace_.MoveZoomSlider(position); });
}

void TForm1::Label3Click() {
    Guarded([this] {
        if (workspace_.RestoreSize() == TViewStep::NoPhoto) Show(NoPhotoMessage());
    });
}

void TForm1::Image1MouseDown(QPoint position) { workspace_.BeginDrag(position.x(), position.y()); }

void TForm1::Image1MouseMove(QPoint position) { workspace_.DragTo(position.x(), position.y()); }

void TForm1::Image1MouseUp() { workspace_.EndDrag(); }

bool TForm1::AddtoFile(const std::filesystem::path& path) { return AppendTrailerCode(path); }

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == RzTrackBar1 && event->type() == QEvent::Wheel) {
        // One notch, one position (Qt's slider would move three).
        const int notches = sliderWheel_.Add(static_cast<QWheelEvent*>(event)->angleDelta().y());
        if (notches != 0 && RzTrackBar1->isEnabled())
            RzTrackBar1->setValue(RzTrackBar1->value() + notches);
        return true;
    }
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (watched != Image3 || (!press && event->type() != QEvent::MouseMove))
        return QWidget::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (press && mouse->button() == Qt::LeftButton) {
        // The platform moves the window where it can; elsewhere it follows the mouse.
        if (windowHandle() && windowHandle()->startSystemMove()) return true;
        dragStart_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        return true;
    }
    if (!press && (mouse->buttons() & Qt::LeftButton)) {
        move(mouse->globalPosition().toPoint() - dragStart_);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::ShowMessageBox(const std::string& text, const std::string& caption,
                            TMessageKind kind) {
    // The box takes the mouse: a button held on the photo is released over it, not the photo.
    workspace_.EndDrag();
    if (ui_) return ui_->ShowMessageBox(text, caption, kind);
    const TCursorPause pause;
    QMessageBox box(kind == TMessageKind::Error ? QMessageBox::Critical : QMessageBox::Information,
                    Text(caption), Text(text), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString TForm1::OpenDialogFolder() const {
    if (!lastFolder_.isEmpty()) return lastFolder_;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QDir(pictures).exists() ? pictures : QDir::homePath();
}

QString TForm1::ProposedSavePath() const {
    const TPhotoSource source = session_.ResultSource();
    if (!source.path.empty())
        return QString::fromStdU16String(ProposedSaveName(source.path).u16string());
    const std::filesystem::path name = ResultFileName(session_.Accepted().path);
    return QDir(OpenDialogFolder()).filePath(QString::fromStdU16String(name.u16string()));
}

bool TForm1::AskYesNo(const std::string& text, const std::string& caption) {
    if (ui_) return ui_->AskYesNo(text, caption);
    const TCursorPause pause;
    QMessageBox box(QMessageBox::Question, Text(caption), Text(text),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::filesystem::path> TForm1::AskOpenPath(const std::string& title,
                                                         const std::string& filter) {
    if (ui_) return ui_->AskOpenPath(title, filter);
    const TCursorPause pause;
    const QString path =
        QFileDialog::getOpenFileName(this, Text(title), OpenDialogFolder(), QtFilter(filter));
    if (path.isEmpty()) return std::nullopt;
    lastFolder_ = QFileInfo(path).absolutePath();
    return PathOf(path);
}

std::optional<std::filesystem::path> TForm1::AskSavePath(const std::string& title,
                                                         const std::string& filter) {
    if (ui_) return ui_->AskSavePath(title, filter);
    const TCursorPause pause;
    const QString path =
        QFileDialog::getSaveFileName(this, Text(title), ProposedSavePath(), QtFilter(filter),
                                     nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) return std::nullopt;
    lastFolder_ = QFileInfo(path).absolutePath();
    return PathOf(path);
}

}  // namespace corvantis
