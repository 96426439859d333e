// The window's side of IUserInterface: message boxes, questions and the file dialogs, each
// with the normal cursor while it waits, and Qt's own texts in Chinese.
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTranslator>

#include "ui/form_parts.h"
#include "ui/mian.h"

namespace corvantis {
namespace {

// "Description (*.ext)|*.ext" becomes Qt's "Description (*.ext)".
QString QtFilter(const std::string& filter) { return Text(filter.substr(0, filter.find('|'))); }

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
