#pragma once
// "Set Filter": which fields take part in the filter, the condition on
// each (through the field filter dialog), the filter's scope, and filter
// templates. The conditions change as the user works; the scope and
// whether to apply the filter are the dialog's answer.

#include <QDialog>
#include <QStringList>
#include <functional>

class QListWidget;
class QPushButton;

namespace shell {
class TFilterTemplateList;
class TRadioGroup;
}

namespace filter {

class TFilterList;

inline constexpr int FilterHelpTopic = 23;

// The values of a lookup field, for "&Populate" (empty for other fields).
using ChoicesProvider = std::function<QStringList(int column)>;

class TFilterDlg : public QDialog {
    Q_OBJECT
public:
    // How the dialog ended: "A&pply" (mark all records again), anything
    // else (only the scope counts).
    enum Result { CloseResult = QDialog::Rejected, ApplyResult = QDialog::Accepted, ScopeResult = 2 };

    // labels: the 17 field labels; state: the filter state 0 to 2;
    // templates: none disables "&Load" and "&Save".
    TFilterDlg(TFilterList& filter, const QStringList& labels, int state, shell::TFilterTemplateList* templates,
               QWidget* parent = nullptr);

    void setChoicesProvider(ChoicesProvider provider) { choices_ = std::move(provider); }

    // The scope chosen: 0 all records, 1 normal, 2 reversed.
    int scope() const;
    bool applied() const { return result() == ApplyResult; }

    void Add_BtnClick();
    void Remove_BtnClick();
    void RemoveAll_BtnClick();
    void Edit_BtnClick();
    void BitBtn1Click(); // "&Load"
    void BitBtn2Click(); // "&Save"

signals:
    // The field filter dialog chose another date order.
    void dateOrderChanged(int order);

private:
    // The column of the first field with this label, -1 when none.
    int columnOfLabel(const QString& label) const;
    QString labelOf(int column) const;
    void fillUsedFields(int select);
    void updateButtons();

    TFilterList& filter_;
    QStringList labels_;
    shell::TFilterTemplateList* templates_;
    ChoicesProvider choices_;

    QListWidget* ListBox1 = nullptr;
    QListWidget* ListBox2 = nullptr;
    QPushButton* Add_Btn = nullptr;
    QPushButton* Remove_Btn = nullptr;
    QPushButton* RemoveAll_Btn = nullptr;
    QPushButton* Edit_Btn = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    shell::TRadioGroup* Filter_RG = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

} // namespace filter
