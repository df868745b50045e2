#include "filter/filter_edit.h"

#include <platform/services.h>

#include <QValidator>

namespace filter {

namespace {

// Every change of the text (typing, pasting, dropping, undo) passes here:
// characters outside the set are taken out, with a beep.
class CharSetValidator : public QValidator {
public:
    CharSetValidator(const CharSet& set, QObject* parent)
        : QValidator(parent), set_(set)
    {
    }

    State validate(QString& input, int& pos) const override
    {
        if (set_.allowsAll())
            return Acceptable;
        const QString kept = set_.filtered(input);
        if (kept.size() == input.size())
            return Acceptable;
        // The caret keeps its place among the characters that stay.
        pos = int(set_.filtered(input.left(pos)).size());
        input = kept;
        platform::beeper().beep();
        return Acceptable;
    }

private:
    const CharSet& set_;
};

} // namespace

TFilterEdit::TFilterEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setValidator(new CharSetValidator(set_, this));
    resize(120, 22);
}

void TFilterEdit::setValidChars(const QString& literal)
{
    if (literal == validChars_)
        return;
    const std::optional<CharSet> parsed = CharSet::parse(literal);
    if (!parsed)
        return;
    validChars_ = literal;
    set_ = *parsed;
    if (!set_.allowsAll()) {
        const QString kept = set_.filtered(text());
        if (kept != text())
            setText(kept);
    }
}

QSize TFilterEdit::sizeHint() const { return {120, QLineEdit::sizeHint().height()}; }

} // namespace filter
