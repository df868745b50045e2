#pragma once
// The input box and the standard dialogs (open, save, directory, font,
// colour). Every answer is optional: std::nullopt means the user cancelled.

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

class QWidget;

namespace platform {

struct InputRequest {
    QString caption;
    QString prompt;
    QString initialText;
    // 0: no limit; otherwise a limit in bytes of UTF-8.
    int maxLength = 0;
    // Typed characters are shown as "*".
    bool password = false;
};

class InputBoxService {
public:
    virtual ~InputBoxService() = default;
    virtual std::optional<QString> ask(const InputRequest& request, QWidget* parent = nullptr) = 0;
};

struct FileRequest {
    QString caption;
    // Folder to start in; empty: the dialog's own choice.
    QString directory;
    // Proposed file name (save) or selected file (open).
    QString fileName;
    // Qt filter string, e.g. "Text files (*.txt);;All (*)". Use "All (*)"
    // rather than "*.*", which misses files without an extension.
    QString filters;
    // Appended by the save dialog when the typed name has none ("txt").
    QString defaultSuffix;
    // The topic F1 opens in the dialog; 0: the contents.
    int helpTopic = 0;
};

class CommonDialogs {
public:
    virtual ~CommonDialogs() = default;
    virtual std::optional<QString> openFile(const FileRequest& request, QWidget* parent = nullptr) = 0;
    virtual std::optional<QString> saveFile(const FileRequest& request, QWidget* parent = nullptr) = 0;
    // FileRequest::directory is the folder shown first.
    virtual std::optional<QString> directory(const FileRequest& request, QWidget* parent = nullptr) = 0;
    virtual std::optional<QFont> font(const QFont& initial, QWidget* parent = nullptr) = 0;
    virtual std::optional<QColor> color(const QColor& initial, QWidget* parent = nullptr) = 0;
};

} // namespace platform
