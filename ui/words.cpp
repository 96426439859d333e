#include "ui/words.h"

namespace corvantis {

QString NewPhotoForWallWords() {
    return QString("；换背景没有成功，请换一张在蓝、红或白色单色墙前拍的照片");
}

}  // namespace corvantis
