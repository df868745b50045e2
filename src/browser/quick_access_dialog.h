#pragma once
// "Quick Access Sites": the user's list of sites to add to, change,
// delete from and put in order. Every change acts on the list at once;
// "&OK" only closes the window.

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace browser {

class TQuickAccessList;

inline constexpr const char* DeleteSiteQuestion = "Are you sure you want to Delete the Selected Item?";

class TQuickAccessDlg : public QDialog {
    Q_OBJECT
public:
    explicit TQuickAccessDlg(TQuickAccessList& list, QWidget* parent = nullptr);

private:
    // Enables the buttons for the selection and shows its name and address.
    void selectionStep();
    void updateButtons();
    void updateAddButton();
    int selectedRow() const;
    void selectRow(int row);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void BitBtn1Click();
    void BitBtn2Click();

    TQuickAccessList& list_;
    QListWidget* ListBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* OKBtn = nullptr;
};

} // namespace browser
