#pragma once
// The lookup field: an editable combo box whose entries come from a list
// file (store/list_files.h) in the directory the host gives. A value typed
// into the field that is not among the entries is added to the list when
// the field is left (the focus moves to another control; opening the
// drop-down, a menu or another window is no leaving) and when the field is
// destroyed. Typing completes itself from the entries (Auto-Fill) while the
// program-wide setting is on; Qt's own completion is not used.

#include "editors/lookup_entries.h"

#include <QComboBox>
#include <QPointer>
#include <functional>

namespace editors {

class TLookupModel;

class TLookup : public QComboBox {
    Q_OBJECT
public:
    static constexpr int DefaultDropDownCount = 8;

    explicit TLookup(QWidget* parent = nullptr);
    ~TLookup() override;

    // Auto-Fill's setting, read at every keystroke; none (the default):
    // on.
    static void setAutoFillSetting(std::function<bool()> setting);
    static bool autoFillOn();

    // The directory of the list files (the current database directory)
    // and the one holding the template "list.dbf"; opens the list there.
    void setDirectories(const QString& listDir, const QString& programDir);
    const QString& listDirectory() const { return listDir_; }

    // The list file's name ("list1.dbf"); a new name opens the list.
    const QString& Source() const { return source_; }
    void setSource(const QString& fileName);
    // Another lookup on the same list file, reloaded with this one after
    // an entry was added through this one.
    TLookup* Twin() const { return twin_; }
    void setTwin(TLookup* twin) { twin_ = twin; }
    // Kept for the forms that set it: an unlisted value is always added.
    bool AskUser() const { return askUser_; }
    void setAskUser(bool ask) { askUser_ = ask; }
    // The entries are always in list order (lookup_entries.h).
    bool Sorted() const { return true; }
    int DropDownCount() const { return maxVisibleItems(); }
    void setDropDownCount(int count) { setMaxVisibleItems(count); }
    // The entries in list order.
    QStringList Items() const;

    // Makes the list file when it is missing (an error box when that
    // fails), then shows its entries; a list that cannot be read gives no
    // entries, and the reason goes to the log.
    void OpenList();
    // Reads the entries again; on failure the field keeps those it has.
    void ReloadItems();
    // Adds the field's text to the entries and to the list file (unless
    // its key is there already), then reloads this field and its twin.
    void AddCurrentText();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool writable() const;
    // Completes the typed text from the entries; false when none begins
    // with it and the text is to be typed normally.
    bool autoFill(const QString& typed);
    // Adds an unlisted text to the list (leaving, destroying).
    void addIfUnlisted(bool reloadSelf);
    void addText(bool reloadSelf);
    // Puts entries in place without touching the text being edited.
    void showEntries(const std::function<void(LookupEntries&)>& change);

    TLookupModel* model_;
    QString listDir_;
    QString programDir_;
    QString source_;
    QPointer<TLookup> twin_;
    bool askUser_ = true;
};

} // namespace editors
