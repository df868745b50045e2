#pragma once
// Client conversations of dynamic data exchange: connect to a service
// under a topic, make one request in text format with a time-out, close.
// Linux has no DDE services: every connection is refused there; the
// interface stays so that the programs that answer it can be scripted in
// tests and reached where a desktop offers them.

#include <QString>
#include <memory>
#include <optional>

namespace platform {

class DdeConversation {
public:
    // Closes the conversation when it is still open.
    virtual ~DdeConversation() = default;
    // The reply in text format; nullopt when the request failed or timed out.
    virtual std::optional<QString> request(const QString& item, int timeoutMs) = 0;
    virtual void close() = 0;
};

class DdeClient {
public:
    virtual ~DdeClient() = default;
    // Null when no server accepts the service and topic.
    virtual std::unique_ptr<DdeConversation> connect(const QString& service, const QString& topic) = 0;
};

// The desktop's DDE: on Linux there are no services.
class DesktopDdeClient : public DdeClient {
public:
    std::unique_ptr<DdeConversation> connect(const QString&, const QString&) override { return nullptr; }
};

} // namespace platform
