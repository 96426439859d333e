#include "ui/mian.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>
#include <QSlider>
#include <QWheelEvent>
#include <QWindow>

#include "core/session/words.h"
#include "ui/batch_launcher.h"
#include "ui/form_parts.h"
#include "ui/words.h"
#include "ui/widgets.h"

namespace corvantis {
namespace {

// Keeps the status line's notice while an operation's own changes of the view arrive, and lets
// it go again however the operation ends (a throw included).
class TNoticeKept {
  public:
    explicit TNoticeKept(bool& keep) : keep_(keep) { keep_ = true; }
    ~TNoticeKept() { keep_ = false; }
    TNoticeKept(const TNoticeKept&) = delete;
    TNoticeKept& operator=(const TNoticeKept&) = delete;

  private:
    bool& keep_;
};

class TWaitCursor {
  public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      detector_(PathOf(QCoreApplication::applicationDirPath())),
      eyeDetector_(PathOf(QCoreApplication::applicationDirPath()), kEyeCascadeFileName),
      separator_(PathOf(QCoreApplication::applicationDirPath())) {
    setObjectName("Form1");
    setWindowTitle(kApplicationTitle);
    setFixedSize(831, 518);
    setAutoFillBackground(true);
    setAcceptDrops(true);
    BuildControls();
    batch_ = new TBatchLauncher(this, *this, findChild<QWidget*>("Panel4"));
    batch_->tell = [this](const QString& words) { ShowNotice(words); };
    batch_->ChooseBackground(chosenBackdrop_);
    // The session ends (log-off, shutdown): the batch stops when asked to save the work, and the
    // program waits for its report before it is ended.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { batch_->Stop(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { batch_->StopAndWait(); });
    // The usual keys for opening and saving.
    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this,
            [this] { RzBmpButton1Click(); });
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            [this] { RzBmpBtnSaveClick(); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated, this,
            [this] { AutoFrame(); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), this), &QShortcut::activated, this,
            [this] { ReplaceBackground(chosenBackdrop_); });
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

void TForm1::FormCreate() {
    Shape1->resize(200, 280);
    workspace_.SetFrameSize({Shape1->width(), Shape1->height()});
    const TPoint origin = workspace_.FrameOrigin();
    Shape1->move(origin.x, origin.y);
    workspace_.SetResultSize({200, 280});
    Image2->resize(200, 280);
    workspace_.SetObserver([this](unsigned changes) { OnWorkspaceChanged(changes); });
    PlaceOnScreen();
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
    UpdateReplaceControls();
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
    replaceFailed_ = false;  // a new photo: 换背景 may well work on it
    // What the photo will give when 自动对齐 frames it.
    ShowNotice(Text(OpeningNotice(*session_.Face(), *session_.PlanForHints(),
                                  workspace_.FrameSize())));
    autoFrame_->setEnabled(true);
    UpdateReplaceControls();
}

void TForm1::UpdateReplaceControls() {
    const bool can = session_.CanAutoFrame();
    replaceButton_->setEnabled(can);
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        swatches_[i]->setEnabled(can);
        swatches_[i]->SetChosen(TBackdrop(i) == chosenBackdrop_);
    }
}

QString TForm1::ReplacedResultNote() const {
    const std::optional<TBackdrop> backdrop = session_.Hints().replacedBackdrop;
    return backdrop ? ReplacedResultWords() : QString();
}

void TForm1::ReplaceBackground(TBackdrop backdrop) {
    Guarded([&] {
        if (!session_.CanAutoFrame()) return Show(NoPhotoMessage());
        chosenBackdrop_ = backdrop;
        batch_->ChooseBackground(backdrop);  // and 批量处理 proposes it
        UpdateReplaceControls();
        TReplaceOutcome outcome;
        {
            const TWaitCursor wait;  // the separation takes a moment
            const TNoticeKept kept(keepNotice_);  // the framing's changes are the replacement's
            outcome = session_.ReplaceBackground(backdrop);
        }
        // Once it failed on this photo, the window stops advising it.
        replaceFailed_ = outcome.result != TReplaceResult::Replaced;
        // What was done and what to look at, or why nothing was.
        ShowNotice(Text(ReplaceNotice(outcome)));
    });
}

void TForm1::Show(const TMessage& message) {
    ShowMessageBox(message.text, message.caption, message.kind);
}

void TForm1::AutoFrame() {
    Guarded([this] {
        if (!session_.CanAutoFrame()) return Show(NoPhotoMessage());
        std::optional<TFraming> f;
        {
            const TNoticeKept kept(keepNotice_);
            f = session_.AutoFrame();
        }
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

void TForm1::OpenGiven(const std::vector<std::filesystem::path>& paths) {
    if (paths.empty()) return;
    std::error_code error;
    if (paths.size() == 1 && !std::filesystem::is_directory(paths.front(), error))
        OpenPhotoGuarded(paths.front());
    else
        batch_->Run(paths);
}

void TForm1::EndOnRequest() {
    batch_->EndThen([] { QCoreApplication::quit(); });
}

void TForm1::OpenPhotoGuarded(const std::optional<std::filesystem::path>& dropped) {
    Guarded([&] {
        const TWaitCursor wait;
        const auto path = dropped ? dropped : AskOpenPath(kOpenTitle, kJpegFilter);
        AfterIntake(path ? session_.OpenFile(*path) : TIntakeOutcome{});
    });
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
        if (saved == TSaveResult::Saved) notice_ = Text(SavedNotice(saved)) + ReplacedResultNote();
        UpdateChecks();
    });
}

void TForm1::RzBmpButton3Click() {
    Guarded([this] {
        if (session_.Crop() == TViewStep::NoPhoto) return Show(NoPhotoMessage());
        if (!workspace_.Result()) return;
        // What the checks say of this crop, and what else may get it refused; after 换背景
        // failed on this photo, not 换背景 again but another photo.
        TPhotoHints hints = session_.Hints();
        const auto wall = [](THint h) { return h == THint::WallColour || h == THint::WallNotPlain; };
        const bool wallAdvice = replaceFailed_ && !hints.result.empty() && wall(hints.result.front());
        if (replaceFailed_) {
            std::erase_if(hints.result, wall);
            hints.verdict = JudgeResult(hints.framing, hints.result);
        }
        QString words =
            Text(ResultNotice(session_.ResultVerdict(), workspace_.Result()->Size(), hints));
        if (wallAdvice) words += NewPhotoForWallWords();
        ShowNotice(words + ReplacedResultNote());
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

QString TForm1::ProposedSavePath() const {
    const TPhotoSource source = session_.ResultSource();
    if (!source.path.empty())
        return QString::fromStdU16String(ProposedSaveName(source.path).u16string());
    const std::filesystem::path name = ResultFileName(session_.Accepted().path);
    return QDir(OpenDialogFolder()).filePath(QString::fromStdU16String(name.u16string()));
}

}  // namespace corvantis
