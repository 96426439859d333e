#include "ui/widgets.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace corvantis {

QPixmap LoadPicture(const QString& fileName) {
    return QPixmap(QCoreApplication::applicationDirPath() + "/" + fileName);
}

QImage ImageView(const TRgbRaster& raster) {
    if (raster.IsEmpty()) return {};
    return QImage(raster.Data(), raster.Width(), raster.Height(),
                  static_cast<qsizetype>(raster.RowBytes()), QImage::Format_RGB888);
}

TPictureButton::TPictureButton(const QString& pictureFile, const QString& accessibleText,
                               QWidget* parent)
    : QAbstractButton(parent), picture_(LoadPicture(pictureFile)) {
    if (!picture_.isNull())
        picture_.setMask(picture_.createMaskFromColor(QColor(128, 128, 0), Qt::MaskInColor));
    setAccessibleName(accessibleText);
    setToolTip(accessibleText);
    setText(accessibleText);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize TPictureButton::sizeHint() const {
    return picture_.isNull() ? QSize(80, 30) : picture_.size();
}

void TPictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPoint offset = isDown() ? QPoint(1, 1) : QPoint(0, 0);
    if (picture_.isNull()) {
        // Without its picture the button still says what it does.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.drawText(rect().translated(offset), Qt::AlignCenter, text());
    } else {
        if (!isEnabled()) painter.setOpacity(0.5);
        painter.drawPixmap(offset, picture_);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

TPhotoBox::TPhotoBox(const TPhotoWorkspace& workspace, QWidget* viewport)
    : QWidget(viewport), workspace_(workspace) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TPhotoBox::paintEvent(QPaintEvent* event) {
    const auto& view = workspace_.View();
    if (!view || view->IsEmpty()) return;
    // Only what lies inside both the exposed area and the viewport is built.
    const QRect inViewport = QRect(mapFromParent(QPoint(0, 0)), parentWidget()->size());
    const QRect area = event->rect() & inViewport & QRect(0, 0, view->Width(), view->Height());
    if (area.isEmpty()) return;
    // The area lies inside the view, so every pixel is written: no need to clear it first.
    TRgbRaster pixels = TRgbRaster::MakeUninitialised(area.width(), area.height());
    view->RenderInto(
        pixels, {0, 0},
        {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
    QPainter painter(this);
    painter.drawImage(area.topLeft(), ImageView(pixels));
}

void TPhotoBox::mousePressEvent(QMouseEvent* event) { emit mouseDown(event->position().toPoint()); }

void TPhotoBox::mouseMoveEvent(QMouseEvent* event) { emit mouseMoved(event->position().toPoint()); }

void TPhotoBox::mouseReleaseEvent(QMouseEvent*) { emit mouseUp(); }

TResultView::TResultView(const TPhotoWorkspace& workspace, QWidget* parent)
    : QWidget(parent), workspace_(workspace) {}

void TResultView::paintEvent(QPaintEvent*) {
    const auto& result = workspace_.Result();
    if (!result) return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), ImageView(*result));
}

TLine::TLine(QPoint from, QPoint to, QColor colour, QWidget* parent) : QWidget(parent) {
    // Two pixels wide, on the line and the pixel row (or column) before it.
    const QRect geometry = from.y() == to.y() ? QRect(from.x(), from.y() - 1, to.x() - from.x(), 2)
                                              : QRect(from.x() - 1, from.y(), 2, to.y() - from.y());
    setGeometry(geometry);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

TOutline::TOutline(QColor colour, int width, QWidget* parent)
    : QWidget(parent), colour_(colour), width_(width) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TOutline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < width_; ++i) {
        painter.setPen(colour_);
        painter.drawRect(rect().adjusted(i, i, -1 - i, -1 - i));
    }
}

}  // namespace corvantis
