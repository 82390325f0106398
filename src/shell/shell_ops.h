#pragma once
// Shell operations the page calls by script message: {op: "<group>|<operation>", args: {...}}.
// Every operation is checked against the permission list before anything runs; the answer
// is the script message's reply (a value, or a rejection with a text).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/gobject_ptr.h"

namespace shell {

class OpReply {
public:
    OpReply(WebKitScriptMessageReply* reply, JSCContext* context);
    OpReply(const OpReply&) = delete;
    OpReply& operator=(const OpReply&) = delete;
    ~OpReply();

    JSCContext* context() const { return context_; }
    // Takes over the value.
    void resolve(JSCValue* value);
    void resolve_null();
    void resolve_bool(bool value);
    void resolve_number(double value);
    void resolve_string(std::string_view value);
    void reject(std::string_view text);

private:
    WebKitScriptMessageReply* reply_;  // null once answered
    JSCContext* context_;
};

using OpHandler = std::function<void(JSCValue* args, std::shared_ptr<OpReply> reply)>;

// Reading the page's argument object; absent or mistyped keys read as nothing.
std::optional<std::string> string_arg(JSCValue* args, const char* key);
std::optional<bool> bool_arg(JSCValue* args, const char* key);
std::optional<double> number_arg(JSCValue* args, const char* key);
// An array member, element by element (empty when absent).
std::vector<GObjectPtr<JSCValue>> array_arg(JSCValue* args, const char* key);
// A {key: number, ...} object for the page.
JSCValue* number_object(JSCContext* context, std::initializer_list<std::pair<const char*, double>> members);

class ShellOps {
public:
    void add(std::string operation, OpHandler handler);
    // Main thread: one message of the page.
    void handle(std::string_view operation, JSCValue* args, std::shared_ptr<OpReply> reply) const;

private:
    std::map<std::string, OpHandler, std::less<>> handlers_;
};

}  // namespace shell
