#pragma once
// The first question of Export and Import: the kind of file. The same form
// serves both ("Import Source" / "Export Target"). Kinds whose commands are
// not wired stay disabled.

#include <QDialog>
#include <optional>

namespace shell {
class TRadioGroup;
}

namespace interchange {

enum class InterchangeKind { Text = 0, Dbase = 1, Bookmark = 2, Favorites = 3 };

class TImportSourceDlg : public QDialog {
    Q_OBJECT
public:
    enum class Direction { Import, Export };

    explicit TImportSourceDlg(Direction direction, QWidget* parent = nullptr);

    void setKindEnabled(InterchangeKind kind, bool enabled);
    // The chosen kind (the first enabled one at first).
    InterchangeKind kind() const;

    // Shows the form; nothing when the user cancelled.
    std::optional<InterchangeKind> ask();

private:
    shell::TRadioGroup* RadioGroup1;
};

} // namespace interchange
