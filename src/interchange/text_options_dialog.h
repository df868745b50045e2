#pragma once
// "Export Options" / "Import Options": which fields the text file holds, in
// which order, and how its values are separated and delimited. Each entry
// of the two lists keeps its field, so two fields with the same label stay
// two fields.

#include "interchange/text_format.h"

#include <QDialog>
#include <QStringList>
#include <optional>
#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace interchange {

inline constexpr int ImportHelpTopic = 25;
inline constexpr int ExportHelpTopic = 26;

// What the form chose: the layout and the chosen columns in file order.
struct TextChoice {
    TextFormat format;
    std::vector<int> columns;
};

class TExpImpDlg : public QDialog {
    Q_OBJECT
public:
    // labels: the 17 field labels; columns: the fields offered (no
    // pictures), in field order.
    TExpImpDlg(bool exporting, const QStringList& labels, const std::vector<int>& columns, QWidget* parent = nullptr);

    // The choice as the form stands.
    TextChoice choice() const;
    // Shows the form; nothing when the user cancelled.
    std::optional<TextChoice> ask();

    int helpTopic() const { return helpTopic_; }

private:
    QPushButton* addButton(const char* name, const QString& caption, const char* hint);
    QRadioButton* addRadio(const char* name, const QString& caption);
    QLineEdit* addOtherEdit(const char* name, const char* hint, QRadioButton* other);
    void IncludeBtnClick();
    void IncAllBtnClick();
    void ExcludeBtnClick();
    void ExAllBtnClick();
    void MoveBy(int step);
    void SetButtons();
    std::optional<char> separator() const;
    std::optional<char> delimiter() const;
    QListWidgetItem* newEntry(const QListWidgetItem& from) const;

    int helpTopic_;
    QListWidget* SrcList;
    QListWidget* DstList;
    QPushButton* IncludeBtn;
    QPushButton* IncAllBtn;
    QPushButton* ExcludeBtn;
    QPushButton* ExAllBtn;
    QPushButton* MoveUpBtn;
    QPushButton* MoveDownBtn;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QLineEdit* Edit1;
    QRadioButton* RadioButton4;
    QRadioButton* RadioButton5;
    QRadioButton* RadioButton6;
    QLineEdit* Edit2;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
};

} // namespace interchange
