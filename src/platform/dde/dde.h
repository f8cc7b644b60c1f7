#pragma once
// Dynamic data exchange between programs of one user: services with topics,
// request items and execute strings, the way the partner programs expect it.
// The transport is a Unix-domain stream socket per registered service in the
// user's runtime folder ($XDG_RUNTIME_DIR/tav-dde, mode 0700, sockets 0600);
// a peer that runs as another user is refused.
//
// One thread: client transactions are synchronous, and while one waits for
// its answer every instance of the process keeps serving incoming requests,
// so callbacks run re-entrantly inside it. Between transactions the traffic is
// served from the message loop (socket notifiers when a Qt application
// object exists) or by poll().
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace plat::dde {

// Error codes; the values and names of the codes the partner programs know.
enum : u32 {
    ErrAdvAckTimeout = 0x4000,
    ErrBusy = 0x4001,
    ErrDataAckTimeout = 0x4002,
    ErrDllNotInitialized = 0x4003,
    ErrDllUsage = 0x4004,
    ErrExecAckTimeout = 0x4005,
    ErrInvalidParameter = 0x4006,
    ErrLowMemory = 0x4007,
    ErrMemoryError = 0x4008,
    ErrNotProcessed = 0x4009,
    ErrNoConvEstablished = 0x400a,
    ErrPokeAckTimeout = 0x400b,
    ErrPostMsgFailed = 0x400c,
    ErrReentrancy = 0x400d,
    ErrServerDied = 0x400e,
    ErrSysError = 0x400f,
    ErrUnadvAckTimeout = 0x4010,
};
// "DMLERR_..." for a code above; empty for any other.
std::string errorName(u32 code);

// Answers of execute and poke transactions.
constexpr u32 kAck = 0x8000;
constexpr u32 kNotProcessed = 0;
constexpr u32 kCfText = 1;

enum class Xtyp { Connect, Request, Execute, Poke, Register, Disconnect };

using Conv = u32;   // conversation handle; 0 = none
using Data = std::vector<u8>;

// What the callback sees. Connect: s1 topic, s2 service. Request/Poke/Execute:
// s1 topic, s2 item (empty for Execute). Register: s1 the base service name,
// s2 the instance-specific name. Disconnect: conv only.
struct Transaction {
    Xtyp type;
    u32 format = 0;
    Conv conv = 0;
    std::string s1, s2;
    const Data* data = nullptr;
};
// result: TRUE/FALSE for Connect, kAck/kNotProcessed for Execute and Poke;
// data: the answer of a Request (none: no data).
struct Answer {
    u32 result = 0;
    std::optional<Data> data;
};
using Callback = std::function<Answer(const Transaction&)>;

class Instance {
public:
    Instance();
    ~Instance();   // uninitialize()
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // 0 on success, else an error code. failSelf: never connect to this
    // instance's own services.
    u32 initialize(Callback callback, bool failSelf = true);
    bool isInitialized() const;
    // Registers a service; every other instance of the user is told (its
    // callback gets Register). False with lastError() on failure.
    bool registerService(const std::string& service);
    void unregisterAll();
    // A conversation with a server of `service` (a base name, or the
    // instance-specific name a Register gave) that accepts `topic`; 0 and
    // lastError() when none does.
    Conv connect(const std::string& service, const std::string& topic);
    // Synchronous transactions; nothing and lastError() on failure or time-out.
    std::optional<Data> request(Conv conv, const std::string& item, u32 format, u32 timeoutMs);
    bool execute(Conv conv, const Data& command, u32 timeoutMs);
    bool disconnect(Conv conv);
    void uninitialize();
    u32 lastError() const;

    // The instance-specific name of a registered service ("" when none).
    std::string instanceName(const std::string& service) const;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

// Serves the pending traffic of every instance of the process, waiting up to
// waitMs of real time for some. True when anything was handled.
bool poll(int waitMs);

// The folder of the sockets (created owner-only when missing): in the
// runtime folder, or /tmp/tav-dde-<uid> without one; "" when it is unusable
// (not a folder of this user's own).
std::string socketFolder();

// The id of this process, as the records tell it the partner.
u32 processId();

// Same-user check of a peer's credentials.
bool peerAllowed(u32 peerUid, u32 ownUid);
// Tests: the uid that accepted and connecting peers appear to have (nothing:
// their real credentials).
void setPeerUidOverride(std::optional<u32> uid);

// Wire frames (exposed for the fuzz harness): a u32 length of the rest, then
// kind, sequence number, two strings, format, result and optional data.
struct Frame {
    u8 kind = 0;
    u32 seq = 0;
    std::string s1, s2;
    u32 format = 0, result = 0;
    std::optional<Data> data;
};
constexpr size_t kMaxFrame = 64u << 20;
Data encodeFrame(const Frame& f);
// Decodes the frame at the start of [p, p + n): 1 decoded (consumed set),
// 0 more bytes needed, -1 malformed.
int decodeFrame(const u8* p, size_t n, Frame* out, size_t* consumed);

} // namespace plat::dde
