#pragma once
// Chooses a dBase file in the folder EXPIMP: a name typed in FileName
// ("*.*" at first) or picked from FileListBox1, which lists the folder's
// .DBF files in either case.

#include <QDialog>
#include <optional>

class QLineEdit;
class QListWidget;

namespace interchange {

class TSelectFileDlg : public QDialog {
    Q_OBJECT
public:
    // The folder is made when it is missing (a failure shows an empty list).
    TSelectFileDlg(const QString& caption, const QString& homeDir, QWidget* parent = nullptr);

    // The text of FileName after OK; nothing after Cancel.
    std::optional<QString> ask();
    QString FileName() const;

private:
    void fillList(const QString& folder);

    int helpTopic_;
    QLineEdit* FileNameEdit;
    QListWidget* FileListBox1;
};

} // namespace interchange
