/*
 * Carries lockdown's question and answer exchange over one connection. Each method builds a
 * dictionary and passes it to request(), which labels it, sends it, reads one answer and checks
 * it; a free function then extracts the part wanted. Answers are matched to requests by order and
 * the echoed name alone, so calls on one connection must not overlap. startSession() moves that
 * same connection to TLS, and later requests travel inside it.
 */
#include "device/Lockdown.hpp"

namespace gridmoor::core {

namespace {

PlistNode named(const char* request) {
    PlistNode message(plist_new_dict());
    plist_dict_set_item(message.get(), "Request", plist_new_string(request));
    return message;
}

}  // namespace

// The error is looked at before the echoed name, so a refusal is reported by its own cause even
// when the answer names no request.
void checkLockdownAnswer(plist_t answer, const std::string& name) {
    if (plist_get_node_type(answer) != PLIST_DICT) {
        throw CoreError(CoreError::Kind::unexpectedResponse, name + " was answered with something other than a dictionary");
    }
    if (const auto error = stringAt(answer, "Error")) {
        if (*error == "DeviceLocked" || *error == "PasswordProtected") throw CoreError(CoreError::Kind::deviceLocked, *error);
        if (*error == "InvalidHostID") throw CoreError(CoreError::Kind::invalidHostId, *error);
        throw CoreError(CoreError::Kind::lockdown, *error);
    }
    // A missing name compares unequal as well, so an answer without one raises.
    if (stringAt(answer, "Request") != name) {
        throw CoreError(CoreError::Kind::unexpectedResponse, "the answer to " + name + " names another request");
    }
}

// Absent and false both raise, with different messages, because startSession() goes straight on to
// the TLS handshake.
void checkSessionAnswer(plist_t answer) {
    const auto ssl = boolAt(answer, "EnableSessionSSL");
    if (!ssl) throw CoreError(CoreError::Kind::unexpectedResponse, "missing EnableSessionSSL in StartSession response");
    if (!*ssl) throw CoreError(CoreError::Kind::unexpectedResponse, "EnableSessionSSL is false in StartSession response");
}

std::string valueFromAnswer(plist_t answer, const std::string& key) {
    const auto value = stringAt(answer, "Value");
    if (!value) throw CoreError(CoreError::Kind::unexpectedResponse, key + " is not a string");
    return *value;
}

ServiceEndpoint endpointFromAnswer(plist_t answer) {
    if (!itemAt(answer, "Port")) throw CoreError(CoreError::Kind::unexpectedResponse, "missing Port in StartService response");
    const auto number = unsignedAt(answer, "Port");
    // The bound keeps the cast below lossless: 65535 fits, while 65536 would wrap to port 0.
    if (!number || *number > 65535) {
        throw CoreError(CoreError::Kind::unexpectedResponse, "Port is not an unsigned integer in StartService response");
    }
    // A missing TLS flag means a plain connection.
    return ServiceEndpoint{static_cast<std::uint16_t>(*number), boolAt(answer, "EnableServiceSSL").value_or(false)};
}

asio::awaitable<PlistNode> Lockdown::request(PlistNode message) {
    // The name is taken from the message itself, so the check always compares against what was
    // sent.
    const std::string name = stringAt(message.get(), "Request").value_or("");
    plist_dict_set_item(message.get(), "Label", plist_new_string("gridmoor"));
    co_await connection_->sendFrame(message.get());
    PlistNode answer = co_await connection_->receiveFrame();
    checkLockdownAnswer(answer.get(), name);
    co_return answer;
}

asio::awaitable<void> Lockdown::startSession(const PairRecord& record) {
    PlistNode message = named("StartSession");
    plist_dict_set_item(message.get(), "HostID", plist_new_string(record.hostId.c_str()));
    plist_dict_set_item(message.get(), "SystemBUID", plist_new_string(record.systemBuid.c_str()));
    const PlistNode answer = co_await request(std::move(message));
    checkSessionAnswer(answer.get());
    // The handshake may start only once the StartSession answer has been read and accepted; a
    // refusal raises earlier and leaves the connection as it was.
    co_await connection_->startTls(record.hostCertificate, record.hostPrivateKey);
}

asio::awaitable<std::string> Lockdown::stringValue(const std::string& key) {
    PlistNode message = named("GetValue");
    plist_dict_set_item(message.get(), "Key", plist_new_string(key.c_str()));
    const PlistNode answer = co_await request(std::move(message));
    co_return valueFromAnswer(answer.get(), key);
}

asio::awaitable<ServiceEndpoint> Lockdown::startService(const std::string& service, const PairRecord& record) {
    PlistNode message = named("StartService");
    plist_dict_set_item(message.get(), "Service", plist_new_string(service.c_str()));
    // The escrow bag is sent only when the pair record has one; plist_new_data copies the bytes,
    // so the record keeps its own.
    if (record.escrowBag) {
        plist_dict_set_item(message.get(), "EscrowBag",
                            plist_new_data(reinterpret_cast<const char*>(record.escrowBag->data()), record.escrowBag->size()));
    }
    const PlistNode answer = co_await request(std::move(message));
    // This only reports the endpoint; connecting to the port, with TLS if asked for, is left to
    // the caller.
    co_return endpointFromAnswer(answer.get());
}

}  // namespace gridmoor::core
