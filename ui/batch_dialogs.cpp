/*
 * Builds the window that asks for a batch's photos, results folder, background and subfolders, and
 * the one that shows the counts afterwards. The first holds a choice together with the survey of
 * its inputs; a changed folder or subfolder tick is written to that state and Update then redraws
 * the widgets from it. A click on a background only stores the value, since nothing else shown
 * depends on it. Asking for a folder and opening the results go through function members that the
 * constructors fill in, and the buttons look them up when clicked.
 */
#include "ui/batch_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <system_error>

#include "batch/job_list.h"
#include "ui/form_parts.h"
#include "ui/words.h"

namespace corvantis {
namespace fs = std::filesystem;
namespace {

// True only for a folder: an empty path, a plain file or a path that cannot be read all give
// false, without an exception for the file system error.
bool Exists(const fs::path& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

// A square of a colour, to tell the rows apart at a glance.
QPixmap Square(QColor colour, QWidget* on) {
    // The pixmap is sized in device pixels but drawn in logical ones. At a ratio of 1.5 it holds
    // 18 by 18 pixels and still takes 12 by 12 in the layout, so it stays sharp on scaled screens.
    const qreal ratio = on->devicePixelRatioF();
    QPixmap square(QSize(12, 12) * ratio);
    square.setDevicePixelRatio(ratio);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setPen(colour.darker(130));
    painter.setBrush(colour);
    // The half-unit offset centres the one-unit outline on whole units, so it covers 0 to 12 and
    // is not cut off at the edges.
    painter.drawRect(QRectF(0.5, 0.5, 11, 11));
    return square;
}

QColor RowColour(TSummaryRow row) {
    switch (row) {
        case TSummaryRow::Ready: return {46, 125, 50};
        case TSummaryRow::Look: return {230, 162, 0};
        case TSummaryRow::NewPhoto:
        case TSummaryRow::Refused: return {198, 40, 40};
        case TSummaryRow::Failed:
        case TSummaryRow::Skipped:
        // The rows that judge no photo leave the switch and share the grey below.
        case TSummaryRow::NotProcessed: break;
    }
    return {150, 150, 150};
}

}  // namespace

TPathLabel::TPathLabel(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // The width comes from the layout and not from the text, which is shortened to fit whatever
    // room there is.
    setMinimumWidth(380);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TPathLabel::SetPath(const QString& path) {
    // The full path is kept apart from the shown text, because a shortened text could not grow
    // back when the label gets wider. The tooltip gives it whole.
    path_ = path;
    setToolTip(path);
    Fit();
}

void TPathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Fit();
}

// Shortens path_ to the width inside the frame, less the margin on both sides and 4 pixels to
// spare: 378 pixels with no margin leave 374 for the text. It has to run after each change of path
// or size.
void TPathLabel::Fit() {
    // A long path keeps its start (the drive) and its end (the folder's own name).
    const int room = contentsRect().width() - 2 * margin() - 4;
    setText(fontMetrics().elidedText(path_, Qt::ElideMiddle, room));
}

std::optional<fs::path> AskFolderDialog(QWidget* parent, const QString& title,
                                        const QString& start) {
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::ReadOnly, false);  // its new-folder button stays
    // Cancelling and an empty selection both come back as nullopt, which callers take as "leave
    // the choice as it is".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString folder = dialog.selectedFiles().front();
    if (folder.isEmpty()) return std::nullopt;
    return PathOf(folder);
}

QString PicturesFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The system may name a pictures folder that was never made, so it has to exist as well;
    // otherwise the home folder is the start.
    return !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
}

TBatchDialog::TBatchDialog(const TBatchChoice& proposed, const TPhotoSurvey& survey,
                           QWidget* parent)
    : QDialog(parent), choice_(proposed), survey_(survey) {
    setObjectName("BatchDialog");
    setWindowTitle(BatchText(TBatchText::Title));
    // Both browse methods ask through this member, so replacing it changes how either folder is
    // asked for.
    askFolder = [this](const QString& title, const QString& start) {
        return AskFolderDialog(this, title, start);
    };
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Chosen with 浏览…, so that it is always a folder.
    auto addRow = [&](int row, TBatchText label, TPathLabel*& field, const char* name,
                      void (TBatchDialog::*browse)()) {
        grid->addWidget(new QLabel(BatchText(label)), row, 0);
        // The field is a reference to the member pointer, so this assignment is what sets photos_
        // or out_ for Update to use later.
        field = new TPathLabel;
        field->setObjectName(name);
        grid->addWidget(field, row, 1);
        auto* button = new QPushButton(BatchText(TBatchText::Browse));
        button->setObjectName(QString(name) + "Browse");
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // open a folder dialog instead of starting the batch.
        button->setAutoDefault(false);
        browse_.push_back(button);
        connect(button, &QPushButton::clicked, this, browse);
        grid->addWidget(button, row, 2);
    };
    addRow(0, TBatchText::PhotosLabel, photos_, "BatchPhotos", &TBatchDialog::BrowsePhotos);
    found_ = new QLabel;
    found_->setObjectName("BatchFound");
    grid->addWidget(found_, 1, 1, 1, 2);
    subfolders_ = new QCheckBox;
    subfolders_->setObjectName("BatchSubfolders");
    // Runs for the user's own ticks. Update blocks the box's signals while it sets the box, so a
    // redraw does not come back here and overwrite the choice.
    connect(subfolders_, &QCheckBox::toggled, this, [this](bool on) {
        choice_.subfolders = on;
        Update();
    });
    grid->addWidget(subfolders_, 2, 1, 1, 2);
    addRow(3, TBatchText::OutLabel, out_, "BatchOut", &TBatchDialog::BrowseOut);

    grid->addWidget(new QLabel(BatchText(TBatchText::BackgroundLabel)), 4, 0);
    auto* colours = new QHBoxLayout;
    backgrounds_ = new QButtonGroup(this);
    // The index is also the button's id, so options and names must keep the same order and length
    // as the loop's count. The first entry, without a value, keeps each photo's own background.
    const std::optional<TBackdrop> options[] = {std::nullopt, TBackdrop::Blue, TBackdrop::Red,
                                                TBackdrop::White};
    const char* names[] = {"BatchKeepBackground", "BatchBlue", "BatchRed", "BatchWhite"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(BackgroundChoiceWords(options[i]));
        button->setObjectName(names[i]);
        if (options[i]) {
            const TRgb c = BackdropColour(*options[i]);
            button->setIcon(QIcon(Square(QColor(c.r, c.g, c.b), this)));
        }
        backgrounds_->addButton(button, i);
        colours->addWidget(button);
        // Two empty optionals compare equal, so a choice without a background ticks the first
        // button.
        if (options[i] == choice_.background) button->setChecked(true);
    }
    colours->addStretch(1);
    // The lambda holds its own copy of the array, since the local one is gone once the constructor
    // returns. The signal comes from user clicks only, not from setChecked.
    connect(backgrounds_, &QButtonGroup::idClicked, this, [this, options](int id) {
        choice_.background = options[id];
    });
    grid->addLayout(colours, 4, 1, 1, 2);

    total_ = new QLabel;
    total_->setObjectName("BatchTotal");
    problem_ = new QLabel;
    problem_->setObjectName("BatchProblem");
    problem_->setStyleSheet("color: #b00000");
    problem_->setWordWrap(true);
    // After a refusal of the results' folder, the proposal a click away (the folder dialog makes
    // no folder that does not exist yet).
    proposal_ = new QPushButton;
    proposal_->setObjectName("BatchUseProposal");
    proposal_->setAutoDefault(false);
    // The proposal is worked out again at the click, so it follows the inputs chosen by then.
    connect(proposal_, &QPushButton::clicked, this,
            [this] { SetOutFolder(DefaultOutputFolder(choice_.inputs)); });
    auto* buttons = new QDialogButtonBox;
    start_ = buttons->addButton(BatchText(TBatchText::Start), QDialogButtonBox::AcceptRole);
    start_->setObjectName("BatchStart");
    start_->setDefault(true);
    auto* cancel = buttons->addButton(BatchText(TBatchText::Cancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName("BatchCancel");
    // Asked once more at the moment of starting, because folders on disk may have changed since
    // Update last set the button's state.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Problem() == TChoiceProblem::None) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addWidget(total_);
    auto* refused = new QHBoxLayout;
    refused->addWidget(problem_, 1);
    refused->addWidget(proposal_);
    layout->addLayout(refused);
    layout->addWidget(buttons);
    // Has to come after all the widgets are made, since Update writes to them through their member
    // pointers.
    Update();
    // Nothing chosen yet: the first thing to do has the focus.
    if (choice_.inputs.empty()) browse_.front()->setFocus();
}

// Replaces the whole choice with a fresh proposal: the results folder and the subfolder tick are
// set anew, and only the background is carried over. The survey comes first because the proposal
// reads it.
void TBatchDialog::SetPhotosFolder(const fs::path& folder) {
    const std::optional<TBackdrop> background = choice_.background;
    survey_ = SurveyPhotos({folder});
    choice_ = ProposeChoice({folder}, survey_, background);
    Update();
}

void TBatchDialog::SetOutFolder(const fs::path& folder) {
    choice_.out = folder;
    Update();
}

void TBatchDialog::BrowsePhotos() {
    // With nothing chosen this is an empty path, which Exists turns down, so the dialog opens in
    // the pictures folder.
    const fs::path now = PhotosFolder(choice_.inputs);
    const auto folder = askFolder(BatchText(TBatchText::PhotosDialog),
                                  Exists(now) ? QtPath(now) : PicturesFolder());
    if (folder) SetPhotosFolder(*folder);
}

void TBatchDialog::BrowseOut() {
    // From the folder itself where it exists already, else from where it would be made.
    fs::path start = choice_.out;
    // Each step is tried only if the one before is no existing folder. For a results folder "a/b"
    // not made yet, the dialog opens in "a"; if that is missing too, in the photos' folder, and
    // last in the pictures folder.
    if (!Exists(start)) start = start.parent_path();
    if (!Exists(start)) start = PhotosFolder(choice_.inputs);
    const auto folder = askFolder(BatchText(TBatchText::OutDialog),
                                  Exists(start) ? QtPath(start) : PicturesFolder());
    if (folder) SetOutFolder(*folder);
}

// Brings the widgets into line with choice_ and survey_. Code that changes either of them, apart
// from the background, must call this afterwards, or the texts and the start button go stale.
void TBatchDialog::Update() {
    // True only for a single input that is an existing folder. Dropped photos, and several inputs
    // together, show the folder given by PhotosFolder and hide the subfolder box.
    const bool folder = choice_.inputs.size() == 1 && Exists(choice_.inputs.front());
    photos_->SetPath(choice_.inputs.empty()
                         ? QString()
                         : folder ? ShownFolderWords(choice_.inputs.front())
                                  : ShownFolderWords(PhotosFolder(choice_.inputs)));
    found_->setText(choice_.inputs.empty() ? QString() : PhotosFoundWords(survey_, folder));
    found_->setVisible(!choice_.inputs.empty());
    {
        // Without the blocker, setChecked could fire toggled, which writes choice_.subfolders and
        // calls Update again from within itself.
        const QSignalBlocker quiet(subfolders_);
        subfolders_->setText(SubfoldersWords(survey_));
        subfolders_->setEnabled(survey_.inSubfolders > 0);
        subfolders_->setChecked(choice_.subfolders && survey_.inSubfolders > 0);
        subfolders_->setVisible(folder);  // dropped photos have none; nothing chosen, nothing to say
    }
    out_->SetPath(ShownFolderWords(choice_.out));
    const TChoiceProblem problem = Problem();
    // With 10 photos in the folder and 4 below it, this says 14 while subfolders are taken and 10
    // otherwise.
    total_->setText(choice_.inputs.empty() ? QString()
                                           : TotalWords(survey_.Taken(choice_.subfolders)));
    problem_->setText(ChoiceProblemWords(problem));
    problem_->setVisible(problem != TChoiceProblem::None);
    start_->setEnabled(problem == TChoiceProblem::None);
    // Offered only for this problem, where another results folder is the remedy.
    proposal_->setVisible(problem == TChoiceProblem::OutIsPhotosFolder);
    proposal_->setText(UseProposalWords(DefaultOutputFolder(choice_.inputs)));
}

TBatchSummaryDialog::TBatchSummaryDialog(const TBatchSummary& summary, QWidget* parent)
    : QDialog(parent) {
    setObjectName("BatchSummary");
    // Only the two paths are copied, for the clicks that come later. The outcomes are read from
    // the argument while the window is built, so the rest of summary_ stays at its defaults and
    // must not be relied on.
    summary_.outFolder = summary.outFolder;
    summary_.reportHtml = summary.reportHtml;
    openReport = [](const fs::path& report) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QtPath(report)));
    };
    openFolder = [](const fs::path& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QtPath(folder)));
    };
    setWindowTitle(SummaryTitle(summary.report.stopped));
    const TTierCounts n = CountTiers(summary.report.outcomes);
    auto* layout = new QVBoxLayout(this);
    // Rows left out below have a count of zero, so the numbers shown still add up to this total.
    auto* heading = new QLabel(SummaryHeading(n.Total()));
    heading->setObjectName("SummaryHeading");
    layout->addWidget(heading);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setColumnMinimumWidth(0, 16);
    // The order here is the order on screen.
    const std::pair<TSummaryRow, std::size_t> rows[] = {
        {TSummaryRow::Ready, n.ready},       {TSummaryRow::Look, n.look},
        {TSummaryRow::NewPhoto, n.newPhoto}, {TSummaryRow::Refused, n.refused},
        {TSummaryRow::Failed, n.failed},     {TSummaryRow::Skipped, n.skipped},
        {TSummaryRow::NotProcessed, n.notProcessed}};
    // Counts the rows laid out, not those looked at, so a row left out leaves no gap: with nothing
    // refused but 2 failed, the failed photos come right after the tiers, in grid row 3.
    int at = 0;
    for (const auto& [row, count] : rows) {
        // The three tiers always; what kept photos from being saved only where it did.
        const bool tier = row == TSummaryRow::Ready || row == TSummaryRow::Look ||
                          row == TSummaryRow::NewPhoto;
        if (!tier && count == 0) continue;
        auto* square = new QLabel;
        square->setPixmap(Square(RowColour(row), this));
        grid->addWidget(square, at, 0);
        auto* name = new QLabel(SummaryRowName(row));
        grid->addWidget(name, at, 1);
        auto* number = new QLabel(SummaryCount(count));
        // Named after the row's enum value and not its place in the grid, so the name stays the
        // same whichever rows are left out.
        number->setObjectName(QString("SummaryCount%1").arg(int(row)));
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(number, at, 2);
        // A tier no photo is in reads as empty at a glance.
        name->setEnabled(count > 0);
        number->setEnabled(count > 0);
        ++at;
    }
    // An empty fourth column takes the spare width, which keeps the numbers close to their names.
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    layout->addSpacing(6);
    auto* where = new QLabel(SummaryFolderWords(summary.outFolder));
    where->setObjectName("SummaryFolder");
    where->setWordWrap(true);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(where);

    auto* buttons = new QDialogButtonBox;
    auto* report = buttons->addButton(BatchText(TBatchText::OpenReport), QDialogButtonBox::ActionRole);
    report->setObjectName("SummaryOpenReport");
    // An empty path means there is no report to open; the close button then becomes the default
    // for Enter in its place.
    report->setEnabled(!summary.reportHtml.empty());
    connect(report, &QPushButton::clicked, this, [this] { openReport(summary_.reportHtml); });
    auto* folder = buttons->addButton(BatchText(TBatchText::OpenFolder), QDialogButtonBox::ActionRole);
    folder->setObjectName("SummaryOpenFolder");
    // Checked once, when the window is built; a folder made or removed later does not change the
    // button.
    folder->setEnabled(Exists(summary.outFolder));
    connect(folder, &QPushButton::clicked, this, [this] { openFolder(summary_.outFolder); });
    auto* close = buttons->addButton(BatchText(TBatchText::Close), QDialogButtonBox::RejectRole);
    close->setObjectName("SummaryClose");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    (summary.reportHtml.empty() ? close : report)->setDefault(true);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

}  // namespace corvantis
