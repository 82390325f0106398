/*
 * Turns page requests into native GTK dialogs and answers the page only once the user closes them.
 * Each op reads its options from the script argument object and builds a modal dialog over the
 * parent window. It then hands a response callback to run_async, which keeps that callback alive
 * for the signal and destroys the dialog after answering. File dialogs answer with null on any
 * response but accept, one path string, or an array of paths. Message dialogs answer with a
 * boolean.
 */
#include "shell/dialogs.h"

#include <filesystem>
#include <string>

#include "shell/gobject_ptr.h"

namespace shell {
namespace {

struct FileDialogOptions {
    std::string title;
    bool multiple = false;
    bool directory = false;
    std::optional<std::string> default_path;
};

// Missing fields fall back to an empty title, single selection and files rather than folders;
// without defaultPath no folder or name is proposed.
FileDialogOptions read_options(JSCValue* args) {
    return {
        .title = string_arg(args, "title").value_or(""),
        .multiple = bool_arg(args, "multiple").value_or(false),
        .directory = bool_arg(args, "directory").value_or(false),
        .default_path = string_arg(args, "defaultPath"),
    };
}

// Each filter: {name, extensions: ["trc", ...]} becomes a pattern filter "*.trc".
void add_filters(GtkFileChooser* chooser, JSCValue* args) {
    for (const auto& filter : array_arg(args, "filters")) {
        GtkFileFilter* file_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(file_filter, string_arg(filter.get(), "name").value_or("").c_str());
        for (const auto& extension : array_arg(filter.get(), "extensions")) {
            // Non-string extensions are skipped, so {name: "Traces", extensions: ["trc", 5]}
            // yields only the pattern "*.trc".
            if (!jsc_value_is_string(extension.get())) continue;
            GCharPtr text(jsc_value_to_string(extension.get()));
            gtk_file_filter_add_pattern(file_filter, ("*." + std::string(text.get())).c_str());
        }
        gtk_file_chooser_add_filter(chooser, file_filter);
    }
}

// A proposed path: an absolute one names the folder and the file; otherwise only the name.
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
    const std::filesystem::path proposed(path);
    // "/data/run.trc" sets the folder "/data"; a relative "run.trc" leaves the folder as the
    // dialog chose it.
    if (proposed.is_absolute() && proposed.has_parent_path()) {
        gtk_file_chooser_set_current_folder(chooser, proposed.parent_path().c_str());
    }
    // Only a save dialog takes the proposed name; an open dialog ignores the file part of the
    // path.
    if (saving && proposed.has_filename()) gtk_file_chooser_set_current_name(chooser, proposed.filename().c_str());
}

JSCValue* chosen_paths(GtkFileChooser* chooser, JSCContext* context, bool multiple) {
    // Single selection answers with the one path, or null when the chooser has none.
    if (!multiple) {
        GCharPtr path(gtk_file_chooser_get_filename(chooser));
        return path ? jsc_value_new_string(context, path.get()) : jsc_value_new_null(context);
    }
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    // The array holds one reference to each new string value and drops them through g_object_unref
    // when it is unreffed below.
    GPtrArray* values = g_ptr_array_new_with_free_func(g_object_unref);
    for (GSList* item = files; item != nullptr; item = item->next) {
        g_ptr_array_add(values, jsc_value_new_string(context, static_cast<const char*>(item->data)));
    }
    // The names have been copied into script strings, so the list and each name can be freed here.
    g_slist_free_full(files, g_free);
    JSCValue* array = jsc_value_new_array_from_garray(context, values);
    g_ptr_array_unref(values);
    return array;
}

// Shows the dialog and answers the page from its response; the dialog destroys itself.
void run_async(GtkDialog* dialog, std::function<void(int response)> on_response) {
    // The callback lives on the heap; the destroy notify deletes it when the handler is
    // disconnected as the dialog is destroyed.
    auto* handler = new std::function<void(int)>(std::move(on_response));
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* self, int response, gpointer data) {
            (*static_cast<std::function<void(int)>*>(data))(response);
            // Destroying only after the callback returns lets it still read the chooser; every
            // response, closing the window included, ends the dialog.
            gtk_widget_destroy(GTK_WIDGET(self));
        }),
        handler, [](gpointer data, GClosure*) { delete static_cast<std::function<void(int)>*>(data); },
        GConnectFlags(0));
    gtk_widget_show_all(GTK_WIDGET(dialog));
}

void open_file_dialog(GtkWindow* parent, JSCValue* args, std::shared_ptr<OpReply> reply, bool saving) {
    const FileDialogOptions options = read_options(args);
    // Saving takes precedence, so a save call with directory true still picks a file.
    const GtkFileChooserAction action = saving              ? GTK_FILE_CHOOSER_ACTION_SAVE
                                        : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(options.title.c_str(), parent, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                    saving ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // Multiple selection applies only to opening; a save dialog always answers with at most one
    // path.
    gtk_file_chooser_set_select_multiple(chooser, options.multiple && !saving);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, saving);
    add_filters(chooser, args);
    if (options.default_path) apply_default_path(chooser, *options.default_path, saving);
    const bool multiple = options.multiple && !saving;
    // The captured chooser stays valid inside the callback because the dialog is destroyed only
    // after it returns.
    run_async(GTK_DIALOG(dialog), [chooser, reply = std::move(reply), multiple](int response) {
        // Cancel, closing the window or any other non-accept response answers null.
        if (response != GTK_RESPONSE_ACCEPT) {
            reply->resolve_null();
            return;
        }
        reply->resolve(chosen_paths(chooser, reply->context(), multiple));
    });
}

// Any other kind, a missing one included, gives an info dialog.
GtkMessageType message_type(const std::string& kind) {
    if (kind == "warning") return GTK_MESSAGE_WARNING;
    if (kind == "error") return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_INFO;
}

// {message, title?, kind?: "info" | "warning" | "error", buttons?: "ok" | "okCancel"};
// answers true for OK.
void message_dialog(GtkWindow* parent, JSCValue* args, std::shared_ptr<OpReply> reply) {
    const std::string text = string_arg(args, "message").value_or("");
    // Only the exact string "okCancel" adds a Cancel button; any other value shows OK alone.
    const bool ask = string_arg(args, "buttons").value_or("ok") == "okCancel";
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT,
                                               message_type(string_arg(args, "kind").value_or("info")),
                                               ask ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", text.c_str());
    if (const auto title = string_arg(args, "title")) gtk_window_set_title(GTK_WINDOW(dialog), title->c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // Cancel or closing the window answers false.
    run_async(GTK_DIALOG(dialog),
              [reply = std::move(reply)](int response) { reply->resolve_bool(response == GTK_RESPONSE_OK); });
}

}  // namespace

// Open and save differ only in the saving flag; all three ops share the same parent window.
void add_dialog_ops(ShellOps& ops, GtkWindow* parent) {
    ops.add("dialog|open", [parent](JSCValue* args, std::shared_ptr<OpReply> reply) {
        open_file_dialog(parent, args, std::move(reply), false);
    });
    ops.add("dialog|save", [parent](JSCValue* args, std::shared_ptr<OpReply> reply) {
        open_file_dialog(parent, args, std::move(reply), true);
    });
    ops.add("dialog|message", [parent](JSCValue* args, std::shared_ptr<OpReply> reply) {
        message_dialog(parent, args, std::move(reply));
    });
}

}  // namespace shell
