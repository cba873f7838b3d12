// Error types that reach the application's standard error box.
#pragma once

#include <QString>
#include <stdexcept>

namespace avisora {

// Base of every error the program raises on purpose; what() is the text the
// user reads (UTF-8), so it must say what failed and what to do about it.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// A date or time that does not exist (29/2/2023, hour 25), or a text that is no date.
class ConvertError : public Error {
public:
    using Error::Error;
};

} // namespace avisora

namespace avisora {

// Every failure of the database engine: a missing alias file, table or field, a
// value of the wrong type, a refused post. The message names what failed (the
// alias and the file it points to, the table, the field) so the user can act.
class EngineError : public Error {
public:
    using Error::Error;
};

} // namespace avisora
