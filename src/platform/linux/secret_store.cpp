// The Secret Service through libsecret: one password item per (service, account) under the
// launcher's own schema, in the default collection.
#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "platform/credential_store.hpp"

namespace quorvane::platform {

namespace {

const SecretSchema* launcher_schema() {
    static const SecretSchema schema = {
        "com.quorvane.launcher",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

std::string take_message(GError* error) {
    std::string message = error && error->message ? error->message : "unknown Secret Service error";
    g_clear_error(&error);
    return message;
}

class SecretServiceStore final : public CredentialStore {
public:
    // The item itself (not only its secret) is looked up, for the time it was last written.
    Result<std::optional<StoredSecret>, std::string> read(std::string_view service,
                                                          std::string_view account) override {
        const std::string s(service), a(account);
        GHashTable* attributes = secret_attributes_build(launcher_schema(), "service", s.c_str(),
                                                         "account", a.c_str(), nullptr);
        GError* error = nullptr;
        GList* items = secret_service_search_sync(
            nullptr, launcher_schema(), attributes,
            static_cast<SecretSearchFlags>(SECRET_SEARCH_LOAD_SECRETS | SECRET_SEARCH_UNLOCK),
            nullptr, &error);
        g_hash_table_unref(attributes);
        if (error) return fail(take_message(error));
        // Should there be more than one, the one written last counts.
        SecretItem* newest = nullptr;
        for (GList* l = items; l != nullptr; l = l->next) {
            auto* item = SECRET_ITEM(l->data);
            if (!newest || secret_item_get_modified(item) > secret_item_get_modified(newest)) {
                newest = item;
            }
        }
        std::optional<StoredSecret> out;
        if (newest) {
            if (SecretValue* value = secret_item_get_secret(newest)) {
                const gchar* text = secret_value_get_text(value);
                if (text) {
                    out = StoredSecret{text,
                                       static_cast<std::int64_t>(secret_item_get_modified(newest))};
                }
                secret_value_unref(value);
            }
        }
        g_list_free_full(items, g_object_unref);
        if (newest && !out) return fail(std::string("the stored secret is not text"));
        return out;
    }

    Result<Ok, std::string> write(std::string_view service, std::string_view account,
                                  std::string_view secret) override {
        const std::string s(service), a(account), text(secret);
        const std::string label = a + "." + s;
        GError* error = nullptr;
        gboolean stored = secret_password_store_sync(
            launcher_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), nullptr,
            &error, "service", s.c_str(), "account", a.c_str(), nullptr);
        if (error || !stored) return fail(take_message(error));
        return Ok{};
    }

    Result<Ok, std::string> remove(std::string_view service, std::string_view account) override {
        const std::string s(service), a(account);
        GError* error = nullptr;
        // FALSE without an error means there was nothing to remove.
        secret_password_clear_sync(launcher_schema(), nullptr, &error, "service", s.c_str(),
                                   "account", a.c_str(), nullptr);
        if (error) return fail(take_message(error));
        return Ok{};
    }
};

}  // namespace

std::shared_ptr<CredentialStore> open_system_credential_store() {
    return std::make_shared<SecretServiceStore>();
}

}  // namespace quorvane::platform
