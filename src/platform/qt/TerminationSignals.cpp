#include "platform/qt/TerminationSignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace kumoroku {

namespace {

constexpr std::array kSignals { SIGTERM, SIGHUP, SIGINT };

// [0] is written by the handler, [1] read by the notifier.
int g_sockets[2] = { -1, -1 };
std::array<struct sigaction, kSignals.size()> g_previous {};
std::array<bool, kSignals.size()> g_installed {};

extern "C" void onTerminationSignal(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // Full or closed: a close is on its way already, or no one listens.
    [[maybe_unused]] const ssize_t written = ::write(g_sockets[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QWidget& window)
    : m_window(window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_sockets) != 0)
        return;
    m_notifier = new QSocketNotifier(g_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::closeWindow);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction previous
        {
        };
        if (::sigaction(kSignals[i], nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action
        {
        };
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        g_installed[i] = ::sigaction(kSignals[i], &action, &g_previous[i]) == 0;
    }
}

TerminationSignals::~TerminationSignals()
{
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (std::exchange(g_installed[i], false))
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    delete m_notifier;
    for (int& socket : g_sockets) {
        if (socket >= 0)
            ::close(std::exchange(socket, -1));
    }
}

void TerminationSignals::closeWindow()
{
    std::array<unsigned char, 64> bytes {};
    while (::read(g_sockets[1], bytes.data(), bytes.size()) > 0) { }
    // A modal dialog's own event loop would keep the program alive after
    // the window has gone; a dialog that refuses to close ends the loop.
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == &m_window || !modal->close())
            break;
    }
    m_window.close();
}

} // namespace kumoroku
