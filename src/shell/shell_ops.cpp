/*
 * Wraps a script message's reply so that each page call gets one answer, and reads typed members
 * out of the page's argument object. A handler gets the reply as a shared pointer. Whichever
 * holder calls resolve or reject first gives the answer, and later calls do nothing. When the last
 * holder lets go without answering, the destructor rejects the call. ShellOps maps operation names
 * to handlers and refuses any name that the permission list or the map lacks.
 */
#include "shell/shell_ops.h"

#include "shell/gobject_ptr.h"
#include "shell/permissions.h"

namespace shell {

// Takes its own reference on both the reply and the context, so they stay alive while a handler
// answers later.
OpReply::OpReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

OpReply::~OpReply() {
    // A call that no handler answered is rejected here; once an answer has gone out reply_ is null
    // and this does nothing.
    reject("the operation ended without an answer");
    g_object_unref(context_);
}

void OpReply::resolve(JSCValue* value) {
    // The value is adopted before the answered check, so a value passed after the answer is still
    // released.
    auto owned = adopt(value);
    if (reply_ == nullptr) return;
    webkit_script_message_reply_return_value(reply_, owned.get());
    webkit_script_message_reply_unref(reply_);
    reply_ = nullptr;
}

void OpReply::resolve_null() { resolve(jsc_value_new_null(context_)); }
void OpReply::resolve_bool(bool value) { resolve(jsc_value_new_boolean(context_, value)); }
void OpReply::resolve_number(double value) { resolve(jsc_value_new_number(context_, value)); }
void OpReply::resolve_string(std::string_view value) {
    // The bytes are built from the view's size, so the text need not end in a null character.
    auto* bytes = g_bytes_new(value.data(), value.size());
    resolve(jsc_value_new_string_from_bytes(context_, bytes));
    g_bytes_unref(bytes);
}

void OpReply::reject(std::string_view text) {
    if (reply_ == nullptr) return;
    webkit_script_message_reply_return_error_message(reply_, std::string(text).c_str());
    webkit_script_message_reply_unref(reply_);
    reply_ = nullptr;
}

namespace {

GObjectPtr<JSCValue> member(JSCValue* args, const char* key) {
    // Anything other than an object holding the key reads as nothing, including a null argument
    // object.
    if (args == nullptr || !jsc_value_is_object(args) || !jsc_value_object_has_property(args, key)) return nullptr;
    return adopt(jsc_value_object_get_property(args, key));
}

}  // namespace

std::optional<std::string> string_arg(JSCValue* args, const char* key) {
    const auto value = member(args, key);
    if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
    GCharPtr text(jsc_value_to_string(value.get()));
    return std::string(text.get());
}

std::optional<bool> bool_arg(JSCValue* args, const char* key) {
    const auto value = member(args, key);
    if (!value || !jsc_value_is_boolean(value.get())) return std::nullopt;
    return jsc_value_to_boolean(value.get());
}

std::optional<double> number_arg(JSCValue* args, const char* key) {
    const auto value = member(args, key);
    if (!value || !jsc_value_is_number(value.get())) return std::nullopt;
    return jsc_value_to_double(value.get());
}

std::vector<GObjectPtr<JSCValue>> array_arg(JSCValue* args, const char* key) {
    std::vector<GObjectPtr<JSCValue>> elements;
    const auto value = member(args, key);
    if (!value || !jsc_value_is_array(value.get())) return elements;
    // The element count comes from the array's length property, read as a 32-bit integer.
    const auto length = adopt(jsc_value_object_get_property(value.get(), "length"));
    const int count = jsc_value_to_int32(length.get());
    for (int i = 0; i < count; ++i) elements.push_back(adopt(jsc_value_object_get_property_at_index(value.get(), i)));
    return elements;
}

JSCValue* number_object(JSCContext* context, std::initializer_list<std::pair<const char*, double>> members) {
    JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
    for (const auto& [key, number] : members) {
        auto value = adopt(jsc_value_new_number(context, number));
        jsc_value_object_set_property(object, key, value.get());
    }
    return object;
}

void ShellOps::add(std::string operation, OpHandler handler) { handlers_[std::move(operation)] = std::move(handler); }

void ShellOps::handle(std::string_view operation, JSCValue* args, std::shared_ptr<OpReply> reply) const {
    // Permission is checked before the lookup, so a forbidden operation is refused even when a
    // handler exists; the two refusals have different texts.
    if (!is_permitted(operation)) {
        reply->reject("operation " + std::string(operation) + " is not allowed");
        return;
    }
    // The transparent comparator lets the string_view be looked up without building a string.
    const auto handler = handlers_.find(operation);
    if (handler == handlers_.end()) {
        reply->reject("operation " + std::string(operation) + " is not available in this shell");
        return;
    }
    handler->second(args, std::move(reply));
}

}  // namespace shell
