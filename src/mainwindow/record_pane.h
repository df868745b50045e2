#pragma once
// The record pane's 17 field controls on the four notebook pages, with
// their labels: built once, then filled from a record's values, read back
// into values, cleared, enabled and disabled. What is loaded and saved
// when, and the commands around it, belong to the main window.

#include <store/record_layout.h>
#include <store/record_values.h>

#include <QObject>
#include <QStringList>
#include <vector>

class QLabel;
class QStackedWidget;
class QTabBar;
class QWidget;

namespace editors {
class TDateEdit;
class TLookup;
}

namespace mainwindow {

class TRecordPane : public QObject {
    Q_OBJECT
public:
    static constexpr int FieldCount = 17;
    static constexpr int PageCount = 4;

    // Builds the controls on the notebook's pages, with the given labels
    // (the default ones where the list is short).
    TRecordPane(QStackedWidget* notebook, QTabBar* tabs, const QStringList& labels, QObject* parent = nullptr);

    QWidget* field(int n) const { return fields_[std::size_t(n)]; }
    QLabel* label(int n) const { return labels_[std::size_t(n)]; }
    const std::vector<QWidget*>& fields() const { return fields_; }
    const std::vector<QLabel*>& labels() const { return labels_; }
    int pageOf(int n) const;
    // The field a widget belongs to (the control or a part of it); -1 for
    // none.
    int fieldOf(const QWidget* widget) const;
    bool isMemo(int n) const;
    bool isPicture(int n) const;
    // The date editors in field order, with their field numbers.
    const std::vector<editors::TDateEdit*>& dateEditors() const { return dateEditors_; }
    int fieldOfDateEditor(int dateIndex) const { return dateFields_[std::size_t(dateIndex)]; }

    // The lookup fields in field order; field n's, or nullptr.
    const std::vector<editors::TLookup*>& lookups() const { return lookups_; }
    editors::TLookup* lookupOf(int n) const;
    // Opens every lookup field's list in the list directory (the current
    // database directory); the template lies in the program directory.
    void openLookupLists(const QString& listDir, const QString& programDir);
    void reloadLookupLists();

    void setLabels(const QStringList& labels);
    // The most bytes each field's column holds (0: no limit), in field
    // order: the text controls take no more, so that nothing the user sees
    // is cut off by the table when the record is written.
    void setByteLimits(const std::vector<int>& limits);

    // Shows the page holding field n and returns its control.
    QWidget* selectField(int n);
    // Tab and Shift+Tab from field n to the next tab stop, across pages.
    // False when there is none.
    bool focusNextField(int from, bool backward);

    // Puts the values into the controls; fields the values lack (a record
    // whose memo could not be read) are emptied.
    void show(const store::RecordValues& values);
    void clear();
    // The controls' values, each field read as the table's column kind.
    store::RecordValues values(const store::FieldKinds& kinds) const;
    // Every control is empty (blank date, no picture, no text).
    bool isEmpty() const;
    // The first date editor whose text is neither blank nor a real date.
    editors::TDateEdit* invalidDateEditor() const;
    // Where nobody can be asked to mend a date typed only in part (the
    // program is made to end), each such date goes back to what it showed
    // before the edit. The texts dropped, by field number.
    struct DroppedDate {
        int field;
        QString text;
    };
    std::vector<DroppedDate> restorePartialDates();

    void setFieldsEnabled(bool enabled);
    // Judged by the first field, as the controls change together.
    bool fieldsEnabled() const;

signals:
    // The user changed a field (not show() or clear()).
    void edited();

private:
    void build(const QStringList& labels);
    template <typename Control>
    Control* addField(int n, const char* name, const QString& hint, const QRect& box, const QRect& labelBox);
    void watchEdits(QWidget* control);

    QStackedWidget* notebook_;
    QTabBar* tabs_;
    std::vector<QWidget*> fields_;
    std::vector<QLabel*> labels_;
    std::vector<editors::TDateEdit*> dateEditors_;
    std::vector<int> dateFields_;
    // Each date editor's value as show() left it.
    std::vector<double> shownDates_;
    std::vector<editors::TLookup*> lookups_;
    bool loading_ = false;
};

} // namespace mainwindow
