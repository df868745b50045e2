#pragma once
// The texts exports and imports report, and the error that carries one to
// the window or tool that started the command.

#include <QString>
#include <stdexcept>

namespace interchange {

inline constexpr const char* CouldNotCreateExportText = "Could Not Create A File For Export!!!";
inline constexpr const char* FileCouldNotBeOpenText = "File Could Not Be Open!!!";
inline constexpr const char* FileCouldNotBeReadText = "File Could Not Be Read To Its End!!!";
inline constexpr const char* NoCommonFieldText = "The file has none of this database's fields!!!";
inline constexpr const char* OverwriteQuestionText = "File Already Exists!!! Do you want to Overwrite it?";
inline constexpr const char* ExportedToText = "Data Exported Successfully to: \r";
inline constexpr const char* ImportedText = "Data Imported Successfully!!!";

// A command that could not run or ended early. The message is what the
// user reads; "\r" parts its lines (the first is the command's own text,
// the next says why).
class InterchangeError : public std::runtime_error {
public:
    explicit InterchangeError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The command's text with the reason on a second line.
inline QString withReason(const char* text, const QString& reason)
{
    return reason.isEmpty() ? QString::fromLatin1(text) : QString::fromLatin1(text) + u'\r' + reason;
}

} // namespace interchange
