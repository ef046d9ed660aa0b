/*
 * Runs an operation in a forked child under a seccomp filter that turns fsync and fdatasync into
 * SIGSYS. The signal handler notes each call in the child's copy of a static table and sets the
 * call's result to 0, so the operation sees success. The child then sends the count and the table
 * through a pipe, and the parent builds the returned list from them. A count of -1 means that the
 * calls could not be caught.
 */
#include "tests/support/sync_calls.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace vt::testing {

namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
long long& first_argument(ucontext_t& uc) {
    return uc.uc_mcontext.gregs[REG_RDI];
}
long long& result(ucontext_t& uc) {
    return uc.uc_mcontext.gregs[REG_RAX];
}
#elif defined(__i386__)
constexpr unsigned kArch = AUDIT_ARCH_I386;
greg_t& first_argument(ucontext_t& uc) {
    return uc.uc_mcontext.gregs[REG_EBX];
}
greg_t& result(ucontext_t& uc) {
    return uc.uc_mcontext.gregs[REG_EAX];
}
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
unsigned long long& first_argument(ucontext_t& uc) {
    return uc.uc_mcontext.regs[0];
}
unsigned long long& result(ucontext_t& uc) {
    return uc.uc_mcontext.regs[0];
}
#elif defined(__arm__)
constexpr unsigned kArch = AUDIT_ARCH_ARM;
unsigned long& first_argument(ucontext_t& uc) {
    return uc.uc_mcontext.arm_r0;
}
unsigned long& result(ucontext_t& uc) {
    return uc.uc_mcontext.arm_r0;
}
#endif

// Plain fixed-size data: the handler can fill it without allocating, and it crosses the pipe as
// raw bytes.
struct Noted {
    char path[512];
    long long size;
};
constexpr int kMaxNoted = 64;
Noted g_noted[kMaxNoted];
int g_count = 0;

#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__)
void on_caught_call(int, siginfo_t*, void* context) {
    auto& uc = *static_cast<ucontext_t*>(context);
    // Taken before the result is stored: on both ARM variants the two share a register.
    const int fd = static_cast<int>(first_argument(uc));
    // From the 65th call on nothing is noted, though the call is still answered with 0.
    if (g_count < kMaxNoted) {
        Noted& n = g_noted[g_count++];
        char link[32] = "/proc/self/fd/";
        char digits[12];
        int len = 0;
        // The digits come out last first and are copied back in reverse, so 12 is stored as 2, 1.
        // The test on len gives descriptor 0 its one digit.
        for (int v = fd; len == 0 || v > 0; v /= 10)
            digits[len++] = static_cast<char>('0' + v % 10);
        std::size_t at = std::strlen(link);
        while (len > 0) link[at++] = digits[--len];
        link[at] = '\0';
        // readlink writes no terminator, so one byte is kept for it; a failure leaves an empty
        // path.
        const ssize_t got = readlink(link, n.path, sizeof n.path - 1);
        n.path[got > 0 ? got : 0] = '\0';
        struct stat st {};
        n.size = fstat(fd, &st) == 0 ? st.st_size : -1;
    }
    result(uc) = 0;
}

bool catch_syncs() {
    struct sigaction action {};
    action.sa_sigaction = on_caught_call;
    action.sa_flags = SA_SIGINFO;
    // The handler must be in place before the filter, because an unhandled SIGSYS ends the
    // process.
    if (sigaction(SIGSYS, &action, nullptr) != 0) return false;
    // The jump numbers count instructions to skip: fsync skips 2 and fdatasync 1, both landing on
    // the trap, while other calls fall through to the allow.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fdatasync, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without privileges, the kernel accepts a filter only after no_new_privs is set.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
#else
bool catch_syncs() {
    return false;
}
#endif

bool read_all(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::optional<std::vector<SyncCall>> sync_calls(const std::function<void()>& operation) {
    int report[2];
    if (pipe(report) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        int count = -1;
        if (catch_syncs()) {
            try {
                operation();
            } catch (...) {
                // what it did up to the failure is what it synced
            }
            count = g_count;
        }
        (void)!write(report[1], &count, sizeof count);
        if (count > 0)
            (void)!write(report[1], g_noted, sizeof(Noted) * static_cast<std::size_t>(count));
        // Leaves without the exit handlers and buffered output inherited from the parent.
        _exit(0);
    }
    // While the parent held this end open, a child that died early would leave read_all waiting
    // for ever.
    close(report[1]);
    int count = -1;
    std::vector<SyncCall> calls;
    bool whole = read_all(report[0], &count, sizeof count);
    for (int i = 0; whole && i < count; ++i) {
        Noted n{};
        whole = read_all(report[0], &n, sizeof n);
        if (whole) calls.push_back({n.path, n.size});
    }
    close(report[0]);
    waitpid(child, nullptr, 0);
    if (!whole || count < 0) return std::nullopt;
    return calls;
}

} // namespace vt::testing
