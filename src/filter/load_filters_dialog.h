#pragma once
// Choosing a filter template to load, or deleting templates.

#include <QDialog>

class QListWidget;

namespace shell {
class TFilterTemplateList;
}

namespace filter {

inline constexpr int LoadFiltersHelpTopic = 100;

class TLoadFiltersDlg : public QDialog {
    Q_OBJECT
public:
    explicit TLoadFiltersDlg(shell::TFilterTemplateList& templates, QWidget* parent = nullptr);

    // The chosen template's file name after "&OK" (empty when none was
    // chosen or the dialog was cancelled).
    const QString& fileName() const { return fileName_; }

    void OKBtnClick();
    // Asks "Delete Selected Template?"; Yes removes it and its file.
    void DeleteBtnClick();

    // Runs the dialog; the chosen template's file name or empty.
    static QString choose(shell::TFilterTemplateList& templates, QWidget* parent);

private:
    void fill(int select);

    shell::TFilterTemplateList& templates_;
    QListWidget* ListBox1 = nullptr;
    QString fileName_;
};

} // namespace filter
