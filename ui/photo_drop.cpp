// What may be dropped on the window: one photo opens in it, several photos or a folder make a
// batch.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "ui/batch_launcher.h"
#include "ui/form_parts.h"
#include "ui/mian.h"

namespace corvantis {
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

}  // namespace corvantis
