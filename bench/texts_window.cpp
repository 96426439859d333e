// The second start-up peer: a window of the main window's size that draws only Chinese texts like
// the main window's, in the window's typeface at its three sizes (12 px in labels and a plain-text
// box, 14 px, 21 px), starting fontconfig as the entry does; no pictures, no other controls, no
// core. What it takes beyond the empty window is what drawing such texts costs at all; what the
// main window takes beyond it is the window's own. Ends once the window is shown.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include "ui/font_configuration.h"
#include "ui/form_parts.h"

int main(int argc, char** argv) {
    corvantis::StartReadingFontConfiguration();
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(831, 518);
    corvantis::AwaitFontConfiguration();
    window.setFont(corvantis::WindowFont(12));
    const char* lines[] = {"网上报名标准照片制作工具", "图像缩放", "还原照片尺寸", "使用方法：",
                           "1、按【读取照片】读取源照片（大于15K的JPG文件，", "清晰的标准人像照片）；",
                           "2、用【图像缩放】滑块将照片缩放到绿色框大小；",
                           "3、用鼠标拖动照片，将头像放在绿色框中合适位置；",
                           "4、按【裁剪】将照片裁剪到右侧的标准照片框中；", "5、按【另存为】保存为可上传的格式。",
                           "Corvantis 标准照片制作工具 · 本地处理，不联网", "2015年5月"};
    int y = 140;
    for (const char* line : lines) {
        auto* label = new QLabel(QString::fromUtf8(line), &window);
        label->setGeometry(250, y, 330, 20);
        y += 22;
    }
    int x = 700;
    for (const char* colour : {"蓝", "红", "白"}) {
        auto* swatch = new QLabel(QString::fromUtf8(colour), &window);
        swatch->setFont(corvantis::WindowFontSize(14));
        swatch->setGeometry(x, 90, 20, 20);
        x += 30;
    }
    auto* placeholder = new QLabel(QString::fromUtf8("标准照片"), &window);
    placeholder->setFont(corvantis::WindowFontSize(21));
    placeholder->setGeometry(620, 240, 150, 40);
    auto* requirement = new QPlainTextEdit(&window);
    requirement->setGeometry(16, 46, 297, 81);
    requirement->setPlainText(QString::fromUtf8("裁剪后合格的照片要求为：\n1、无白色边框\n2、背景色为蓝、红或白色单色\n"
                                                "3、生成人像头部距离照片左、上、右距离大约为0.5cm"));
    window.show();
    QApplication::processEvents();
    return window.isVisible() ? 0 : 1;
}
