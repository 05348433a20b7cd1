/*
 * Starts the platform tests' helper program as a child process, either kept running with its
 * standard output piped so the test can read it line by line, or run to its end by run() for just
 * its exit code. The destructor kills a helper that is still running. Every wait is bounded by the
 * same patience.
 */
#include "helperprocess.h"

namespace lexido::test {
namespace {

// Generous: the helper only has to start up; nothing here measures speed.
constexpr int patience = 30000;

} // namespace

HelperProcess::HelperProcess(const QStringList& arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(LEXIDO_PLATFORM_HELPER), arguments);
    m_process.waitForStarted(patience);
}

HelperProcess::~HelperProcess()
{
    kill();
}

QString HelperProcess::readLine()
{
    // Loops because one ready-read can deliver only part of a line; gives up with an empty string
    // once the helper has stopped running or stays silent for a whole patience.
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running || !m_process.waitForReadyRead(patience))
            return {};
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

void HelperProcess::kill()
{
    // Makes kill() harmless on a helper that has already ended, so an explicit kill() followed by
    // the destructor does no second kill.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(patience);
}

int HelperProcess::run(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral(LEXIDO_PLATFORM_HELPER), arguments);
    // A crash and a helper still running after patience both give -1.
    if (!process.waitForFinished(patience) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

} // namespace lexido::test
