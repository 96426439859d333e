// The small controls of the main window that Qt has no exact counterpart for.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSlider>
#include <QThread>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "core/framing/workspace.h"

namespace corvantis {

// The line that shows where the keyboard focus is: the link's blue in dots on white, plain on
// the photo, on the coloured pictures and on white alike.
inline const QColor kFocusColour(0, 90, 181);
void DrawFocusLine(QPainter& painter, const QRect& rect);

// The file beside the program; an empty pixmap when it is missing.
QPixmap LoadPicture(const QString& fileName);

// Whether the window's pictures are read on other threads while it builds its controls and finds
// its fonts. Not on Windows: there the MinGW build of the window crashed under Wine with pictures
// read on another thread (a std::thread, std::async or a QThread alike), so it reads them at once.
#ifdef _WIN32
inline constexpr bool kReadPicturesInBackground = false;
#else
inline constexpr bool kReadPicturesInBackground = true;
#endif

// A picture beside the program read on another thread from the moment it is asked for (see
// above): Take() waits for it. Premultiplied; where olive RGB (128, 128, 0) marks the outside, the
// outside is transparent. Null when the file is missing or unreadable.
class TPictureInBackground {
  public:
    TPictureInBackground(const QString& fileName, bool oliveIsTransparent);
    ~TPictureInBackground();
    TPictureInBackground(const TPictureInBackground&) = delete;
    TPictureInBackground& operator=(const TPictureInBackground&) = delete;
    const QPixmap& Take() const;

  private:
    std::unique_ptr<QThread> reader_;  // none where the picture was read at once
    mutable QImage read_;  // written by the reader until it ends
    mutable QPixmap picture_;
    mutable bool taken_ = false;
};
// A Qt image showing the raster's pixels (no copy: valid while the raster lives unchanged).
QImage ImageView(const TRgbRaster& raster);

// A picture beside the program, sharp at every screen scale: at 100 % its file as it is; on a
// screen scaled 125, 150, 175 or 200 % the file drawn for that scale (name@1.25x.png ...
// name@2x.png beside name.png), at other scales the 200 % one brought to the screen's pixels,
// so that nothing is stretched. Where olive RGB (128, 128, 0) marks the outside, the outside is
// transparent.
class TScaledPicture {
  public:
    TScaledPicture(const QString& fileName, bool oliveIsTransparent);
    bool IsNull() const { return Base().isNull(); }
    // The size in the window's coordinates: the 100 % picture's.
    QSize Size() const { return Base().size(); }
    // What to draw at a point for a device pixel ratio: its size in the window's coordinates is
    // Size(), and it has a pixel for every pixel of the screen.
    const QPixmap& For(qreal ratio);

  private:
    // The picture drawn for a scale, premultiplied, or a null image when there is none.
    QImage Load(qreal scale) const;

    const QPixmap& Base() const { return base_.Take(); }

    QString fileName_;
    bool olive_;
    TPictureInBackground base_;
    qreal ratio_ = 0;
    QPixmap scaled_;
};

// A button drawn entirely from its picture, in which olive RGB (128, 128, 0) is transparent.
class TPictureButton : public QAbstractButton {
    Q_OBJECT
  public:
    TPictureButton(const QString& pictureFile, const QString& accessibleText, QWidget* parent);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TScaledPicture picture_;
};

// A small square of a background colour with its name on it (蓝, 红, 白), pressed to choose that
// colour. The chosen one is ringed in dark grey; the focus shows as a dotted line round it. Drawn
// from lines and text, so sharp at every screen scale; half strength while disabled.
class TSwatchButton : public QAbstractButton {
    Q_OBJECT
  public:
    TSwatchButton(QColor colour, const QString& name, const QString& accessibleText,
                  QWidget* parent);
    void SetChosen(bool chosen);
    bool IsChosen() const { return chosen_; }
    QSize sizeHint() const override { return {32, 32}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor colour_;
    bool chosen_ = false;
};

// A label showing a picture from its top-left corner, sharp at every screen scale.
class TPictureLabel : public QLabel {
    Q_OBJECT
  public:
    TPictureLabel(const QString& pictureFile, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TScaledPicture picture_;
};

// An underlined label that acts as a link. Its font says underlined, but the line is drawn
// under the text on the label's last row: the font puts it below a label as low as its text.
class TLinkLabel : public QLabel {
    Q_OBJECT
  public:
    TLinkLabel(const QString& text, QWidget* parent);

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A slider that shows when it has the keyboard focus: the focus line inside its edge.
class TSlider : public QSlider {
    Q_OBJECT
  public:
    TSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Read-only text that shows when it has the keyboard focus: the focus line inside its frame.
class TReadOnlyText : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TReadOnlyText(QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// Whole wheel notches from a wheel's eighths of a degree (120 a notch); a touchpad sends them a
// few at a time, and what is not yet a notch waits for the next event.
class TWheelNotches {
  public:
    int Add(int angleDelta) {
        remainder_ += angleDelta;
        const int notches = remainder_ / 120;
        remainder_ -= notches * 120;
        return notches;
    }

  private:
    int remainder_ = 0;
};

// The photo box: shows the view 1 : 1 from its top-left corner and reports the mouse in its own
// coordinates. Only the part inside the viewport is ever rendered. It also takes the keyboard
// (arrows move, + and - zoom), the wheel and a double-click, and shows a hand that can grab.
class TPhotoBox : public QWidget {
    Q_OBJECT
  public:
    TPhotoBox(const TPhotoWorkspace& workspace, QWidget* viewport);

  signals:
    void mouseDown(QPoint position);
    void mouseMoved(QPoint position);
    void mouseUp();
    void doubleClicked();
    void zoomSteps(int steps);  // + or - one per wheel notch or key press
    void moveBy(QPoint delta);  // arrow keys: one pixel, ten with Shift
    void focusChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    const TPhotoWorkspace& workspace_;
    TWheelNotches wheel_;
};

// What the save checks would say, drawn over the photo: a small square at each sample point,
// pure red where the point would fail, the frame's green where it passes; and a dotted line
// inside the viewport's edge while the photo has the keyboard focus. Transparent everywhere
// else, to the eye and to the mouse.
class TCheckMarks : public QWidget {
    Q_OBJECT
  public:
    struct TMark {
        QPoint at;  // viewport coordinates of the sample point
        bool fails;
    };
    explicit TCheckMarks(QWidget* viewport);
    void SetMarks(std::vector<TMark> marks);
    void SetFocusShown(bool shown);
    const std::vector<TMark>& Marks() const { return marks_; }
    // The square drawn for a mark: 3 x 3 pixels centred on its point.
    static QRect MarkRect(QPoint at) { return {at.x() - 1, at.y() - 1, 3, 3}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<TMark> marks_;
    bool focusShown_ = false;
};

// The preview: the result 1 : 1, or nothing, so that the placeholder beneath shows.
class TResultView : public QWidget {
    Q_OBJECT
  public:
    TResultView(const TPhotoWorkspace& workspace, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const TPhotoWorkspace& workspace_;
};

// A solid 2-pixel line between two points of its parent, drawn above its earlier siblings and
// transparent to the mouse. On a scaled screen it covers whole screen pixels, as many across as
// every other line of the same scale (2 pixels at 100 %, 3 at 125 % and 150 %, 4 at 175 % and
// 200 %), starting at the screen pixel nearest its edge: lines do not come out thinner or
// thicker depending on where a scale rounds their edges.
class TLine : public QWidget {
    Q_OBJECT
  public:
    TLine(QPoint from, QPoint to, QColor colour, QWidget* parent);
    // The line in its parent's coordinates (the widget reaches a pixel further on every side,
    // for the screen pixels it may round to).
    QRect Band() const { return band_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect band_;
};

// A sunken outline of a given colour and width, not filled.
class TOutline : public QWidget {
    Q_OBJECT
  public:
    TOutline(QColor colour, int width, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor colour_;
    int width_;
};

}  // namespace corvantis
