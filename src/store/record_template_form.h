#pragma once
// "Save Record As Template": the user names a template (new or existing),
// may delete templates, and ticks the date fields that are to mean "the
// day a record is created from it".

#include <QDialog>
#include <functional>
#include <set>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace store {

class TRecordTemplateList;

inline constexpr int RecordTemplateHelpTopic = 100;
inline constexpr const char* TemplateNameRequiredText = "You must enter Template Name (\"Blank\" is not allowed)!";
inline constexpr const char* TemplateNotCreatedText = "Could not create New Template!";
inline constexpr const char* DeleteTemplateQuestion = "Are you sure you want to Delete selected Template?";

class TRecordTemplateForm : public QDialog {
    Q_OBJECT
public:
    struct DateField {
        int column;    // column position in the record
        QString label; // the user's label of the field
    };
    // The date columns of template k that mean "today".
    using TodayColumns = std::function<std::set<int>(int templateIndex)>;
    // Deletes template k (name and record); false when it could not.
    using DeleteTemplate = std::function<bool(int templateIndex)>;

    TRecordTemplateForm(TRecordTemplateList& names, std::vector<DateField> dateFields, TodayColumns todayColumns,
                        DeleteTemplate deleteTemplate, QWidget* parent = nullptr);

    // After OK: the chosen template's index in the name list and the date
    // columns ticked.
    int templateIndex() const { return templateIndex_; }
    std::set<int> checkedDateColumns() const;

    void accept() override;

private:
    void ListBox1Click();
    void ListBox1DblClick(QListWidgetItem* item);
    void DeleteBtnClick();
    void fillList();

    TRecordTemplateList& names_;
    std::vector<DateField> dateFields_;
    TodayColumns todayColumns_;
    DeleteTemplate deleteTemplate_;
    int templateIndex_ = -1;

    QLineEdit* Edit1;
    QListWidget* ListBox1;
    QPushButton* DeleteBtn;
    QGroupBox* GroupBox1;
    std::vector<QCheckBox*> dateBoxes_;
};

} // namespace store
