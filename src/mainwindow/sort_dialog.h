#pragma once
// "Sort Options": the primary and the secondary sort field with their
// directions, held in check by the sort rules (no secondary field under
// Entry Order or on the primary field; two text fields go one way).

#include "mainwindow/sort_rules.h"

#include <QDialog>

class QComboBox;

namespace shell {
class TRadioGroup;
}

namespace mainwindow {

inline constexpr int SortDialogHelpTopic = 22;

class TSortDlg : public QDialog {
    Q_OBJECT
public:
    TSortDlg(const sort_rules::SortFields& fields, const store::SortOrder& sort, QWidget* parent = nullptr);

    // The order chosen (after "&OK").
    store::SortOrder sort() const;
    const sort_rules::SortDialogState& state() const { return state_; }

private:
    void readControls();
    void showState();

    sort_rules::SortFields fields_;
    std::vector<int> columns_;
    sort_rules::SortDialogState state_;
    QComboBox* Sort_CB = nullptr;
    QComboBox* Sort2_CB = nullptr;
    shell::TRadioGroup* Order_GB = nullptr;
    shell::TRadioGroup* Order2_GB = nullptr;
};

} // namespace mainwindow
