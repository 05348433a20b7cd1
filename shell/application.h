#pragma once

// The application object and the error box for a failure that escapes
// start-up or an event handler.

#include <QApplication>
#include <QString>

#include <exception>
#include <utility>

namespace lexido {

// The error box: the failure's message followed by ".", captioned with the
// application title, stop icon, OK.
void showErrorBox(const QString& message);

// Runs `fn`; a failure it raises is shown in the error box and the caller
// goes on, with `fallback` as the result.
template <typename Fn, typename Result = decltype(std::declval<Fn>()())>
Result runGuarded(Fn&& fn, Result fallback = Result())
{
    try {
        return fn();
    } catch (const std::exception& failure) {
        showErrorBox(QString::fromUtf8(failure.what()));
    } catch (...) {
        showErrorBox(QStringLiteral("Unknown failure"));
    }
    return fallback;
}

// The application object: every event goes through runGuarded, so a failure
// in a handler is reported and the message loop goes on.
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace lexido
