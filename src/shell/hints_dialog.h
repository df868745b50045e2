#pragma once
// The tips window shown at start.

#include <QDialog>
#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace shell {

class THintsDlg : public QDialog {
    Q_OBJECT
public:
    // randomBelow(n) gives a number from 0 to n - 1; it picks the first tip.
    using Random = std::function<int(int)>;

    THintsDlg(QString hintsPath, bool displayTipsOnStartup, QWidget* parent = nullptr, Random randomBelow = {});

    int tipCount() const { return tipCount_; }
    int shownTip() const { return shownTip_; }
    // The "Display Tips On Startup" setting as the check box says now.
    bool displayTipsOnStartup() const;

    void showTip(int number);

private:
    void B_PreviousClick();
    void B_NextClick();

    QString hintsPath_;
    int tipCount_ = 0;
    int shownTip_ = 0;
    QPlainTextEdit* memo1_;
    QPushButton* previous_;
    QPushButton* next_;
    QCheckBox* doNotDisplay_;
};

} // namespace shell
