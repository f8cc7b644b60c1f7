/*
 * Carries service conversations between processes over Unix-domain sockets, one socket file per
 * registered service in a folder owned by the user. Registering binds such a file and announces it
 * to the others found there; connecting scans the folder, tries each matching file and keeps the
 * first server that accepts the topic. Each message is one length-prefixed frame: readLink cuts
 * frames out of a link's input buffer, and handle either calls the callback and replies, or files
 * an answer by sequence number for wait to pick up. The set of initialized instances is shared,
 * and pollRound serves them all, so a callback can run inside another instance's wait.
 */
#include "platform/dde/dde.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "platform/system/clock.h"

namespace plat::dde {

namespace {

// These values travel on the wire. decodeFrame accepts the range from kRegister to kDisconnect, so
// a new kind must lie between those two or that check must change with it.
enum Kind : u8 { kRegister = 1, kConnect, kConnectReply, kExecute, kRequest, kPoke, kReply, kDisconnect };

// With a virtual clock an idle wait moves time on by this much per round of
// real waiting, so that a partner that never answers times out at once.
constexpr int kVirtualWaitMs = 20;
constexpr i64 kVirtualStepMs = 500;
constexpr u32 kConnectTimeoutMs = 5000;

std::optional<u32>& peerUidOverride() {
    static std::optional<u32> uid;
    return uid;
}

// Lowest byte first, whatever the byte order of the machine: 0x01020304 is appended as 04 03 02
// 01. getU32 reads the same order back.
void putU32(Data& d, u32 v) {
    for (int i = 0; i < 4; ++i) d.push_back(u8(v >> (8 * i)));
}
// The caller must have checked that four bytes can be read at p.
u32 getU32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
void putBytes(Data& d, const void* p, size_t n) {
    putU32(d, u32(n));
    d.insert(d.end(), static_cast<const u8*>(p), static_cast<const u8*>(p) + n);
}

// The override, when set, wins over the kernel's record of the peer. An empty result means the
// credentials could not be read, and both callers treat that as a refusal.
std::optional<u32> peerUid(int fd) {
    if (peerUidOverride()) return peerUidOverride();
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::nullopt;
    return u32(cred.uid);
}

// Sends the whole buffer or returns false. After false a part of a frame may already be on its
// way, so the stream can no longer be used: the callers close the link or the descriptor.
bool sendAll(int fd, const Data& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // With MSG_NOSIGNAL a vanished peer shows up as an error here instead of a SIGPIPE that
        // would end the process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            // A full socket buffer is waited for up to 5 seconds per stall. Nothing else is served
            // during that time, because this polls only the one descriptor.
            if (::poll(&p, 1, 5000) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

// readLink depends on this: it reads until recv reports EAGAIN, and on a blocking descriptor that
// last recv would hang the thread.
void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// "SERVICE@pid.n": the base name is the part before '@'.
std::string baseName(const std::string& name) { return name.substr(0, name.find('@')); }

} // namespace

std::string errorName(u32 code) {
    // Indexed by the distance from the first code, so the order must follow the enum in dde.h
    // without gaps: 0x4009 - 0x4000 = 9 gives "DMLERR_NOTPROCESSED".
    static const char* const kNames[] = {
        "DMLERR_ADVACKTIMEOUT",    "DMLERR_BUSY",           "DMLERR_DATAACKTIMEOUT", "DMLERR_DLL_NOT_INITIALIZED",
        "DMLERR_DLL_USAGE",        "DMLERR_EXECACKTIMEOUT", "DMLERR_INVALIDPARAMETER", "DMLERR_LOW_MEMORY",
        "DMLERR_MEMORY_ERROR",     "DMLERR_NOTPROCESSED",   "DMLERR_NO_CONV_ESTABLISHED", "DMLERR_POKEACKTIMEOUT",
        "DMLERR_POSTMSG_FAILED",   "DMLERR_REENTRANCY",     "DMLERR_SERVER_DIED",    "DMLERR_SYS_ERROR",
        "DMLERR_UNADVACKTIMEOUT"};
    if (code < ErrAdvAckTimeout || code > ErrUnadvAckTimeout) return {};
    return kNames[code - ErrAdvAckTimeout];
}

u32 processId() { return u32(::getpid()); }

bool peerAllowed(u32 peerUid, u32 ownUid) { return peerUid == ownUid; }
void setPeerUidOverride(std::optional<u32> uid) { peerUidOverride() = uid; }

std::string socketFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    std::string folder;
    if (runtime && *runtime) {
        // The runtime folder must be this user's own.
        if (::stat(runtime, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
        folder = std::string(runtime) + "/tav-dde";
    } else {
        // Without a runtime folder: a folder of the user's own in /tmp, which
        // must not be anybody else's (checked below without following links).
        folder = "/tmp/tav-dde-" + std::to_string(::geteuid());
    }
    // An existing folder is fine at this point; the lstat that follows decides whether it is a
    // real folder of this user and not a link.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
    // A folder of the user's own that group or others may enter is tightened to 0700; when that
    // fails it counts as unusable.
    if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return {};
    return folder;
}

// The length in front does not count its own four bytes. With empty strings and no data the body
// is 1 + 4 + 4 + 4 + 4 + 4 + 1 = 22 bytes and the frame 26; data adds its own 4-byte length and
// its bytes.
Data encodeFrame(const Frame& f) {
    Data body;
    body.push_back(f.kind);
    putU32(body, f.seq);
    putBytes(body, f.s1.data(), f.s1.size());
    putBytes(body, f.s2.data(), f.s2.size());
    putU32(body, f.format);
    putU32(body, f.result);
    body.push_back(f.data ? 1 : 0);
    if (f.data) putBytes(body, f.data->data(), f.data->size());
    Data out;
    putU32(out, u32(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Writes to out and consumed only when it returns 1, so the caller can keep its buffer and try
// again after a 0.
int decodeFrame(const u8* p, size_t n, Frame* out, size_t* consumed) {
    if (n < 4) return 0;
    const size_t len = getU32(p);
    // Checked before waiting for the body, so an impossible length is refused at once instead of
    // being buffered for. The lower limit is the 22 bytes of a body with empty strings and no
    // data.
    if (len > kMaxFrame || len < 1 + 4 + 4 + 4 + 4 + 4 + 1) return -1;
    if (n - 4 < len) return 0;
    const u8* q = p + 4;
    const u8* end = q + len;
    Frame f;
    f.kind = *q++;
    f.seq = getU32(q);
    q += 4;
    // Reads one length-prefixed run of bytes into s or d, whichever is given. The length is
    // compared with the bytes left, not added to the pointer first, so a huge value cannot carry q
    // past the end.
    const auto bytes = [&](std::string* s, Data* d) {
        if (end - q < 4) return false;
        const size_t m = getU32(q);
        q += 4;
        if (size_t(end - q) < m) return false;
        if (s) s->assign(reinterpret_cast<const char*>(q), m);
        if (d) d->assign(q, q + m);
        q += m;
        return true;
    };
    if (!bytes(&f.s1, nullptr) || !bytes(&f.s2, nullptr)) return -1;
    // Format and result take four bytes each, the data flag one.
    if (end - q < 9) return -1;
    f.format = getU32(q);
    f.result = getU32(q + 4);
    const u8 hasData = q[8];
    q += 9;
    if (hasData > 1) return -1;
    if (hasData) {
        f.data.emplace();
        if (!bytes(nullptr, &*f.data)) return -1;
    }
    // The parts must fill the announced length exactly; left-over bytes make the frame malformed.
    if (q != end) return -1;
    if (f.kind < kRegister || f.kind > kDisconnect) return -1;
    *out = std::move(f);
    *consumed = 4 + len;
    return 1;
}

// ------------------------------------------------------------------ instance

// A socket notifier owned by the application object, so that it goes with it
// when the application ends first.
class Notifier {
public:
    Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;
    ~Notifier() { reset(); }
    // Without an application object no notifier is made, and the descriptor is served only by
    // poll() or by a running wait.
    void watch(int fd) {
        reset();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        n_ = new QSocketNotifier(fd, QSocketNotifier::Read, app);
        // One ready descriptor triggers a round over all instances of the process, not just the
        // owner of this one.
        QObject::connect(n_.data(), &QSocketNotifier::activated, [] { plat::dde::poll(0); });
    }
    void reset() {
        // The QPointer turns null when the application object has already deleted its child, which
        // prevents a second delete here.
        if (n_) delete n_.data();
        n_ = nullptr;
    }

private:
    QPointer<QSocketNotifier> n_;
};

// One end of a connection, accepted or made by us. Code that may run a callback must look it up
// again by its Conv afterwards, since the callback can lead to its closing.
struct Link {
    int fd = -1;
    bool server = false;        // we accepted it
    bool established = false;   // a conversation (not a registration notice)
    bool closed = false;
    std::string topic, service;
    // Bytes received but not yet decoded; may end in the middle of a frame.
    Data in;
    // Answers kept only for the transactions still waiting for them: a
    // late answer, or one nobody asked for, is dropped as it arrives.
    std::set<u32> awaited;
    std::map<u32, Frame> replies;
    Notifier notifier;
};

struct Listener {
    int fd = -1;
    std::string service, name, path;
    Notifier notifier;
};

struct Instance::Impl {
    Instance* self = nullptr;
    Callback callback;
    bool initialized = false;
    bool failSelf = true;
    // Holds the latest failure; a successful call does not reset it.
    u32 lastError = 0;
    u32 nextSeq = 1;
    std::vector<std::unique_ptr<Listener>> listeners;
    std::map<Conv, std::unique_ptr<Link>> links;
    // Starts at 1 because 0 means no conversation, and pollOnce uses 0 to fill the slot of a
    // listener.
    Conv nextConv = 1;
    int depth = 0;   // nested handling: closed links are removed at depth 0

    void watch(int fd, Notifier& n) { n.watch(fd); }
    Conv addLink(int fd, bool server) {
        auto l = std::make_unique<Link>();
        l->fd = fd;
        l->server = server;
        setNonBlocking(fd);
        watch(fd, l->notifier);
        const Conv c = nextConv++;
        links.emplace(c, std::move(l));
        return c;
    }
    // Gives null for a closed link as well as for an unknown handle, so callers need no check of
    // their own for links that await removal.
    Link* link(Conv c) {
        const auto it = links.find(c);
        return it == links.end() || it->second->closed ? nullptr : it->second.get();
    }
    // Marks the link as closed but leaves it in the map, so pointers to it and loops over the map
    // stay valid until sweep or uninitialize removes it. A second call for the same handle does
    // nothing.
    void close(Conv c, bool tellPeer) {
        Link* l = link(c);
        if (!l) return;
        if (tellPeer) {
            Frame f;
            f.kind = kDisconnect;
            sendAll(l->fd, encodeFrame(f));
        }
        // The notifier goes before the descriptor is closed, so that it never watches a closed
        // number or one the system has given out again.
        l->notifier.reset();
        ::close(l->fd);
        l->fd = -1;
        l->closed = true;
    }
    // At a depth above 0 a handler further up the stack may still hold a Link pointer, so removal
    // is left to a later call.
    void sweep() {
        if (depth > 0) return;
        for (auto it = links.begin(); it != links.end();)
            it = it->second->closed ? links.erase(it) : std::next(it);
    }
    // Without a callback the empty answer stands for a refusal: result 0 and no data.
    Answer call(const Transaction& t) { return callback ? callback(t) : Answer{}; }

    // Takes every pending connection. The listening socket is non-blocking, so accept4 fails once
    // the queue is empty and ends the loop.
    void accept(Listener& l) {
        for (;;) {
            const int fd = ::accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            const std::optional<u32> uid = peerUid(fd);
            if (!uid || !peerAllowed(*uid, u32(::geteuid()))) {   // another user's program
                ::close(fd);
                continue;
            }
            const Conv c = addLink(fd, true);
            links[c]->service = l.service;
        }
    }
    // Drains the socket first, then handles each complete frame, and reports the end of the stream
    // last, so that frames sent just before a peer closed are still handled.
    bool readLink(Conv c) {
        Link* l = link(c);
        if (!l) return false;
        bool any = false, eof = false;
        u8 buf[65536];
        for (;;) {
            const ssize_t n = ::recv(l->fd, buf, sizeof buf, 0);
            if (n > 0) {
                l->in.insert(l->in.end(), buf, buf + n);
                any = true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The end of the stream comes after the frames before it.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) eof = true;
            break;
        }
        for (;;) {
            // Looked up anew for each frame, because handling the one before may have closed the
            // link.
            l = link(c);
            if (!l) break;
            Frame f;
            size_t used = 0;
            const int r = decodeFrame(l->in.data(), l->in.size(), &f, &used);
            if (r == 0) break;
            if (r < 0) {   // a peer that breaks the protocol loses the link
                close(c, false);
                break;
            }
            // The frame leaves the buffer before it is handled: a callback may start a transaction
            // whose wait reads this same link again, and the frame would then be handled twice.
            l->in.erase(l->in.begin(), l->in.begin() + i64(used));
            handle(c, std::move(f));
            any = true;
        }
        if (eof) {
            peerGone(c);
            any = true;
        }
        return any;
    }
    // The callback hears Disconnect only for an established conversation, and only once, since a
    // closed link is no longer found. It runs after the close, so the conversation can no longer
    // be used from within it.
    void peerGone(Conv c) {
        Link* l = link(c);
        if (!l) return;
        const bool wasConv = l->established;
        close(c, false);
        if (wasConv) call(Transaction{Xtyp::Disconnect, 0, c, {}, {}, nullptr});
    }
    void reply(Conv c, u32 seq, u32 result, std::optional<Data> data) {
        Link* l = link(c);
        if (!l) return;
        Frame f;
        f.kind = kReply;
        f.seq = seq;
        f.result = result;
        f.data = std::move(data);
        if (!sendAll(l->fd, encodeFrame(f))) peerGone(c);
    }
    // Takes the frame by value, so the data pointer given to the callback stays valid for the
    // whole call. The raised depth keeps the link in the map meanwhile.
    void handle(Conv c, Frame f) {
        Link* l = link(c);
        ++depth;
        switch (f.kind) {
        case kRegister:
            // A registration notice gets no answer. Its link was never established, so closing it
            // brings no Disconnect.
            call(Transaction{Xtyp::Register, 0, 0, f.s1, f.s2, nullptr});
            close(c, false);
            break;
        case kConnect: {
            const Answer a = call(Transaction{Xtyp::Connect, 0, c, f.s2, l->service, nullptr});
            // The callback may have served other traffic in which the peer went away, hence the
            // second lookup.
            if (Link* now = link(c)) {
                now->topic = f.s2;
                // Set before the reply goes out: if sending fails, peerGone then reports
                // Disconnect for the conversation the callback has just accepted.
                now->established = a.result != 0;
                reply(c, f.seq, a.result, std::nullopt);
                if (a.result == 0) close(c, false);
            }
            break;
        }
        case kExecute:
        case kRequest:
        case kPoke: {
            // A transaction before an accepted connect breaks the protocol and costs the peer its
            // link.
            if (!l->established) {
                close(c, false);
                break;
            }
            const Xtyp type = f.kind == kExecute ? Xtyp::Execute : f.kind == kRequest ? Xtyp::Request : Xtyp::Poke;
            // Copied, so the transaction does not depend on the link while the callback runs.
            const std::string topic = l->topic;
            Answer a = call(Transaction{type, f.format, c, topic, f.s2, f.data ? &*f.data : nullptr});
            reply(c, f.seq, a.result, type == Xtyp::Request ? std::move(a.data) : std::nullopt);
            break;
        }
        case kConnectReply:
        case kReply:
            if (l->awaited.count(f.seq)) l->replies[f.seq] = std::move(f);
            break;
        case kDisconnect:
            peerGone(c);
            break;
        default: break;
        }
        --depth;
    }
    // Does no waiting itself: it lists the descriptors to watch and, at the same index in who,
    // what each belongs to. A listener entry has a pointer and conversation 0, a link entry a null
    // pointer and its handle.
    bool pollOnce(std::vector<pollfd>& fds, std::vector<std::pair<Listener*, Conv>>& who) {
        fds.clear();
        who.clear();
        for (auto& l : listeners) {
            fds.push_back(pollfd{l->fd, POLLIN, 0});
            who.emplace_back(l.get(), 0);
        }
        for (auto& [c, l] : links) {
            if (l->closed) continue;
            fds.push_back(pollfd{l->fd, POLLIN, 0});
            who.emplace_back(nullptr, c);
        }
        return !fds.empty();
    }
    // Waits for the answer `seq` on conversation c, serving everything else.
    std::optional<Frame> wait(Conv c, u32 seq, u32 timeoutMs);
};

namespace {

// Never destroyed: instances held by other statics leave it from their
// destructors when the process exits.
std::set<Instance::Impl*>& instances() {
    static auto* all = new std::set<Instance::Impl*>;
    return *all;
}

// One round over every instance: waits up to waitMs of real time.
bool pollRound(int waitMs) {
    std::vector<pollfd> fds;
    std::vector<std::pair<Instance::Impl*, std::pair<Listener*, Conv>>> who;
    for (Instance::Impl* d : instances()) {
        std::vector<pollfd> f;
        std::vector<std::pair<Listener*, Conv>> w;
        d->pollOnce(f, w);
        for (size_t i = 0; i < f.size(); ++i) {
            fds.push_back(f[i]);
            who.emplace_back(d, w[i]);
        }
    }
    if (fds.empty()) return false;
    const int n = ::poll(fds.data(), nfds_t(fds.size()), waitMs);
    // Covers both a time-out and an interrupted poll; either counts as a round in which nothing
    // happened.
    if (n <= 0) return false;
    bool any = false;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        Instance::Impl* d = who[i].first;
        // A callback run for an earlier entry may have uninitialized this instance, so its pointer
        // is used only while the set still holds it.
        if (!instances().count(d)) continue;
        if (Listener* l = who[i].second.first) {
            d->accept(*l);
        } else {
            d->readLink(who[i].second.second);
        }
        any = true;
    }
    for (Instance::Impl* d : instances()) d->sweep();
    return any;
}

} // namespace

bool poll(int waitMs) {
    // A round that accepted a connection or read part of a frame is followed
    // by rounds without waiting until nothing more is pending.
    bool any = false;
    for (int wait = waitMs; pollRound(wait); wait = 0) any = true;
    return any;
}

// Runs poll rounds until the answer is filed, the link is closed or the deadline passes. Each
// failure sets lastError. The answer is looked for before the clock is checked, so one that came
// in during the last round still counts.
std::optional<Frame> Instance::Impl::wait(Conv c, u32 seq, u32 timeoutMs) {
    if (Link* l = link(c)) l->awaited.insert(seq);
    // However the wait ends, its answer is no longer awaited.
    struct Forget {
        Impl* d;
        Conv c;
        u32 seq;
        ~Forget() {
            if (Link* l = d->link(c)) {
                l->awaited.erase(seq);
                l->replies.erase(seq);
            }
        }
    } forget{this, c, seq};
    const i64 deadline = Clock::now() + Clock::fromMs(timeoutMs);
    for (;;) {
        Link* l = link(c);
        if (l) {
            const auto it = l->replies.find(seq);
            if (it != l->replies.end()) {
                Frame f = std::move(it->second);
                l->replies.erase(it);
                return f;
            }
        } else {
            lastError = ErrNoConvEstablished;
            return std::nullopt;
        }
        const i64 now = Clock::now();
        if (now >= deadline) {
            lastError = ErrDataAckTimeout;
            return std::nullopt;
        }
        ++depth;
        bool any;
        if (Clock::isVirtual()) {
            any = pollRound(kVirtualWaitMs);
            // Virtual time moves only after an idle round. A 5000 ms limit with a silent partner
            // thus takes ten rounds of 500 ms virtual time, about 200 ms of real waiting.
            if (!any) Clock::advance(std::min(deadline - now, Clock::fromMs(kVirtualStepMs)));
        } else {
            // The added 1 keeps the wait from becoming 0 and spinning when less than a millisecond
            // is left. With 250 ms left this gives 251, which the next line cuts to 100.
            const i64 ms = (deadline - now) / Clock::fromMs(1) + 1;
            any = pollRound(int(std::min<i64>(ms, 100)));
        }
        --depth;
        (void)any;
    }
}

Instance::Instance() : d_(std::make_unique<Impl>()) { d_->self = this; }

Instance::~Instance() { uninitialize(); }

// A second call without uninitialize in between returns ErrDllUsage and keeps the first callback;
// lastError is left as it was.
u32 Instance::initialize(Callback callback, bool failSelf) {
    if (d_->initialized) return ErrDllUsage;
    d_->callback = std::move(callback);
    d_->failSelf = failSelf;
    d_->initialized = true;
    instances().insert(d_.get());
    return 0;
}

bool Instance::isInitialized() const { return d_->initialized; }
u32 Instance::lastError() const { return d_->lastError; }

// When the same service was registered more than once, the name of the earliest registration is
// returned.
std::string Instance::instanceName(const std::string& service) const {
    for (const auto& l : d_->listeners)
        if (l->service == service) return l->name;
    return {};
}

bool Instance::registerService(const std::string& service) {
    if (!d_->initialized) {
        d_->lastError = ErrDllNotInitialized;
        return false;
    }
    // '@' separates the base name from the process part, and '/' would lead the socket path out of
    // the folder.
    if (service.empty() || service.find_first_of("@/") != std::string::npos) {
        d_->lastError = ErrInvalidParameter;
        return false;
    }
    const std::string folder = socketFolder();
    if (folder.empty()) {
        d_->lastError = ErrSysError;
        return false;
    }
    static u32 serial = 0;
    auto l = std::make_unique<Listener>();
    l->service = service;
    l->name = service + "@" + std::to_string(::getpid()) + "." + std::to_string(++serial);
    l->path = folder + "/" + l->name;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The terminating zero must fit too, which is why an equal length is already too long.
    if (l->path.size() >= sizeof addr.sun_path) {
        d_->lastError = ErrSysError;
        return false;
    }
    std::memcpy(addr.sun_path, l->path.c_str(), l->path.size() + 1);
    // A file left under this name by an earlier process with the same id is removed before bind,
    // which would otherwise fail because the address exists.
    l->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::unlink(l->path.c_str());
    const mode_t old = ::umask(0177);   // the socket is the owner's only
    const bool bound = l->fd >= 0 && ::bind(l->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(old);
    if (!bound || ::chmod(l->path.c_str(), 0600) != 0 || ::listen(l->fd, 16) != 0) {
        if (l->fd >= 0) ::close(l->fd);
        d_->lastError = ErrSysError;
        return false;
    }
    d_->watch(l->fd, l->notifier);
    const std::string name = l->name;
    d_->listeners.push_back(std::move(l));

    // Every other server of the user hears of the new one.
    if (DIR* dir = ::opendir(folder.c_str())) {
        std::vector<std::string> others;
        while (dirent* e = ::readdir(dir)) {
            const std::string n = e->d_name;
            if (n.find('@') == std::string::npos || n == name) continue;
            others.push_back(n);
        }
        ::closedir(dir);
        // The names were collected first, so the folder is not being read while stale files are
        // deleted from it. A server that cannot be reached is skipped and does not make the
        // registration fail.
        for (const std::string& n : others) {
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            const std::string p = folder + "/" + n;
            if (p.size() >= sizeof a.sun_path) continue;
            std::memcpy(a.sun_path, p.c_str(), p.size() + 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) continue;
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                Frame f;
                f.kind = kRegister;
                f.s1 = service;
                f.s2 = name;
                sendAll(fd, encodeFrame(f));
            } else if (errno == ECONNREFUSED) {
                ::unlink(p.c_str());   // left behind by a program that ended
            }
            ::close(fd);
        }
    }
    return true;
}

// Ends only the offering of services; conversations already accepted go on until they are
// disconnected.
void Instance::unregisterAll() {
    for (auto& l : d_->listeners) {
        l->notifier.reset();
        ::close(l->fd);
        ::unlink(l->path.c_str());
    }
    d_->listeners.clear();
}

Conv Instance::connect(const std::string& service, const std::string& topic) {
    if (!d_->initialized) {
        d_->lastError = ErrDllNotInitialized;
        return 0;
    }
    const std::string folder = socketFolder();
    std::vector<std::string> candidates;
    if (!folder.empty()) {
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(dir)) {
                const std::string n = e->d_name;
                if (n.find('@') == std::string::npos) continue;
                // A name with '@' must match one server exactly; a plain name matches every server
                // with that base name.
                if (service.find('@') != std::string::npos ? n != service : baseName(n) != service) continue;
                if (d_->failSelf && std::any_of(d_->listeners.begin(), d_->listeners.end(),
                                                [&](const auto& l) { return l->name == n; }))
                    continue;
                candidates.push_back(n);
            }
            ::closedir(dir);
        }
    }
    std::sort(candidates.begin(), candidates.end());
    for (const std::string& n : candidates) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const std::string p = folder + "/" + n;
        if (p.size() >= sizeof a.sun_path) continue;
        std::memcpy(a.sun_path, p.c_str(), p.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            continue;
        }
        const std::optional<u32> uid = peerUid(fd);
        if (!uid || !peerAllowed(*uid, u32(::geteuid()))) {   // a server of another user
            ::close(fd);
            continue;
        }
        const Conv c = d_->addLink(fd, false);
        Link* l = d_->link(c);
        l->service = baseName(n);
        l->topic = topic;
        Frame f;
        f.kind = kConnect;
        f.seq = d_->nextSeq++;
        f.s1 = baseName(n);
        f.s2 = topic;
        if (!sendAll(fd, encodeFrame(f))) {
            d_->close(c, false);
            continue;
        }
        // Other traffic is served while waiting, so the link is looked up again before it is
        // marked as established. A refusal or a time-out moves on to the next candidate.
        const std::optional<Frame> r = d_->wait(c, f.seq, kConnectTimeoutMs);
        if (r && r->result != 0 && d_->link(c)) {
            d_->link(c)->established = true;
            return c;
        }
        d_->close(c, false);
    }
    d_->sweep();
    d_->lastError = ErrNoConvEstablished;
    return 0;
}

std::optional<Data> Instance::request(Conv conv, const std::string& item, u32 format, u32 timeoutMs) {
    Link* l = d_->link(conv);
    // Only the side that connected may start a transaction; a handle of an accepted link is
    // refused like an unknown one.
    if (!d_->initialized || !l || l->server) {
        d_->lastError = d_->initialized ? ErrNoConvEstablished : ErrDllNotInitialized;
        return std::nullopt;
    }
    Frame f;
    f.kind = kRequest;
    f.seq = d_->nextSeq++;
    f.s2 = item;
    f.format = format;
    if (!sendAll(l->fd, encodeFrame(f))) {
        d_->peerGone(conv);
        d_->lastError = ErrServerDied;
        return std::nullopt;
    }
    std::optional<Frame> r = d_->wait(conv, f.seq, timeoutMs);
    d_->sweep();
    if (!r) return std::nullopt;
    // An answer without data means the server did not handle the item. Data of length zero is a
    // valid answer and is returned.
    if (!r->data) {
        d_->lastError = ErrNotProcessed;
        return std::nullopt;
    }
    return std::move(r->data);
}

bool Instance::execute(Conv conv, const Data& command, u32 timeoutMs) {
    Link* l = d_->link(conv);
    if (!d_->initialized || !l || l->server) {
        d_->lastError = d_->initialized ? ErrNoConvEstablished : ErrDllNotInitialized;
        return false;
    }
    Frame f;
    f.kind = kExecute;
    f.seq = d_->nextSeq++;
    f.data = command;
    if (!sendAll(l->fd, encodeFrame(f))) {
        d_->peerGone(conv);
        d_->lastError = ErrServerDied;
        return false;
    }
    const std::optional<Frame> r = d_->wait(conv, f.seq, timeoutMs);
    d_->sweep();
    if (!r) {
        // wait reports every time-out as one of data, so it is renamed here to the code for
        // execute.
        if (d_->lastError == ErrDataAckTimeout) d_->lastError = ErrExecAckTimeout;
        return false;
    }
    if (!(r->result & kAck)) {
        d_->lastError = ErrNotProcessed;
        return false;
    }
    return true;
}

bool Instance::disconnect(Conv conv) {
    if (!d_->link(conv)) {
        d_->lastError = ErrNoConvEstablished;
        return false;
    }
    // The peer is sent a disconnect frame and gets its Disconnect callback; this instance's own
    // callback is not called.
    d_->close(conv, true);
    d_->sweep();
    return true;
}

void Instance::uninitialize() {
    if (!d_->initialized) return;
    unregisterAll();
    // close only marks the links, so the map may be walked while they are closed. Links closed
    // earlier are skipped by its lookup.
    for (auto& [c, l] : d_->links) d_->close(c, true);
    d_->links.clear();
    instances().erase(d_.get());
    d_->initialized = false;
    d_->callback = nullptr;
}

} // namespace plat::dde
