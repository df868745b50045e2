#pragma once
// "Edit Lists": adds, changes and deletes the entries of the lookup lists
// and fills every list from the values stored in the database. It works on
// the files alone (store/list_files.h): whoever opens it reloads the
// lookup fields afterwards.

#include <store/database.h>
#include <store/list_files.h>

#include <QDialog>
#include <memory>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QTableView;

namespace editors {

class TListModel;

// A lookup field offered in the dialog: its record field Rn, the label the
// user gave it, its list file.
struct ListChoice {
    int field = 0;
    QString label;
    QString listFile;
};

// The five lookup fields in field order with the given field labels (index
// = field number; a missing label is left empty).
std::vector<ListChoice> lookupListChoices(const QStringList& fieldLabels);

class TListDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpTopic = 65;

    // The lists lie in the location's database directory; "Update Lists"
    // reads its data file. Without choices there is nothing to update.
    TListDlg(store::DatabaseLocation location, std::vector<ListChoice> choices, QWidget* parent = nullptr);
    ~TListDlg() override;

    // Selects the list of choice n (counted from 0) and shows it.
    void selectList(int n);
    int selectedList() const;

private:
    void RadioGroup1Click(int n);
    void New_BtnClick();
    void Edit_BtnClick();
    void Delete_BtnClick();
    void UpdateBtnClick();
    // Reads the selected list into the grid and selects the row chosen by
    // pick (none, or no row picked: the first row).
    bool showList(const std::function<int(const std::vector<store::ListRow>&)>& pick = {});
    int currentRow() const;
    store::ListFile selectedFile() const;
    // The input box's answer as one line; empty when cancelled or blank.
    QString askItem(const QString& caption, const QString& prompt, const QString& initial);

    store::DatabaseLocation location_;
    std::vector<ListChoice> choices_;
    int selected_ = -1;
    QGroupBox* RadioGroup1;
    QButtonGroup* radioButtons_;
    QTableView* DBGrid1;
    TListModel* model_;
    QPushButton* Edit_Btn;
    QPushButton* New_Btn;
    QPushButton* Delete_Btn;
    QPushButton* UpdateBtn;
    QPushButton* OKBtn;
    QPushButton* HelpBtn;
};

} // namespace editors
