#pragma once
// A one-line field that takes no more bytes of UTF-8 than its column or
// setting holds: of the characters just typed or pasted (before the
// caret), those that do not fit are dropped, as a length limit drops them,
// never half a character. Line breaks pasted into the field become spaces
// first.

#include <QValidator>

class QLineEdit;

namespace shell {

class TByteLimit : public QValidator {
public:
    TByteLimit(int bytes, QObject* parent) : QValidator(parent), bytes_(bytes) {}

    int bytes() const { return bytes_; }
    State validate(QString& input, int& pos) const override;

private:
    int bytes_;
};

// Gives the edit a TByteLimit of its own.
void limitBytes(QLineEdit* edit, int bytes);

} // namespace shell
