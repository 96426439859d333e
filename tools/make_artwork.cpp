// Draws the program's pictures (banner, picture buttons, usage picture, icon) into a folder:
//   make_artwork data
// The output depends only on this file and the WenQuanYi Zen Hei font (fonts-wqy-zenhei). Each
// picture the window shows is drawn for the screen scales Windows offers: as it looks at 100 %
// (name.png) and at 125, 150, 175 and 200 % (name@1.25x.png ... name@2x.png), each with the
// screen's own pixels, so that nothing is stretched.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <vector>

namespace {

const QColor kOlive(128, 128, 0);  // transparent in picture buttons

QFont Font(int pixelSize, bool bold = false) {
    QFont font("WenQuanYi Zen Hei");
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QImage Transparent(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// An image of a picture of size (width, height) drawn `scale` times as large (rounded to whole
// pixels), and its painter drawing in the picture's own coordinates. At scale 1 the painter is
// left as it is, so that the 100 % pictures stay exactly what they have always been.
QImage Scaled(QImage::Format format, int width, int height, double scale) {
    QImage image(qRound(width * scale), qRound(height * scale), format);
    if (format == QImage::Format_ARGB32_Premultiplied) image.fill(Qt::transparent);
    return image;
}
void Begin(QPainter& p, double scale) {
    if (scale != 1) p.scale(scale, scale);
}

// Flattens onto white, where the window shows the buttons, and marks the outside olive.
QImage OnOlive(const QImage& drawn) {
    QImage out(drawn.size(), QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = QColor::fromRgba(drawn.pixel(x, y));
            if (c.alpha() < 24) {
                out.setPixelColor(x, y, kOlive);
                continue;
            }
            const double a = c.alphaF();
            out.setPixelColor(x, y,
                              QColor::fromRgbF(c.redF() * a + (1 - a), c.greenF() * a + (1 - a),
                                               c.blueF() * a + (1 - a)));
        }
    return out;
}

void Arrow(QPainter& p, QPointF centre, double size, bool right, QColor colour) {
    QPainterPath path;
    const double d = right ? 1 : -1;
    path.moveTo(centre + QPointF(-0.45 * size * d, -0.45 * size));
    path.lineTo(centre + QPointF(0.55 * size * d, 0));
    path.lineTo(centre + QPointF(-0.45 * size * d, 0.45 * size));
    path.closeSubpath();
    p.fillPath(path, colour);
}

QImage RoundedButton(QSize size, QColor top, QColor bottom, const QString& label, bool arrowRight,
                     bool circle, double scale) {
    QImage image = Scaled(QImage::Format_ARGB32_Premultiplied, size.width(), size.height(), scale);
    QPainter p(&image);
    Begin(p, scale);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(1, 1, size.width() - 2, size.height() - 2);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(QPen(bottom.darker(130), 1));
    p.setBrush(fill);
    p.drawRoundedRect(body, size.height() / 2.0 - 2, size.height() / 2.0 - 2);
    // A soft highlight on the upper half.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 50));
    p.drawRoundedRect(QRectF(4, 3, size.width() - 8, size.height() / 2.0 - 3), 6, 6);

    const double r = size.height() / 2.0 - 6;
    const QPointF centre(arrowRight ? size.width() - r - 7 : r + 7, size.height() / 2.0);
    if (circle) {
        p.setBrush(Qt::white);
        p.drawEllipse(centre, r, r);
        Arrow(p, centre, r * 1.1, arrowRight, bottom);
    } else {
        Arrow(p, centre, r * 1.2, arrowRight, Qt::white);
    }
    QRectF text = body;
    if (arrowRight)
        text.setRight(centre.x() - r - 2);
    else
        text.setLeft(centre.x() + r + 2);
    p.setPen(Qt::white);
    p.setFont(Font(15, true));
    p.drawText(text, Qt::AlignCenter, label);
    return OnOlive(image);
}

QImage ExitTag(QSize size, double scale) {
    QImage image = Scaled(QImage::Format_ARGB32_Premultiplied, size.width(), size.height(), scale);
    QPainter p(&image);
    Begin(p, scale);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tag;
    const double w = size.width() - 3, h = size.height() - 3, top = 8;
    tag.moveTo(1 + 16, top);
    tag.lineTo(w - 4, top);
    tag.quadTo(w, top, w, top + 4);
    tag.lineTo(w, h - 4);
    tag.quadTo(w, h, w - 4, h);
    tag.lineTo(1 + 16, h);
    tag.lineTo(1, (top + h) / 2);
    tag.closeSubpath();
    QLinearGradient fill(0, top, 0, h);
    fill.setColorAt(0, QColor(236, 70, 60));
    fill.setColorAt(1, QColor(178, 24, 24));
    p.setPen(QPen(QColor(130, 16, 16), 1));
    p.setBrush(fill);
    p.drawPath(tag);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(130, 16, 16), 1));
    p.drawEllipse(QPointF(14, (top + h) / 2), 3, 3);  // the tag's hole
    // The string the tag hangs from.
    p.setPen(QPen(QColor(90, 90, 90), 1.2));
    p.drawLine(QPointF(14, (top + h) / 2 - 3), QPointF(24, 1));
    p.setPen(Qt::white);
    p.setFont(Font(15, true));
    p.drawText(QRectF(20, top, w - 22, h - top), Qt::AlignCenter, "退出！");
    return OnOlive(image);
}

// A white head and shoulders: the head centred at head, the shoulders reaching down to bottom
// and halfWidth to either side.
void Silhouette(QPainter& p, QPointF head, double bottom, double halfWidth) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(head, 7, 8.5);
    QPainterPath shoulders;
    shoulders.moveTo(head.x() - halfWidth, bottom);
    shoulders.cubicTo(head.x() - halfWidth + 1, bottom - 15, head.x() + halfWidth - 1, bottom - 15,
                      head.x() + halfWidth, bottom);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
}

QImage Banner(double scale) {
    QImage image = Scaled(QImage::Format_RGB32, 829, 73, scale);
    QPainter p(&image);
    Begin(p, scale);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 829, 73);
    fill.setColorAt(0, QColor(18, 104, 52));
    fill.setColorAt(1, QColor(92, 170, 74));
    p.fillRect(QRect(0, 0, 829, 73), fill);
    // Faint stacked photo frames on the right.
    p.setPen(QPen(QColor(255, 255, 255, 60), 2));
    for (int i = 0; i < 5; ++i) p.drawRect(QRectF(640 + i * 34, 10 + (i % 2) * 6, 26, 36));
    // The mark: a portrait in a frame.
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(22, 12, 36, 48), 4, 4);
    Silhouette(p, QPointF(40, 30), 58, 13);
    p.setPen(Qt::white);
    p.setFont(Font(34, true));
    p.drawText(QPointF(72, 44), "Corvantis");
    p.setFont(Font(16));
    p.setPen(QColor(230, 245, 225));
    p.drawText(QPointF(76, 64), "网上报名标准照片制作工具");
    return image;
}

// One run of a step: text and whether it is red.
struct TRun {
    QString text;
    bool red = false;
};

QImage Usage(double scale) {
    QImage image = Scaled(QImage::Format_RGB32, 347, 169, scale);
    image.fill(Qt::white);
    QPainter p(&image);
    Begin(p, scale);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The window shows this picture 11 pixels left of its panel: keep the text clear of that.
    const int left = 16;
    p.setPen(Qt::black);
    p.setFont(Font(14, true));
    p.drawText(QPointF(left, 18), "使用方法：");
    p.setFont(Font(12));
    const std::vector<std::vector<TRun>> lines = {
        {{"1、按【读取照片】读取源照片（"}, {"大于15K的JPG文件", true}, {"，"}},
        {{"    清晰的标准人像照片）；"}},
        {{"2、用【图像缩放】滑块将照片缩放到绿色框大小；"}},
        {{"3、用鼠标拖动照片，将头像放在绿色框中合适位置；"}},
        {{"4、按【裁剪】将照片裁剪到右侧的标准照片框中；"}},
        {{"5、按【另存为】保存为"}, {"可上传的格式", true}, {"。"}},
    };
    double y = 42;
    for (const auto& line : lines) {
        double x = left;
        for (const TRun& run : line) {
            p.setPen(run.red ? QColor(220, 0, 0) : Qt::black);
            p.drawText(QPointF(x, y), run.text);
            x += p.fontMetrics().horizontalAdvance(run.text);
        }
        y += 22;
    }
    return image;
}

// The program's icon, size x size pixels, drawn on a grid of 64 (64 gives corvantis.png).
QImage Icon(int size) {
    QImage image = Transparent(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (size != 64) p.scale(size / 64.0, size / 64.0);
    QLinearGradient fill(0, 0, 0, 64);
    fill.setColorAt(0, QColor(40, 120, 220));
    fill.setColorAt(1, QColor(20, 70, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setPen(QPen(QColor(90, 200, 90), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(17, 10, 30, 42));
    Silhouette(p, QPointF(32, 26), 51, 13);
    return image;
}

// A Windows icon file holding the icon drawn at each size, every one stored as a PNG.
QByteArray IcoFile(const std::vector<int>& sizes) {
    std::vector<QByteArray> pngs;
    for (const int size : sizes) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        Icon(size).save(&buffer, "PNG");
        pngs.push_back(buffer.data());
    }
    QByteArray file;
    const auto put16 = [&file](unsigned v) { file.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto put32 = [&](std::size_t v) {
        put16(unsigned(v & 0xFFFF));
        put16(unsigned(v >> 16));
    };
    put16(0);  // reserved
    put16(1);  // an icon, not a cursor
    put16(unsigned(sizes.size()));
    std::size_t offset = 6 + 16 * sizes.size();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const char side = char(sizes[i] >= 256 ? 0 : sizes[i]);  // 0 stands for 256
        file.append(side).append(side).append('\0').append('\0');  // no palette
        put16(1);   // planes
        put16(32);  // bits a pixel
        put32(std::size_t(pngs[i].size()));
        put32(offset);
        offset += std::size_t(pngs[i].size());
    }
    for (const QByteArray& png : pngs) file.append(png);
    return file;
}

bool SaveFile(const QByteArray& bytes, const QDir& folder, const QString& name) {
    QFile file(folder.filePath(name));
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(folder.filePath(name)));
    return ok;
}

bool Save(const QImage& image, const QDir& folder, const QString& name) {
    const bool ok = image.save(folder.filePath(name), nullptr, name.endsWith(".jpg") ? 92 : -1);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(folder.filePath(name)));
    return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_artwork FOLDER\n");
        return 2;
    }
    if (!QFontDatabase::families().contains("WenQuanYi Zen Hei")) {
        std::fprintf(stderr, "the WenQuanYi Zen Hei font is needed (fonts-wqy-zenhei)\n");
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QColor blueTop(86, 156, 238), blueBottom(22, 92, 196);
    const QColor greenTop(96, 192, 96), greenBottom(24, 132, 48);
    // 换背景 changes the photo itself: a colour of its own beside the blue and green steps.
    const QColor tealTop(72, 184, 196), tealBottom(12, 118, 140);
    bool ok = true;
    for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        // name.png at 100 %, name@1.25x.png at 125 % ...
        const auto name = [scale](const char* base, const char* extension) {
            return QString(base) + (scale == 1 ? QString() : QString("@%1x").arg(scale)) +
                   extension;
        };
        ok &= Save(Banner(scale), folder, name("banner", ".jpg"));
        ok &= Save(RoundedButton({110, 33}, blueTop, blueBottom, "读取照片", true, true, scale),
                   folder, name("button_open", ".png"));
        ok &= Save(RoundedButton({110, 33}, blueTop, blueBottom, "另存为", false, true, scale),
                   folder, name("button_save", ".png"));
        ok &= Save(RoundedButton({85, 33}, greenTop, greenBottom, "裁剪", true, false, scale),
                   folder, name("button_crop", ".png"));
        ok &= Save(RoundedButton({85, 33}, greenTop, greenBottom, "压缩", true, false, scale),
                   folder, name("button_fit", ".png"));
        ok &= Save(RoundedButton({104, 33}, greenTop, greenBottom, "自动对齐", true, false, scale),
                   folder, name("button_autoframe", ".png"));
        ok &= Save(RoundedButton({110, 33}, blueTop, blueBottom, "批量处理", true, true, scale),
                   folder, name("button_batch", ".png"));
        ok &= Save(RoundedButton({96, 33}, tealTop, tealBottom, "换背景", true, false, scale),
                   folder, name("button_backdrop", ".png"));
        ok &= Save(ExitTag({84, 50}, scale), folder, name("button_exit", ".png"));
        ok &= Save(Usage(scale), folder, name("usage", ".jpg"));
    }
    ok &= Save(Icon(64), folder, "corvantis.png");
    // For Windows: the programs' own icon, and that of their shortcuts and of the installer.
    ok &= SaveFile(IcoFile({16, 20, 24, 32, 40, 48, 64, 256}), folder, "corvantis.ico");
    return ok ? 0 : 1;
}
