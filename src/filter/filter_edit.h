#pragma once
// A one-line edit for filter values that takes only the characters of its
// ValidChars set (see CharSet): a typed character outside the set is
// refused with a beep, pasted and dropped text loses such characters, and
// a new set removes them from the text already there.

#include "filter/valid_chars.h"

#include <QLineEdit>

namespace filter {

class TFilterEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString ValidChars READ validChars WRITE setValidChars)
    Q_PROPERTY(Qt::Alignment Alignment READ alignment WRITE setAlignment)
public:
    explicit TFilterEdit(QWidget* parent = nullptr);

    const QString& validChars() const { return validChars_; }
    // A malformed value is ignored; "[]" allows every character.
    void setValidChars(const QString& literal);
    const CharSet& charSet() const { return set_; }

    QSize sizeHint() const override;

private:
    QString validChars_ = QStringLiteral("[]");
    CharSet set_;
};

} // namespace filter
