#pragma once
// The desktop's "open this file" for a program that already runs. The running
// copy serves the shell's commands ("[open(\"path\")]") on a service of its
// own; a later start that was given a file hands it over to that copy and
// ends. Both sides go through the user's own DDE sockets, so no other user
// can send or answer them.
#include <functional>
#include <string>

#include "platform/dde/dde.h"

namespace plat::dde {

// The topic of the shell's commands.
inline constexpr const char* kShellTopic = "System";

// The command that opens `path`.
std::string shellOpenCommand(const std::string& path);
// The file named by an open command; empty when `command` is none.
std::string pathOfShellOpen(const std::string& command);

class ShellServer {
public:
    // Answers an execute: true when the command was carried out.
    using Handler = std::function<bool(const std::string& command)>;
    ShellServer() = default;
    ShellServer(const ShellServer&) = delete;
    ShellServer& operator=(const ShellServer&) = delete;

    // Serves `service`; false when it cannot be registered.
    bool enable(const std::string& service, Handler handler);
    // Ends serving; later commands find no server.
    void disable();
    bool isEnabled() const { return m_dde.isInitialized(); }

private:
    Answer answer(const Transaction& t);
    Instance m_dde;
    Handler m_handler;
};

// Hands `command` to the copy that serves `service`: true when one took the
// conversation (whatever it answered), false when none serves it. Waits at
// most `timeoutMs` for the answer.
bool sendShellCommand(const std::string& service, const std::string& command, u32 timeoutMs);

} // namespace plat::dde
