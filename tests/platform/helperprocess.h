#pragma once

// Runs the platform tests' helper program as a second process and reads the
// lines it prints.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace lexido::test {

class HelperProcess {
public:
    explicit HelperProcess(const QStringList& arguments);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // The next line it prints, without the line break; empty when it prints
    // none for a long while or has ended.
    QString readLine();
    // Ends it with SIGKILL and waits for it.
    void kill();
    qint64 pid() const { return m_process.processId(); }

    // Runs the helper to its end; its exit code, or -1 when it crashed.
    static int run(const QStringList& arguments);

private:
    QProcess m_process;
};

} // namespace lexido::test
