/*
 * Lets a second start of the program ask the first to come forward, over a UNIX socket that
 * carries one byte each way. ListenForRaise starts a thread that serves clients one at a time: it
 * reads the request, runs the hook from SetRaiseHook and sends the answer. RequestRaise is the
 * other end, which retries the connection and then waits for that answer. Hook and listener have
 * separate mutexes, so setting a hook does not wait for a listener to stop.
 */
#include "Platform/win/InstanceRaise.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/win/WinMutex.h"

namespace {

constexpr char RAISE_REQUEST = 'R';
constexpr char RAISE_DONE = 'K';
constexpr int RAISE_IO_TIMEOUT_MS = 2000;

// Never destroyed: the listener's thread may still read them while statics go at exit.
std::mutex& HookMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
Platform::RaiseHook& Hook() {
    static auto* hook = new Platform::RaiseHook;
    return *hook;
}

bool InrSocketAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    // The path must fit with its terminator; a longer one is refused, since a cut path would name
    // another socket.
    if (path.size() >= sizeof(address->sun_path)) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

void InrSetTimeouts(int fd) {
    timeval tv{RAISE_IO_TIMEOUT_MS / 1000, (RAISE_IO_TIMEOUT_MS % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

// One listening socket and its thread; a pipe wakes the thread to stop.
class CRaiseListener {
public:
    ~CRaiseListener() { Stop(); }

    bool Start(const std::string& path) {
        // The old listener goes first, so a failed start leaves none running.
        Stop();
        sockaddr_un address;
        if (!InrSocketAddress(path, &address)) return false;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        ::unlink(path.c_str());
        int wake[2] = {-1, -1};
        // The mode is narrowed before listen, while connections are still refused. The pipe comes
        // last, so a failure in this chain leaves only the socket to clean up.
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 4) != 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        m_path = path;
        m_listen = fd;
        m_wakeRead = wake[0];
        m_wakeWrite = wake[1];
        m_thread = std::thread([this] { Run(); });
        return true;
    }

    void Stop() {
        // A joinable thread is the mark of a running listener, which makes a repeated Stop
        // harmless.
        if (!m_thread.joinable()) return;
        const char stop = 0;
        while (::write(m_wakeWrite, &stop, 1) < 0 && errno == EINTR) {
        }
        // The descriptors are closed only after the join, because the thread still polls them. The
        // join also waits for a request in progress, including its hook.
        m_thread.join();
        ::close(m_listen);
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
        ::unlink(m_path.c_str());
        m_listen = m_wakeRead = m_wakeWrite = -1;
    }

private:
    void Run() {
        pthread_setname_np(pthread_self(), "raise-listener");
        for (;;) {
            pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Checked before the socket, so a stop wins over clients still waiting.
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // Without a time limit, a client that connects and sends nothing would block the
            // thread and with it Stop.
            InrSetTimeouts(client);
            char request = 0;
            if (::recv(client, &request, 1, 0) == 1 && request == RAISE_REQUEST) {
                // Copied under the lock and run outside it, so the hook may itself call
                // SetRaiseHook. It must not call StopRaiseListener, which would join the thread it
                // runs on.
                Platform::RaiseHook hook;
                {
                    std::lock_guard lock(HookMutex());
                    hook = Hook();
                }
                if (hook) hook();
                ::send(client, &RAISE_DONE, 1, MSG_NOSIGNAL);
            }
            ::close(client);
        }
    }

    std::string m_path;
    int m_listen = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::thread m_thread;
};

std::mutex& ListenerMutex() {
    static std::mutex mutex;
    return mutex;
}
CRaiseListener& Listener() {
    static CRaiseListener listener;
    return listener;
}

}  // namespace

namespace Platform {

void SetRaiseHook(RaiseHook hook) {
    std::lock_guard lock(HookMutex());
    Hook() = std::move(hook);
}

bool ListenForRaise(std::u16string_view name) {
    std::lock_guard lock(ListenerMutex());
    return Listener().Start(InstanceObjectPath(name, ".sock"));
}

void StopRaiseListener() {
    std::lock_guard lock(ListenerMutex());
    Listener().Stop();
}

bool RequestRaise(std::u16string_view name) {
    sockaddr_un address;
    if (!InrSocketAddress(InstanceObjectPath(name, ".sock"), &address)) return false;
    // Twenty tries with 50 ms between them give the owner about one second.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            InrSetTimeouts(fd);
            char answer = 0;
            // True only after the answer byte, which follows the hook. A hook that takes longer
            // than the two-second receive limit gives false, and a connected request is not
            // repeated.
            const bool done = ::send(fd, &RAISE_REQUEST, 1, MSG_NOSIGNAL) == 1 &&
                              ::recv(fd, &answer, 1, 0) == 1 && answer == RAISE_DONE;
            ::close(fd);
            return done;
        }
        // Saved at once, because close may change errno.
        const int error = errno;
        ::close(fd);
        // A missing or refusing socket can mean that the owner is not listening yet, so these are
        // retried; other errors end the attempt.
        if (error != ENOENT && error != ECONNREFUSED && error != EINTR) return false;
        ::usleep(50 * 1000);  // the owner may still be starting
    }
    return false;
}

}  // namespace Platform
