/*
 * Runs the application in order: GTK set-up, a web context, content manager and view, the window
 * around the view, the plug-ins' operations and page scripts, the setup hook, the page load, then
 * a GLib main loop until exit quits it, and finally saving the window state. Page calls arrive two
 * ways: script messages to the "kqx" handler, which go to on_script_message and ShellOps, and
 * scheme requests, which go through PageServer into CommandTransport. Navigation is kept to the
 * page origin. Each committed load or ended web process starts a new document in both the channel
 * hub and the transport. Closing the window is negotiated with the page through numbered close
 * requests.
 */
#include "shell/shell.h"

#include <atomic>
#include <cstdlib>
#include <optional>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/logging.h"
#include "shell/command_transport.h"
#include "shell/dialogs.h"
#include "shell/gobject_ptr.h"
#include "shell/main_window.h"
#include "shell/opener.h"
#include "shell/page_channels.h"
#include "shell/page_scripts.h"
#include "shell/page_server.h"
#include "shell/shell_ops.h"
#include "shell/window_ops.h"
#include "shell/window_state.h"

namespace shell {
namespace {

// Must match the "::kqx" detail of the script-message signal connected in create_web_view.
constexpr const char* message_handler = "kqx";

// Raised in the page on a close request. A listener that takes the request cancels the
// event and answers later with {closeAnswer: id, prevented}; nobody taking it means close.
constexpr const char* close_request_script =
    "return window.dispatchEvent(new CustomEvent('kqx:close-requested', {detail: id, cancelable: true}));";

auto log() { return logging::target("korvanqx::shell"); }

// Each script goes into the top frame only and runs at document start on every load; the manager
// keeps its own reference, so ours is dropped.
void add_page_script(WebKitUserContentManager* content, const char* source) {
    WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

// Builds {ok, json} for the page. The JSON text moves into a heap string whose buffer GBytes wraps
// without copying; the free function deletes that string once the bytes are released. The returned
// object is a new reference that the caller passes on.
JSCValue* parked_reply_value(JSCContext* context, CommandReply reply) {
    JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
    auto ok = adopt(jsc_value_new_boolean(context, reply.ok));
    jsc_value_object_set_property(object, "ok", ok.get());
    auto* text = new std::string(std::move(reply.json));
    GBytes* bytes = g_bytes_new_with_free_func(
        text->data(), text->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, text);
    auto json = adopt(jsc_value_new_string_from_bytes(context, bytes));
    g_bytes_unref(bytes);
    jsc_value_object_set_property(object, "json", json.get());
    return object;
}

class Shell final : public Application {
public:
    Shell(AppConfig config, Hooks hooks, LaunchOptions options)
        : config_(std::move(config)), hooks_(std::move(hooks)), options_(std::move(options)) {}

    // Detaching stops every channel the core still holds: later sends report failure and queued
    // flushes find no view.
    ~Shell() override {
        if (channels_) channels_->detach_view();
    }

    Result<int> run();

    // Only stores the code when no loop exists yet; otherwise the loop ends and run returns this
    // code.
    void exit(int code) override {
        exit_code_ = code;
        if (loop_) g_main_loop_quit(loop_.get());
    }

    const AppConfig& config() const override { return config_; }

private:
    void create_web_view();
    void create_window();
    void add_plugins();
    bool page_is_ours() const;
    void on_script_message(JSCValue* message, WebKitScriptMessageReply* reply);
    void ask_page_to_close();
    void on_close_answer(double id, bool prevented);
    void enable_automation();

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);

    AppConfig config_;
    Hooks hooks_;
    LaunchOptions options_;
    // Atomic so that a store in exit and the load at the end of run do not race.
    std::atomic<int> exit_code_{0};
    std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop_{nullptr, g_main_loop_unref};

    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitUserContentManager> content_;
    // The view is the window's content, so destroying the window in run also destroys the view.
    WebKitWebView* view_ = nullptr;  // owned by the window
    std::shared_ptr<ChannelHub> channels_;
    std::shared_ptr<CommandTransport> transport_;
    std::unique_ptr<PageServer> server_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<WindowStatePlugin> window_state_;
    ShellOps ops_;
    // A double because the id travels to the page as a JavaScript number; only the latest id is
    // honoured.
    double close_request_ = 0;  // id of the latest close request
};

Result<int> Shell::run() {
    // Page layers painted on the CPU too (see create_web_view); set before any thread
    // exists, and a value the user gave wins.
    ::setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);  // NOLINT(concurrency-mt-unsafe): no thread yet
    // Fails when no display can be opened; nothing else has been created at that point.
    if (!gtk_init_check(nullptr, nullptr)) {
        return AppError::other("failed to initialize the windowing back-end (GTK): no display could be opened");
    }
    loop_.reset(g_main_loop_new(nullptr, FALSE));

    window_state_ = std::make_unique<WindowStatePlugin>(options_.config_dir);
    create_web_view();
    create_window();
    add_plugins();

    window_->show();
    window_state_->attach(*window_);

    // The setup hook runs with the window shown but before the page loads; if it fails, run
    // returns before the main loop starts.
    if (hooks_.setup) {
        const auto setup = hooks_.setup(*this);
        if (!setup) {
            return AppError::other("failed to set up the application: the setup hook failed: " +
                                   setup.error().display());
        }
    }
    webkit_web_view_load_uri(view_, (std::string(page_origin) + "/" + config_.window.url).c_str());

    g_main_loop_run(loop_.get());

    // A failed save is only logged; the exit code is still returned.
    if (const auto saved = window_state_->save(); !saved) {
        log()->debug("window state not saved: {}", saved.error().display());
    }
    // The window and view go before the remaining members, and the destructor then detaches the
    // view from the hub.
    window_.reset();
    return exit_code_.load();
}

void Shell::create_web_view() {
    context_ = adopt(webkit_web_context_new());
    // Automation has to be allowed on the context before a view is built on it.
    if (options_.automation) enable_automation();

    content_ = adopt(webkit_user_content_manager_new());
    g_signal_connect(content_.get(), "script-message-with-reply-received::kqx",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self) -> gboolean {
                         static_cast<Shell*>(self)->on_script_message(message, reply);
                         // TRUE tells WebKit that this handler took the message; the reply object
                         // stays with the OpReply.
                         return TRUE;
                     }),
                     this);
    // A null world name registers the handler in the default script world.
    webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), message_handler, nullptr);

    // The context, content manager and automation flag are construct-only properties, so they are
    // passed here.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                         content_.get(), "is-controlled-by-automation", options_.automation, nullptr));
    // The chart repaints its whole canvas every frame; Skia's GL path turns that into many
    // small draws, which cost several cores where GL is software (virtual machines, remote
    // desktops, Xvfb). Painted on the CPU it costs a fraction of one.
    webkit_settings_set_enable_2d_canvas_acceleration(webkit_web_view_get_settings(view_), FALSE);
    if (config_.window.transparent) {
        const GdkRGBA clear{0, 0, 0, 0};
        // A fully transparent background lets the transparent window show through wherever the
        // page paints nothing.
        webkit_web_view_set_background_color(view_, &clear);
    }
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    // Returning null for "create" means window.open and similar requests get no new view.
    g_signal_connect(
        view_, "create",
        G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }), nullptr);

    // The hub holds the view pointer, and the transport delivers through the hub, so both are
    // created after the view.
    channels_ = std::make_shared<ChannelHub>(view_);
    transport_ = std::make_shared<CommandTransport>(hooks_.dispatch, channels_);
    server_ = std::make_unique<PageServer>(*config_.files, transport_, [this](WebKitURISchemeRequest* request) {
        // A scheme request is trusted only if it comes from this view while the view shows an
        // address of our own page.
        return webkit_uri_scheme_request_get_web_view(request) == view_ && page_is_ours();
    });
    server_->register_on(context_.get());
}

void Shell::create_window() {
    window_ = std::make_unique<MainWindow>(config_.window, config_.icon, GTK_WIDGET(view_));
    // Close requests from the desktop or the page go to the page instead of closing the window.
    window_->on_close_request([this] { ask_page_to_close(); });
}

// The plug-ins in their order: window state (its cache is read at start), the URL opener,
// the native dialogs; each adds its operations and its page script.
void Shell::add_plugins() {
    window_state_->add_ops(ops_);
    add_opener_ops(ops_, window_->gtk());
    add_page_script(content_.get(), page_scripts::opener);
    add_dialog_ops(ops_, window_->gtk());
    add_page_script(content_.get(), page_scripts::dialogs);
    add_window_ops(ops_, *window_);
    add_app_ops(ops_, config_.identity);
    add_page_script(content_.get(), page_scripts::drag_regions);
}

bool Shell::page_is_ours() const {
    // The view has no URI before its first load, and that counts as not ours.
    const char* uri = webkit_web_view_get_uri(view_);
    return uri != nullptr && is_page_address(uri);
}

// Messages are {op, args} for a shell operation, {take: ticket} for a parked command reply,
// or {closeAnswer: id, prevented} for a close request the page took.
void Shell::on_script_message(JSCValue* message, WebKitScriptMessageReply* reply) {
    // Shared so that an operation can answer after it returns.
    auto answer = std::make_shared<OpReply>(reply, jsc_value_get_context(message));
    // Checked before every message kind, so no document from another origin can take replies or
    // answer close requests.
    if (!page_is_ours()) return answer->reject("calls are accepted only from the application's page");
    if (const auto ticket = number_arg(message, "take")) {
        auto parked = transport_->take(static_cast<std::uint64_t>(*ticket));
        // A ticket names a command reply parked by the transport; an unknown ticket is refused.
        if (!parked) return answer->reject("no reply is waiting under this ticket");
        return answer->resolve(parked_reply_value(answer->context(), std::move(*parked)));
    }
    if (const auto close = number_arg(message, "closeAnswer")) {
        // A missing "prevented" counts as false, so the answer closes the window if its id is the
        // latest.
        on_close_answer(*close, bool_arg(message, "prevented").value_or(false));
        return answer->resolve_null();
    }
    const auto operation = string_arg(message, "op");
    if (!operation) return answer->reject("a shell call names its operation under \"op\"");
    GObjectPtr<JSCValue> args;
    // Without "args", the operation receives a null value.
    if (jsc_value_object_has_property(message, "args")) args = adopt(jsc_value_object_get_property(message, "args"));
    ops_.handle(*operation, args.get(), std::move(answer));
}

// The page's handlers may keep the window open; without a page to ask (none loaded, a
// script error) the window closes.
void Shell::ask_page_to_close() {
    // Ids start at 1 because the counter starts at 0 and is incremented first; a newer request
    // makes answers to older ones ineffective.
    const double id = ++close_request_;
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "id", g_variant_new_double(id));
    webkit_web_view_call_async_javascript_function(
        view_, close_request_script, -1, g_variant_builder_end(&arguments), nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer self) {
            auto value =
                adopt(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
            // The request counts as taken only when the script returns boolean false, which
            // dispatchEvent does when a listener cancels the event. An error, no value or true
            // closes the window; with no listeners dispatchEvent returns true.
            const bool taken = value && jsc_value_is_boolean(value.get()) && !jsc_value_to_boolean(value.get());
            if (!taken) static_cast<Shell*>(self)->exit(0);
        },
        this);
}

void Shell::on_close_answer(double id, bool prevented) {
    // For example, after request 1 is taken and request 2 is sent, an answer for 1 with prevented
    // false is ignored.
    if (id == close_request_ && !prevented) exit(0);
}

void Shell::enable_automation() {
    // An automation session gets the product name and uses the existing view instead of creating
    // one.
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                         auto* shell = static_cast<Shell*>(self);
                         WebKitApplicationInfo* info = webkit_application_info_new();
                         webkit_application_info_set_name(info, shell->config_.identity.product_name.c_str());
                         webkit_automation_session_set_application_info(session, info);
                         // The session keeps the information it needs, so our reference is
                         // dropped.
                         webkit_application_info_unref(info);
                         g_signal_connect(session, "create-web-view",
                                          G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                                              return static_cast<Shell*>(data)->view_;
                                          }),
                                          self);
                     }),
                     this);
}

// Only our own page is shown: every navigation elsewhere, in any frame, and every new
// window is refused. Links leave through the URL opener; dropped files never load.
gboolean Shell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer) {
    // Responses get WebKit's default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A navigation with no URI is refused like any other foreign address.
    if (uri != nullptr && is_page_address(uri)) {
        webkit_policy_decision_use(decision);
    } else {
        log()->debug("refused navigation to {}", uri != nullptr ? uri : "");
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

void Shell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // Only a committed load replaces the document; started and redirected loads still show the old
    // one.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* shell = static_cast<Shell*>(self);
    shell->channels_->new_document();
    shell->transport_->new_document();
}

// An ended web process ends its document just as a new load does: channels fail and the transport
// starts over, while the view itself stays.
void Shell::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
    auto* shell = static_cast<Shell*>(self);
    log()->error("the page's web process ended");
    shell->channels_->new_document();
    shell->transport_->new_document();
}

}  // namespace

Result<int> run_application(AppConfig config, Hooks hooks, LaunchOptions options) {
    // The shell lives only for the call; run has already destroyed the window before the shell
    // goes out of scope.
    Shell shell(std::move(config), std::move(hooks), std::move(options));
    return shell.run();
}

}  // namespace shell
