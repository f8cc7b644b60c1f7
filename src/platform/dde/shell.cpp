/*
 * Builds and parses the shell's open command and carries it over DDE in both directions.
 * ShellServer registers a service and turns an execute transaction into a call of its handler,
 * whose result becomes the acknowledgement. sendShellCommand is the client's half: an instance of
 * its own, one conversation, one command.
 */
#include "platform/dde/shell.h"

namespace plat::dde {

namespace {
constexpr std::string_view kOpenBegin = "[open(\"";
constexpr std::string_view kOpenEnd = "\")]";
} // namespace

std::string shellOpenCommand(const std::string& path) {
    return std::string(kOpenBegin) + path + std::string(kOpenEnd);
}

std::string pathOfShellOpen(const std::string& command) {
    const std::string_view c = command;
    // The length test comes first because the suffix position is computed by subtraction and would
    // wrap on a short string. Its <= also rejects an empty path: the fixed parts take 7 + 3
    // characters, so 11 is the shortest command accepted.
    if (c.size() <= kOpenBegin.size() + kOpenEnd.size() || c.substr(0, kOpenBegin.size()) != kOpenBegin ||
        c.substr(c.size() - kOpenEnd.size()) != kOpenEnd)
        return {};
    return std::string(c.substr(kOpenBegin.size(), c.size() - kOpenBegin.size() - kOpenEnd.size()));
}

bool ShellServer::enable(const std::string& service, Handler handler) {
    // Must precede the assignment below, since disable() clears m_handler.
    disable();
    m_handler = std::move(handler);
    if (m_dde.initialize([this](const Transaction& t) { return answer(t); }, true) != 0) return false;
    if (m_dde.registerService(service)) return true;
    m_dde.uninitialize();
    return false;
}

void ShellServer::disable() {
    if (m_dde.isInitialized()) m_dde.uninitialize();
    m_handler = nullptr;
}

Answer ShellServer::answer(const Transaction& t) {
    switch (t.type) {
    case Xtyp::Connect: return {t.s1 == kShellTopic ? 1u : 0u, std::nullopt};
    case Xtyp::Execute: {
        if (!t.data || !m_handler) return {kNotProcessed, std::nullopt};
        // The data may end in a NUL, as sendShellCommand sends it; the handler gets the text
        // without it.
        std::string command(t.data->begin(), t.data->end());
        while (!command.empty() && command.back() == '\0') command.pop_back();
        return {m_handler(command) ? kAck : kNotProcessed, std::nullopt};
    }
    default: return {0, std::nullopt};
    }
}

bool sendShellCommand(const std::string& service, const std::string& command, u32 timeoutMs) {
    Instance client;
    if (client.initialize([](const Transaction&) { return Answer{}; }, true) != 0) return false;
    const Conv conv = client.connect(service, kShellTopic);
    if (!conv) return false;
    Data data(command.begin(), command.end());
    data.push_back(0);
    // The outcome is not looked at: reaching a server already counts as success.
    client.execute(conv, data, timeoutMs);
    client.disconnect(conv);
    return true;
}

} // namespace plat::dde
