#pragma once
// A captioned group of radio buttons with one choice, ItemIndex. Like a
// single control it has one tab stop, on the checked button (the first
// when none is), and the arrow keys move the choice.

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace shell {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ title WRITE setTitle)
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
    Q_PROPERTY(int ItemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)
public:
    explicit TRadioGroup(const QString& caption = {}, const QStringList& items = {}, QWidget* parent = nullptr);

    QStringList items() const;
    // New buttons, none checked.
    void setItems(const QStringList& items);
    // The checked item, -1 when none is.
    int itemIndex() const;
    // -1 (or an index outside the items) clears the choice.
    void setItemIndex(int index);

    int count() const { return int(buttons_.size()); }
    QRadioButton* button(int index) const;

signals:
    // The choice changed, by the user or by setItemIndex.
    void itemIndexChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateTabStop();
    void moveChoice(int from, int step);

    QButtonGroup* group_ = nullptr;
    std::vector<QRadioButton*> buttons_;
};

} // namespace shell
