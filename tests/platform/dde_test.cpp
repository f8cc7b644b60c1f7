// The local DDE transport: services, conversations, synchronous transactions
// with re-entrant callbacks, registration notices, same-user peers, time-outs
// on the virtual clock and the wire frames.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dde/dde.h"
#include "platform/system/clock.h"

namespace {

namespace dde = plat::dde;

dde::Data bytes(const std::string& s) { return dde::Data(s.begin(), s.end()); }
std::string text(const dde::Data& d) { return std::string(d.begin(), d.end()); }

struct Recorder {
    std::vector<std::string> seen;
    std::function<dde::Answer(const dde::Transaction&)> answer;
    dde::Callback callback() {
        return [this](const dde::Transaction& t) {
            static const char* const kNames[] = {"connect", "request", "execute", "poke", "register", "disconnect"};
            seen.push_back(std::string(kNames[int(t.type)]) + ":" + t.s1 + ":" + t.s2);
            if (answer) return answer(t);
            return t.type == dde::Xtyp::Connect ? dde::Answer{1, std::nullopt} : dde::Answer{};
        };
    }
};

TEST(Dde, RequestAndExecuteWithReentrantCallbacks) {
    Recorder ra, rb;
    dde::Instance a, b;
    ASSERT_EQ(a.initialize(ra.callback()), 0u);
    ASSERT_EQ(b.initialize(rb.callback()), 0u);
    ASSERT_TRUE(a.registerService("ALPHA"));
    ASSERT_TRUE(b.registerService("BETA"));
    dde::Conv back = 0;
    // B, while A's execute waits, asks A for an item: A's callback runs inside
    // A's own transaction.
    rb.answer = [&](const dde::Transaction& t) -> dde::Answer {
        if (t.type == dde::Xtyp::Connect) return {1, std::nullopt};
        if (t.type == dde::Xtyp::Execute) {
            if (!back) back = b.connect("ALPHA", "A_TOPIC");
            const auto item = b.request(back, "ITEM", dde::kCfText, 5000);
            return {item && text(*item) == "value" ? dde::kAck : dde::kNotProcessed, std::nullopt};
        }
        if (t.type == dde::Xtyp::Request && t.s2 == "DATA") return {0, bytes("payload")};
        return {};
    };
    ra.answer = [&](const dde::Transaction& t) -> dde::Answer {
        if (t.type == dde::Xtyp::Connect) return {1, std::nullopt};
        if (t.type == dde::Xtyp::Request) return {0, bytes("value")};
        return {};
    };
    const dde::Conv c = a.connect("BETA", "B_TOPIC");
    ASSERT_NE(c, 0u);
    EXPECT_TRUE(a.execute(c, bytes("GO"), 5000));
    const auto got = a.request(c, "DATA", dde::kCfText, 5000);
    ASSERT_TRUE(got);
    EXPECT_EQ(text(*got), "payload");
    // No data: the request fails with "not processed".
    EXPECT_FALSE(a.request(c, "NOTHING", dde::kCfText, 5000));
    EXPECT_EQ(a.lastError(), dde::ErrNotProcessed);
    EXPECT_NE(std::find(ra.seen.begin(), ra.seen.end(), "request:A_TOPIC:ITEM"), ra.seen.end());
    EXPECT_NE(std::find(rb.seen.begin(), rb.seen.end(), "connect:B_TOPIC:BETA"), rb.seen.end());

    // A disconnect reaches the other side's callback.
    EXPECT_TRUE(a.disconnect(c));
    dde::poll(50);
    EXPECT_EQ(rb.seen.back(), "disconnect::");
    EXPECT_FALSE(a.execute(c, bytes("GO"), 100));
    EXPECT_EQ(a.lastError(), dde::ErrNoConvEstablished);
}

TEST(Dde, RegistrationIsAnnouncedAndNamesTheInstance) {
    Recorder ra;
    Recorder rb;
    dde::Instance a, b;
    a.initialize(ra.callback());
    ASSERT_TRUE(a.registerService("ALPHA"));
    b.initialize(rb.callback());
    ASSERT_TRUE(b.registerService("GEM_SERVICE"));
    dde::poll(50);
    const std::string name = b.instanceName("GEM_SERVICE");
    EXPECT_EQ(name.rfind("GEM_SERVICE@", 0), 0u);
    ASSERT_FALSE(ra.seen.empty());
    EXPECT_EQ(ra.seen.back(), "register:GEM_SERVICE:" + name);
    // The instance-specific name reaches exactly that server.
    EXPECT_NE(a.connect(name, "T"), 0u);
    // An instance never talks to itself.
    EXPECT_EQ(a.connect("ALPHA", "T"), 0u);
}

TEST(Dde, SocketsAreTheOwnersOnly) {
    Recorder ra;
    dde::Instance a;
    a.initialize(ra.callback());
    ASSERT_TRUE(a.registerService("ALPHA"));
    const std::string folder = dde::socketFolder();
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folder + "/" + a.instanceName("ALPHA")).c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Dde, WithoutARuntimeFolderTheSocketsGoToAPrivateTempFolder) {
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    ::setenv("XDG_RUNTIME_DIR", "", 1);   // unset or empty: no runtime folder
    const std::string folder = dde::socketFolder();
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(folder, "/tmp/tav-dde-" + std::to_string(::geteuid()));
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    ::rmdir(folder.c_str());
}

TEST(Dde, PeersOfAnotherUserAreRefused) {
    EXPECT_TRUE(dde::peerAllowed(1000, 1000));
    EXPECT_FALSE(dde::peerAllowed(1001, 1000));
    EXPECT_FALSE(dde::peerAllowed(0, 1000));

    Recorder rs;
    Recorder rc;
    dde::Instance server, client;
    server.initialize(rs.callback());
    ASSERT_TRUE(server.registerService("SERVER"));
    client.initialize(rc.callback());
    // Every peer now looks like another user's program.
    dde::setPeerUidOverride(u32(::geteuid()) + 1);
    EXPECT_EQ(client.connect("SERVER", "T"), 0u);
    dde::poll(50);
    dde::setPeerUidOverride(std::nullopt);
    EXPECT_TRUE(rs.seen.empty());   // the server's callback never saw it
    EXPECT_NE(client.connect("SERVER", "T"), 0u);
}

// A listening socket in the link's folder under the service name `name`.
int listenAs(const std::string& name) {
    const std::string path = dde::socketFolder() + "/" + name;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    ::unlink(path.c_str());
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 4);
    return fd;
}

// A server process that accepts one conversation and then never answers.
pid_t startSilentServer(const std::string& name) {
    const int fd = listenAs(name);
    const pid_t pid = ::fork();
    if (pid != 0) {
        ::close(fd);
        return pid;
    }
    const int peer = ::accept(fd, nullptr, nullptr);
    std::vector<u8> in(4096);
    const ssize_t n = ::recv(peer, in.data(), in.size(), 0);
    dde::Frame f;
    size_t used = 0;
    if (n > 0 && dde::decodeFrame(in.data(), size_t(n), &f, &used) == 1) {
        dde::Frame reply;
        reply.kind = 3;   // the connect reply
        reply.seq = f.seq;
        reply.result = 1;
        const dde::Data out = dde::encodeFrame(reply);
        ::send(peer, out.data(), out.size(), 0);
    }
    for (;;) ::pause();
}

TEST(Dde, SilentPartnerTimesOutOnTheVirtualClock) {
    const pid_t server = startSilentServer("SILENT@1.1");
    Recorder rc;
    dde::Instance client;
    client.initialize(rc.callback());
    const dde::Conv c = client.connect("SILENT", "T");
    ASSERT_NE(c, 0u);
    plat::Clock::setVirtual(true, 0);
    EXPECT_FALSE(client.request(c, "ITEM", dde::kCfText, 10000));
    EXPECT_EQ(client.lastError(), dde::ErrDataAckTimeout);
    EXPECT_GE(plat::Clock::now(), plat::Clock::fromMs(10000));
    EXPECT_LT(plat::Clock::now(), plat::Clock::fromMs(11000));
    EXPECT_FALSE(client.execute(c, bytes("GO"), 5000));
    EXPECT_EQ(client.lastError(), dde::ErrExecAckTimeout);
    plat::Clock::setVirtual(false);
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
}

// A server process that answers the connect and, in the same write, sends
// `extra` answers for the transaction the client will start next (nobody
// waits for them yet); then it answers that transaction with "real".
pid_t startEagerServer(const std::string& name, int extra) {
    const int fd = listenAs(name);
    const pid_t pid = ::fork();
    if (pid != 0) {
        ::close(fd);
        return pid;
    }
    const int peer = ::accept(fd, nullptr, nullptr);
    const auto next = [&](dde::Frame* f) {
        std::vector<u8> in(4096);
        const ssize_t n = ::recv(peer, in.data(), in.size(), 0);
        size_t used = 0;
        return n > 0 && dde::decodeFrame(in.data(), size_t(n), f, &used) == 1;
    };
    dde::Frame f;
    if (next(&f)) {
        dde::Frame reply;
        reply.kind = 3;   // the connect reply
        reply.seq = f.seq;
        reply.result = 1;
        dde::Data out = dde::encodeFrame(reply);
        dde::Frame forged;
        forged.kind = 7;   // a transaction's reply
        forged.seq = f.seq + 1;
        forged.data = bytes("forged");
        const dde::Data one = dde::encodeFrame(forged);
        for (int i = 0; i < extra; ++i) out.insert(out.end(), one.begin(), one.end());
        ::send(peer, out.data(), out.size(), 0);
    }
    if (next(&f)) {
        dde::Frame reply;
        reply.kind = 7;
        reply.seq = f.seq;
        reply.data = bytes("real");
        const dde::Data out = dde::encodeFrame(reply);
        ::send(peer, out.data(), out.size(), 0);
    }
    for (;;) ::pause();
}

// Answers are kept only for a transaction that waits for them: those sent
// before their question are dropped (and cannot pile up), the real one counts.
TEST(Dde, AnswersNobodyWaitsForAreDropped) {
    for (const int extra : {1, 200}) {
        const std::string name = "EAGER" + std::to_string(extra);
        const pid_t server = startEagerServer(name + "@1.1", extra);
        Recorder rc;
        dde::Instance client;
        client.initialize(rc.callback());
        const dde::Conv c = client.connect(name, "T");
        ASSERT_NE(c, 0u) << extra;
        const auto item = client.request(c, "ITEM", dde::kCfText, 5000);
        ASSERT_TRUE(item) << extra;
        EXPECT_EQ(text(*item), "real") << extra;
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
    }
}

TEST(Dde, FramesAreCheckedWhenDecoded) {
    dde::Frame f;
    f.kind = 5;
    f.seq = 7;
    f.s1 = "TOPIC";
    f.s2 = "ITEM";
    f.format = dde::kCfText;
    f.data = bytes("abc");
    const dde::Data d = dde::encodeFrame(f);
    dde::Frame g;
    size_t used = 0;
    ASSERT_EQ(dde::decodeFrame(d.data(), d.size(), &g, &used), 1);
    EXPECT_EQ(used, d.size());
    EXPECT_EQ(g.s1, "TOPIC");
    EXPECT_EQ(g.s2, "ITEM");
    EXPECT_EQ(text(*g.data), "abc");
    // Incomplete: more bytes needed.
    EXPECT_EQ(dde::decodeFrame(d.data(), d.size() - 1, &g, &used), 0);
    // A string longer than its frame, an unknown kind, a huge length.
    dde::Data bad = d;
    bad[9] = 0xff;
    EXPECT_EQ(dde::decodeFrame(bad.data(), bad.size(), &g, &used), -1);
    bad = d;
    bad[4] = 99;
    EXPECT_EQ(dde::decodeFrame(bad.data(), bad.size(), &g, &used), -1);
    const u8 huge[8] = {0xff, 0xff, 0xff, 0x7f, 1, 0, 0, 0};
    EXPECT_EQ(dde::decodeFrame(huge, sizeof huge, &g, &used), -1);
    EXPECT_EQ(dde::errorName(dde::ErrNoConvEstablished), "DMLERR_NO_CONV_ESTABLISHED");
    EXPECT_EQ(dde::errorName(0x3fff), "");
}

} // namespace

namespace {

// An instance held by a static made before the first instance starts (as the
// program's link is) is uninitialised when the process exits, after the
// layer's own statics would be gone.
TEST(DdeInstanceDeathTest, AStaticInstanceEndsCleanlyAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::unique_ptr<dde::Instance> held;
            held = std::make_unique<dde::Instance>();
            if (held->initialize([](const dde::Transaction&) { return dde::Answer{}; }) != 0) std::_Exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
