#pragma once
// The condition on one field: an operator ("<" to "One Of") and its values,
// in editors that fit the field's kind (text, number, date), or a list of
// values for "One Of" that the field's choices or the calendar can fill.

#include <QDialog>
#include <QStringList>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace editors {
class TDateEdit;
}
namespace shell {
class TRadioGroup;
}

namespace filter {

class TFilterEdit;
class TFilterList;

// The value kinds of the dialog: which editors it shows.
enum ValueKind { OtherValues = 0, TextValues = 1, NumberValues = 6, DateValues = 9 };

inline constexpr int FieldFilterHelpTopic = 85;
inline constexpr const char* EmptyExpressionText = "The Field expression cannot be Empty!";

class TFieldFilterDlg : public QDialog {
    Q_OBJECT
public:
    // Edits condition `index` of the filter, on a field shown with this
    // label. choices: every value of a lookup field, offered by
    // "&Populate" (none: no such button).
    TFieldFilterDlg(TFilterList& filter, int index, const QString& label, const QStringList& choices = {},
                    QWidget* parent = nullptr);

    int valueKind() const { return kind_; }

    // "&OK": checks the values and sets the condition; the dialog stays
    // open when they are incomplete.
    void OKBtnClick();
    // The memo's extra button: the field's choices, or dates from the
    // calendar until it is cancelled.
    void BitBtn1Click();
    // Deletes the memo's line that holds the caret.
    void BitBtn2Click();

signals:
    // The user chose another date pattern: the filter now reads dates in
    // this order (0 to 3), to be kept with the user's settings.
    void dateOrderChanged(int order);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildEditors();
    void RadioGroup1Click(int op);
    void DateEdit1SetFormat(int code);
    QWidget* valueEditor(int which) const;
    // The editor's value as the condition keeps it; nothing (and the user
    // told) when it holds a date typed only in part.
    std::optional<QString> valueOf(int which);
    void setValue(int which, const QString& value);

    TFilterList& filter_;
    int index_;
    int column_;
    int kind_ = TextValues;
    QStringList choices_;

    QLabel* Text1 = nullptr;
    QLabel* Text2 = nullptr;
    QLabel* Text3 = nullptr;
    QLabel* Text4 = nullptr;
    shell::TRadioGroup* RadioGroup1 = nullptr;
    TFilterEdit* Edit1 = nullptr;
    TFilterEdit* Edit2 = nullptr;
    QLineEdit* CurrencyEdit1 = nullptr;
    QLineEdit* CurrencyEdit2 = nullptr;
    editors::TDateEdit* DateEdit1 = nullptr;
    editors::TDateEdit* DateEdit2 = nullptr;
    QWidget* Panel2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

// Numbers in the numeric editors show with thousands separators and two
// decimals (",0.00"); other text stays as it is.
QString formatNumberValue(const QString& text);

} // namespace filter
