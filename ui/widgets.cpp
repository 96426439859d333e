/*
 * Paints the window's small controls and turns mouse, wheel and key input on them into signals. A
 * picture is read into a QImage by ReadPicture, on another thread where the build allows it,
 * becomes a QPixmap when first taken, and is matched to the screen's ratio by TScaledPicture
 * before a control draws it. The photo box and the preview keep no pixels of their own: both read
 * the TPhotoWorkspace they refer to at each paint, so it has to outlive them. Controls that show
 * the keyboard focus share DrawFocusLine.
 */
#include "ui/widgets.h"
#include "ui/words.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>

namespace corvantis {

// Solid white goes down first and the dots over it, so the gaps between the dots show white. A
// one-pixel pen reaches one pixel past the rectangle's width and height, which is why callers take
// one off the right and bottom: a control 32 wide passes a width of 31 and gets columns 0 to 31.
void DrawFocusLine(QPainter& painter, const QRect& rect) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(rect);
    painter.setPen(QPen(kFocusColour, 1, Qt::DotLine));
    painter.drawRect(rect);
    painter.restore();
}

QImage ImageView(const TRgbRaster& raster) {
    if (raster.IsEmpty()) return {};
    // The row length is passed because QImage would otherwise take rows to start at multiples of
    // four bytes, which three-byte pixels need not do.
    return QImage(raster.Data(), raster.Width(), raster.Height(),
                  static_cast<qsizetype>(raster.RowBytes()), QImage::Format_RGB888);
}

namespace {

QString BesideTheProgram(const QString& fileName) {
    return QCoreApplication::applicationDirPath() + "/" + fileName;
}

// A picture as it is drawn: premultiplied, the olive outside transparent.
QImage ReadPicture(const QString& path, bool oliveIsTransparent) {
    // A QImage and not a QPixmap, since this may run outside the GUI thread.
    QImage image(path);
    if (image.isNull()) return image;
    // Four bytes a pixel from here on, so that the loop below can read and write each one as a
    // QRgb.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (!oliveIsTransparent) return image;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // qRgb sets alpha to 255, so only opaque pixels of exactly this colour match; a blended
        // edge pixel such as (127, 128, 0) stays as it is. Zero is full transparency in the
        // premultiplied format.
        for (int x = 0; x < image.width(); ++x)
            if (row[x] == qRgb(128, 128, 0)) row[x] = 0;
    }
    return image;
}

}  // namespace

QPixmap LoadPicture(const QString& fileName) { return QPixmap(BesideTheProgram(fileName)); }

// Leaves reader_ null when the picture is read at once; Take and the destructor go by that to know
// whether there is a thread to wait for.
TPictureInBackground::TPictureInBackground(const QString& fileName, bool oliveIsTransparent) {
    const QString path = BesideTheProgram(fileName);
    if (!kReadPicturesInBackground) {
        read_ = ReadPicture(path, oliveIsTransparent);
        return;
    }
    // The thread holds this object's address, so the object must stay where it is until the thread
    // ends; the path is captured by value because the local is gone by then. From start() until
    // wait() returns, read_ belongs to the thread.
    reader_.reset(QThread::create(
        [this, path, oliveIsTransparent] { read_ = ReadPicture(path, oliveIsTransparent); }));
    reader_->start();
}

// The thread writes to read_, and a QThread must not be destroyed while it runs, so a picture that
// was never taken is waited for here.
TPictureInBackground::~TPictureInBackground() {
    if (reader_) reader_->wait();
}

// The first call blocks until the reader has ended and makes the pixmap; later calls return the
// same one. To be called in the GUI thread, as QPixmap requires and as taken_ has no lock. A
// missing file is remembered too, as a null pixmap.
const QPixmap& TPictureInBackground::Take() const {
    if (!taken_) {
        if (reader_) reader_->wait();
        picture_ = QPixmap::fromImage(std::move(read_));
        taken_ = true;
    }
    return picture_;
}

TScaledPicture::TScaledPicture(const QString& fileName, bool oliveIsTransparent)
    : fileName_(fileName), olive_(oliveIsTransparent), base_(fileName, oliveIsTransparent) {}

QImage TScaledPicture::Load(qreal scale) const {
    // name@1.5x.png for name.png at 150 %.
    const qsizetype dot = fileName_.lastIndexOf('.');
    // QString::number writes no trailing zeros: 1.25 gives @1.25x and 2 gives @2x. In a name
    // without a dot, left(-1) returns the whole name and the scale goes at its end.
    const QString name = fileName_.left(dot) + "@" + QString::number(scale) + "x" +
                         (dot < 0 ? QString() : fileName_.mid(dot));
    // A missing file comes back as a null image of size 0 x 0 and fails the size check too. For a
    // base of 81 x 30 at 1.25 the file must measure 101 x 38 (101.25 and 37.5 rounded).
    QImage image = ReadPicture(BesideTheProgram(name), olive_);
    // Another picture's file, or one of another size, is not this picture at that scale.
    if (image.size() != QSize(qRound(Base().width() * scale), qRound(Base().height() * scale)))
        return {};
    return image;
}

// Keeps the picture for one ratio, the last asked for other than 1; going back to an earlier ratio
// reads the file again. The reference holds that ratio's picture until a call with another ratio
// replaces it.
const QPixmap& TScaledPicture::For(qreal ratio) {
    const QPixmap& base = Base();
    if (ratio == 1 || base.isNull()) return base;
    if (ratio != ratio_) {
        // Noted before loading, so that a ratio without a file of its own is looked for once and
        // not at every paint.
        ratio_ = ratio;
        QImage image = Load(ratio);
        if (image.isNull()) {
            // A scale drawn for none: the 200 % picture averaged down (or smoothly enlarged).
            const QImage large = Load(2);
            if (large.isNull()) return scaled_ = base;  // stretched, as a last resort
            image = large.scaled(qRound(base.width() * ratio), qRound(base.height() * ratio),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        scaled_ = QPixmap::fromImage(image);
        // Makes the pixmap draw at its pixel size divided by the ratio: 150 x 60 pixels at 1.5
        // cover 100 x 40 in the window.
        scaled_.setDevicePixelRatio(ratio);
    }
    return scaled_;
}

TPictureButton::TPictureButton(const QString& pictureFile, const QString& accessibleText,
                               QWidget* parent)
    : QAbstractButton(parent), picture_(pictureFile, true) {
    setAccessibleName(accessibleText);
    setToolTip(accessibleText);
    // Drawn by paintEvent when the picture is missing.
    setText(accessibleText);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

// Asks for the picture's size, and so waits for its reader if that is still at work.
QSize TPictureButton::sizeHint() const {
    return picture_.IsNull() ? QSize(80, 30) : picture_.Size();
}

void TPictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPoint offset = isDown() ? QPoint(1, 1) : QPoint(0, 0);
    if (picture_.IsNull()) {
        // Without its picture the button still says what it does.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.drawText(rect().translated(offset), Qt::AlignCenter, text());
    } else {
        if (!isEnabled()) painter.setOpacity(0.5);
        painter.drawPixmap(offset, picture_.For(devicePixelRatioF()));
    }
    if (hasFocus()) {
        painter.setOpacity(1);
        // Three pixels stay free on each side: in a button 100 wide the line runs from column 3 to
        // column 96. It moves with the picture while the button is pressed.
        DrawFocusLine(painter, rect().adjusted(3, 3, -4, -4).translated(offset));
    }
}

TSwatchButton::TSwatchButton(QColor colour, const QString& name, const QString& accessibleText,
                             QWidget* parent)
    : QAbstractButton(parent), colour_(colour) {
    setText(name);
    setAccessibleName(accessibleText);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TSwatchButton::SetChosen(bool chosen) {
    if (chosen == chosen_) return;
    chosen_ = chosen;
    update();
}

// The layers fit one inside the other. In a swatch of 32 pixels, counted from the edge, the focus
// lines take pixels 0 and 1, the ring of the chosen colour 2 and 3, pixel 4 stays free and the
// patch's edge is pixel 5.
void TSwatchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    const QPointF offset = isDown() ? QPointF(1, 1) : QPointF(0, 0);
    // The colour, edged a little darker (white against the white panel: in grey).
    const bool light = colour_.lightness() > 200;
    // The half pixel puts the middle of the one-pixel pen on the middle of a pixel, so that the
    // straight edges stay crisp under antialiasing.
    const QRectF patch = QRectF(rect()).adjusted(5.5, 5.5, -5.5, -5.5).translated(offset);
    // White has lightness 255 and gets a grey edge and dark text; pure red, at about 128, gets a
    // darker red edge and white text.
    painter.setPen(QPen(light ? QColor(150, 150, 150) : colour_.darker(140), 1));
    painter.setBrush(colour_);
    painter.drawRoundedRect(patch, 3, 3);
    painter.setPen(light ? QColor(70, 70, 70) : Qt::white);
    painter.setFont(font());
    painter.drawText(patch, Qt::AlignCenter, text());
    if (chosen_) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(50, 50, 50), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 5, 5);
    }
    if (hasFocus()) {
        // Two dotted rows: a line of one pixel alone is lost round so small a control.
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Undoes the half strength of a disabled swatch for the focus lines.
        painter.setOpacity(1);
        DrawFocusLine(painter, rect().adjusted(0, 0, -1, -1));
        DrawFocusLine(painter, rect().adjusted(1, 1, -2, -2));
    }
}

TPictureLabel::TPictureLabel(const QString& pictureFile, QWidget* parent)
    : QLabel(parent), picture_(pictureFile, false) {}

// QLabel's own painting is not called, so a text or frame set on this label would not show.
void TPictureLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), picture_.For(devicePixelRatioF()));
}

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Only the underline is its own: the rest follows the window's font, also when set later.
    QFont underlined;
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont plain = font();
    plain.setUnderline(false);
    painter.setFont(plain);
    painter.setPen(palette().color(foregroundRole()));
    // QLabel's indent is -1 unless set, which counts as none here.
    const QRect text = rect().adjusted(indent() > 0 ? indent() : 0, 0, 0, 0);
    painter.drawText(text, static_cast<int>(alignment()), this->text());
    // Measured without the underline, as drawn, and cut to the room there is, so that the line
    // ends with the text or at the label's edge.
    const int width = std::min(QFontMetrics(plain).horizontalAdvance(this->text()), text.width());
    painter.fillRect(QRect(text.left(), height() - 1, width, 1), palette().color(foregroundRole()));
}

// Letting go outside the label sends nothing, so a press can be taken back by dragging away.
void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TSlider::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    DrawFocusLine(painter, rect().adjusted(0, 0, -1, -1));
}

TReadOnlyText::TReadOnlyText(QWidget* parent) : QPlainTextEdit(parent) { setReadOnly(true); }

void TReadOnlyText::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    if (!hasFocus()) return;
    // The text area is painted on the viewport, not on the widget itself, so the painter has to be
    // opened there.
    QPainter painter(viewport());
    DrawFocusLine(painter, viewport()->rect().adjusted(0, 0, -1, -1));
}

void TReadOnlyText::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    // The focus line runs round the whole viewport, so all of it is painted again when the focus
    // comes or goes.
    viewport()->update();
}

void TReadOnlyText::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    viewport()->update();
}

TPhotoBox::TPhotoBox(const TPhotoWorkspace& workspace, QWidget* viewport)
    : QWidget(viewport), workspace_(workspace) {
    // paintEvent may return without drawing or fill only part of the box, so Qt must not take the
    // box to cover what lies behind it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(WindowText(TWindowText::PhotoName));
}

// Renders the exposed part afresh at each paint and keeps nothing, so a changed view shows after
// an update() alone. Without a view the box stays blank.
void TPhotoBox::paintEvent(QPaintEvent* event) {
    const auto& view = workspace_.View();
    if (!view || view->IsEmpty()) return;
    // Only what lies inside both the exposed area and the viewport is built.
    const QRect inViewport = QRect(mapFromParent(QPoint(0, 0)), parentWidget()->size());
    // With the box at (-200, -100) in a viewport of 300 x 400, the visible part starts at (200,
    // 100) in the box and is 300 x 400 large. The last rectangle keeps the area inside the view
    // where the box is larger than it.
    const QRect area = event->rect() & inViewport & QRect(0, 0, view->Width(), view->Height());
    if (area.isEmpty()) return;
    // The area lies inside the view, so every pixel is written: no need to clear it first.
    TRgbRaster pixels = TRgbRaster::MakeUninitialised(area.width(), area.height());
    // The far corner is one past the last pixel, hence left + width: QRect::right() would give the
    // last pixel itself.
    view->RenderInto(
        pixels, {0, 0},
        {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
    QPainter painter(this);
    // The image borrows the raster's memory, so pixels has to live until the drawing is done.
    painter.drawImage(area.topLeft(), ImageView(pixels));
}

// Sent for every button. Positions count from the box's own corner, so the same screen point reads
// differently once the box has moved.
void TPhotoBox::mousePressEvent(QMouseEvent* event) {
    setCursor(Qt::ClosedHandCursor);
    emit mouseDown(event->position().toPoint());
}

void TPhotoBox::mouseMoveEvent(QMouseEvent* event) { emit mouseMoved(event->position().toPoint()); }

void TPhotoBox::mouseReleaseEvent(QMouseEvent*) {
    setCursor(Qt::OpenHandCursor);
    emit mouseUp();
}

void TPhotoBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this instead of the second press: it begins a drag as every press does, and
    // the drag goes on from wherever the framing puts the photo.
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

void TPhotoBox::wheelEvent(QWheelEvent* event) {
    // Angles of 50, 50 and 50 give 0, 0 and 1 notch, with 30 kept for the next event.
    const int notches = wheel_.Add(event->angleDelta().y());
    if (notches != 0) emit zoomSteps(notches);
    // Accepted even before a notch is full, so that the widgets behind do not take part of the
    // same turn as theirs.
    event->accept();
}

void TPhotoBox::keyPressEvent(QKeyEvent* event) {
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    switch (event->key()) {
        case Qt::Key_Left: emit moveBy({-step, 0}); break;
        case Qt::Key_Right: emit moveBy({step, 0}); break;
        case Qt::Key_Up: emit moveBy({0, -step}); break;
        case Qt::Key_Down: emit moveBy({0, step}); break;
        case Qt::Key_Plus:
        // On many keyboards + is Shift and =, so = zooms in without Shift; likewise _ is - with
        // Shift held.
        case Qt::Key_Equal: emit zoomSteps(1); break;
        case Qt::Key_Minus:
        case Qt::Key_Underscore: emit zoomSteps(-1); break;
        // Returns before the accept below: QWidget ignores the key, which lets it go on to the
        // parent.
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void TPhotoBox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The box draws no focus line itself; TCheckMarks has one, switched by SetFocusShown.
    emit focusChanged();
}

void TPhotoBox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    emit focusChanged();
}

TCheckMarks::TCheckMarks(QWidget* viewport) : QWidget(viewport) {
    // The size is taken once, at construction.
    setGeometry(viewport->rect());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

// Marks are compared place by place, so the same marks in another order count as changed.
void TCheckMarks::SetMarks(std::vector<TMark> marks) {
    // Only the squares that change are painted again: a drag step costs next to nothing more.
    QRegion changed;
    const std::size_t n = std::max(marks.size(), marks_.size());
    for (std::size_t i = 0; i < n; ++i) {
        const bool same = i < marks.size() && i < marks_.size() && marks[i].at == marks_[i].at &&
                          marks[i].fails == marks_[i].fails;
        if (same) continue;
        // Both the new and the old square are needed, the old one to be wiped. A mark going from
        // (10, 10) to (12, 10) repaints columns 9 to 13; when five marks become three, the last
        // two add their old squares alone.
        if (i < marks.size()) changed += MarkRect(marks[i].at);
        if (i < marks_.size()) changed += MarkRect(marks_[i].at);
    }
    marks_ = std::move(marks);
    if (!changed.isEmpty()) update(changed);
}

void TCheckMarks::SetFocusShown(bool shown) {
    if (shown == focusShown_) return;
    focusShown_ = shown;
    update();
}

void TCheckMarks::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (const TMark& m : marks_)
        painter.fillRect(MarkRect(m.at), m.fails ? QColor(255, 0, 0) : QColor(0, 128, 0));
    if (focusShown_) DrawFocusLine(painter, rect().adjusted(0, 0, -1, -1));
}

TResultView::TResultView(const TPhotoWorkspace& workspace, QWidget* parent)
    : QWidget(parent), workspace_(workspace) {}

void TResultView::paintEvent(QPaintEvent*) {
    const auto& result = workspace_.Result();
    if (!result) return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), ImageView(*result));
}

// The points must share an x or a y and run left to right or top to bottom, as the length is to
// minus from. (10, 20) to (110, 20) gives a band at (10, 19) of 100 x 2; (10, 20) to (10, 80) one
// at (9, 20) of 2 x 60.
TLine::TLine(QPoint from, QPoint to, QColor colour, QWidget* parent) : QWidget(parent) {
    // Two pixels wide, on the line and the pixel row (or column) before it.
    band_ = from.y() == to.y() ? QRect(from.x(), from.y() - 1, to.x() - from.x(), 2)
                               : QRect(from.x() - 1, from.y(), 2, to.y() - from.y());
    // The extra pixel on every side keeps paintEvent's rounding from being clipped.
    setGeometry(band_.adjusted(-1, -1, 1, 1));
    // The palette holds the colour; paintEvent reads it back from there.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QTransform toDevice = painter.deviceTransform();
    const qreal scale = toDevice.m11();
    // Seen from the widget the band starts at (1, 1), because of the margin; mapped, it is in
    // screen pixels. At 125 % a top edge 19 down the window falls at 23.75, so the line starts on
    // row 24 and, 3 across, covers rows 24 to 26.
    const QRectF band = toDevice.mapRect(QRectF(band_.translated(-pos())));
    // The same number of screen pixels across for every line at this scale, from the pixel
    // nearest the line's edge; along it, from the pixel nearest one end to that nearest the other.
    const int across = std::max(1, qRound(2 * scale));
    const bool horizontal = band_.width() > band_.height();
    const int left = qRound(band.left()), top = qRound(band.top());
    // Each end is rounded by itself and the length taken from the two, so lines that meet at a
    // point also meet on the screen.
    const QRect pixels = horizontal ? QRect(left, top, qRound(band.right()) - left, across)
                                    : QRect(left, top, across, qRound(band.bottom()) - top);
    // The painter applies the scale once more, so the whole-pixel rectangle is first taken back to
    // window coordinates.
    painter.fillRect(toDevice.inverted().mapRect(QRectF(pixels)),
                     palette().color(QPalette::Window));
}

TOutline::TOutline(QColor colour, int width, QWidget* parent)
    : QWidget(parent), colour_(colour), width_(width) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// One-pixel rectangles, each a pixel further in, so the outline grows inwards and stays inside the
// widget: a width of 2 fills pixels 0 and 1 from each edge.
void TOutline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < width_; ++i) {
        painter.setPen(colour_);
        painter.drawRect(rect().adjusted(i, i, -1 - i, -1 - i));
    }
}

}  // namespace corvantis
