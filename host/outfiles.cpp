// Outputs written all or nothing. See host/outfiles.h.
#include "host/outfiles.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/script.h"

namespace pc98::host {

namespace {

// The staged temporaries of the process, where a signal handler can find and remove them.
constexpr int kTempSlots = 16;
char g_temp[kTempSlots][PATH_MAX];
volatile sig_atomic_t g_temp_used[kTempSlots];

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_temps_and_die(int sig) {
    for (int i = 0; i < kTempSlots; ++i)
        if (g_temp_used[i]) unlink(g_temp[i]);
    // SA_RESETHAND restored the default action; it takes effect when the handler returns.
    raise(sig);
}

void install_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : kCleanupSignals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue; // nohup
        struct sigaction sa {};
        sa.sa_handler = remove_temps_and_die;
        sa.sa_flags = SA_RESETHAND;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

// Holds the cleanup signals for a scope in which a temporary is created and registered, or the
// staged files are renamed: a signal then arrives before or after, never half-way.
class HeldSignals {
  public:
    HeldSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kCleanupSignals)
            sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~HeldSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

  private:
    sigset_t old_;
};

FileId id_of(const struct stat& st) {
    FileId id;
    id.known = true;
    id.dev = uint64_t(st.st_dev);
    id.ino = uint64_t(st.st_ino);
    return id;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links from `path` to the file they name (which may not exist yet). Sets
// `magic` when a link goes through /proc (as /dev/stdout and /dev/fd/N do): such a link names an
// open file, not a place where a file can be replaced.
bool resolve_links(const std::string& path, std::string& target, bool& magic, int& error) {
    std::string p = path;
    magic = false;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = p;
            return true;
        }
        char buf[PATH_MAX];
        ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
        if (n < 0) {
            error = errno;
            return false;
        }
        std::string link(buf, size_t(n));
        p = link[0] == '/' ? link : folder_of(p) + "/" + link;
        if (p.rfind("/proc/", 0) == 0) magic = true;
    }
    error = ELOOP;
    return false;
}

bool write_fd(int fd, const uint8_t* p, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

mode_t creation_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

OutputSet::OutputSet() {
    install_handlers();
}

OutputSet::~OutputSet() {
    discard();
}

bool OutputSet::fail(const Output& o, int error) {
    say(stderr, "pc98gfx: cannot write " + quoted(o.path, std::string::npos) + ": " +
                    std::strerror(error) + "\n");
    return false;
}

int OutputSet::declare(std::string_view option, const std::string& path) {
    Output o;
    o.option = std::string(option);
    o.path = path;
    auto cannot = [&](int error) {
        fail(o, error);
        return kExitFile;
    };
    struct stat out_st {};
    const bool stdout_known = fstat(STDOUT_FILENO, &out_st) == 0;
    struct stat st {};
    if (path == "-") {
        o.kind = Kind::Stdout;
    } else if (stat(path.c_str(), &st) == 0) {
        o.exists = true;
        o.id = id_of(st);
        o.device = S_ISCHR(st.st_mode);
        o.mode = uint32_t(st.st_mode & 07777);
        o.uid = uint32_t(st.st_uid);
        o.gid = uint32_t(st.st_gid);
        if (S_ISDIR(st.st_mode)) return cannot(EISDIR);
        bool magic = false;
        int error = 0;
        if (!resolve_links(path, o.target, magic, error)) return cannot(error);
        if (stdout_known && o.id == id_of(out_st) && !o.device)
            o.kind = Kind::Stdout; // the file or pipe the tool's standard output goes to
        else if (!S_ISREG(st.st_mode) || magic)
            o.kind = Kind::Through;
        // Root may write anything; a file without any write permission is still left alone.
        bool writable = geteuid() == 0 ? (st.st_mode & 0222) != 0 : access(path.c_str(), W_OK) == 0;
        if (!writable) return cannot(EACCES);
    } else {
        int error = errno;
        bool magic = false;
        if (error != ENOENT || !resolve_links(path, o.target, magic, error)) return cannot(error);
    }
    if (o.kind == Kind::Replace) {
        // The temporary is made beside the target: its folder must exist and take new files.
        char real[PATH_MAX];
        if (!realpath(folder_of(o.target).c_str(), real)) return cannot(errno);
        if (access(real, W_OK | X_OK) != 0) return cannot(errno);
        if (!o.exists)
            o.target = std::string(real) + "/" + o.target.substr(o.target.rfind('/') + 1);
        if (o.target.size() + 16 > PATH_MAX) return cannot(ENAMETOOLONG);
    }

    auto refuse = [&](const std::string& why) {
        say(stderr, "pc98gfx: refusing " + o.option + " " + quoted(path, std::string::npos) + ": " +
                        why + "\n");
        return kExitUsage;
    };
    if (o.exists && o.id == input_) return refuse("it is the script being read");
    for (const Output& e : outs_) {
        bool same;
        if (o.kind == Kind::Stdout || e.kind == Kind::Stdout)
            same = o.kind == e.kind;
        else if (o.exists != e.exists)
            same = false;
        else if (!o.exists)
            same = o.target == e.target;
        else // a character device (a terminal, /dev/null) takes any number of writes
            same = o.id == e.id && !o.device;
        if (same) return refuse("it is the file of " + e.option + " too");
    }
    outs_.push_back(std::move(o));
    return kExitOk;
}

bool OutputSet::uses_stdout() const {
    for (const Output& o : outs_)
        if (o.kind == Kind::Stdout) return true;
    return false;
}

bool OutputSet::stage(const std::string& path, const void* data, size_t size) {
    Output* found = nullptr;
    for (Output& o : outs_)
        if (o.path == path && !o.staged) found = &o;
    if (!found) std::abort(); // a command stages only what it declared
    Output& o = *found;
    const auto* bytes = static_cast<const uint8_t*>(data);
    o.staged = true;
    if (o.kind != Kind::Replace) {
        o.bytes.assign(bytes, bytes + size);
        return true;
    }
    int fd = -1;
    {
        HeldSignals held;
        int slot = 0;
        while (slot < kTempSlots && g_temp_used[slot])
            ++slot;
        if (slot == kTempSlots) return fail(o, EMFILE);
        std::snprintf(g_temp[slot], PATH_MAX, "%s.tmpXXXXXX", o.target.c_str());
        fd = mkstemp(g_temp[slot]);
        if (fd < 0) return fail(o, errno);
        g_temp_used[slot] = 1;
        o.temp_slot = slot;
    }
    int error = 0;
    // mkstemp makes the file private: give it the mode of the file it replaces, or of a new file.
    if (fchmod(fd, o.exists ? mode_t(o.mode) : creation_mode()) != 0) error = errno;
    if (o.exists && geteuid() == 0 && fchown(fd, uid_t(o.uid), gid_t(o.gid)) != 0) error = errno;
    if (!error && !write_fd(fd, bytes, size)) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (error) return fail(o, error);
    return true;
}

bool OutputSet::commit() {
    for (Output& o : outs_) {
        if (o.kind == Kind::Replace || !o.staged) continue;
        if (o.kind == Kind::Stdout) {
            say(stdout,
                std::string_view(reinterpret_cast<const char*>(o.bytes.data()), o.bytes.size()));
            if (!flush_stdout()) return discard(), false;
            continue;
        }
        int fd = open(o.path.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0666);
        bool ok = fd >= 0 && write_fd(fd, o.bytes.data(), o.bytes.size());
        int error = errno;
        if (fd >= 0 && close(fd) != 0 && ok) ok = false, error = errno;
        if (!ok) return fail(o, error), discard(), false;
    }
    HeldSignals held;
    for (Output& o : outs_) {
        if (o.temp_slot < 0) continue;
        if (std::rename(g_temp[o.temp_slot], o.target.c_str()) != 0) {
            int error = errno;
            discard();
            return fail(o, error);
        }
        g_temp_used[o.temp_slot] = 0;
        o.temp_slot = -1;
    }
    return true;
}

void OutputSet::discard() {
    HeldSignals held;
    for (Output& o : outs_) {
        if (o.temp_slot < 0) continue;
        unlink(g_temp[o.temp_slot]);
        g_temp_used[o.temp_slot] = 0;
        o.temp_slot = -1;
    }
}

} // namespace pc98::host
