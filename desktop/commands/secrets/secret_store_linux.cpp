// The credential store on Linux: the Secret Service (gnome-keyring, KWallet) through
// libsecret's synchronous API. One item per key in the default collection, found by
// the attributes service = "com.corvane.studio" and account = key.
#include "base/utf8_lossy.h"
#include "commands/secrets/secret_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <optional>

namespace cv::commands {
namespace {

const SecretSchema* corvane_schema() {
  static const SecretSchema schema = {
      "com.corvane.studio.Secret",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
  };
  return &schema;
}

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};
using ServicePtr = std::unique_ptr<SecretService, GObjectUnref>;
using CollectionPtr = std::unique_ptr<SecretCollection, GObjectUnref>;

struct HashTableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct ItemListFree {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

CommandOutcome access_failure(const std::string& message) {
  return CommandOutcome::failure(kSecretAccessPrefix + message);
}

CommandOutcome store_failure(const std::string& message) {
  return CommandOutcome::failure(kSecretFailurePrefix + message);
}

// Errors that mean the store cannot be reached or opened at all (no bus, no Secret
// Service, a locked collection) rather than a failure of the operation itself.
bool is_access_error(const GError* e) {
  if (e->domain == SECRET_ERROR) return e->code == SECRET_ERROR_IS_LOCKED;
  if (e->domain == G_DBUS_ERROR) {
    switch (e->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        return true;
      default:
        return false;
    }
  }
  return e->domain == G_IO_ERROR && e->code == G_IO_ERROR_CLOSED;
}

CommandOutcome from_error(const GError* e) {
  const std::string message = e->message ? e->message : "unknown error";
  return is_access_error(e) ? access_failure(message) : store_failure(message);
}

// A key with a NUL would be cut short as an attribute and could reach another key's item.
bool key_fits_attribute(const std::string& key) {
  return key.find('\0') == std::string::npos;
}

AttributesPtr attributes_for(const std::string& key) {
  // The table borrows the strings; `key` outlives every use of it.
  AttributesPtr attrs(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(attrs.get(), const_cast<char*>("service"),
                      const_cast<char*>(kSecretService));
  g_hash_table_insert(attrs.get(), const_cast<char*>("account"), const_cast<char*>(key.c_str()));
  return attrs;
}

// The shared connection to the Secret Service with a transfer session open. Any failure
// here means the store cannot be reached.
struct ServiceOrFailure {
  ServicePtr service;
  CommandOutcome failure;
};

ServiceOrFailure connect_service() {
  GError* raw = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
  ErrorPtr error(raw);
  if (!service) {
    return {nullptr, access_failure(error && error->message ? error->message : "no Secret Service")};
  }
  return {ServicePtr(service), CommandOutcome::success(nullptr)};
}

// What the store's default collection is in, for telling "no entry" from "cannot tell".
enum class DefaultCollection { usable, locked, missing, unknown };

DefaultCollection default_collection_state(SecretService* service) {
  GError* raw = nullptr;
  CollectionPtr collection(secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
  ErrorPtr error(raw);
  if (error) return DefaultCollection::unknown;
  if (!collection) return DefaultCollection::missing;
  return secret_collection_get_locked(collection.get()) ? DefaultCollection::locked : DefaultCollection::usable;
}

// A locked or missing default collection, as the access failure it means; nothing otherwise.
std::optional<CommandOutcome> default_collection_failure(DefaultCollection state) {
  switch (state) {
    case DefaultCollection::locked:
      return access_failure("the default collection is locked");
    case DefaultCollection::missing:
      return access_failure("there is no default collection");
    default:
      return std::nullopt;
  }
}

CommandOutcome key_failure() {
  return store_failure(kSecretKeyHasNul);
}

// The key's items, searched with `flags`; no items while the default collection is locked
// or missing is a failure rather than "absent".
struct ItemsOrFailure {
  ServicePtr service;  // declared first, so it is released after the items
  ItemListPtr items;
  std::optional<CommandOutcome> failure;
};

ItemsOrFailure find_items(const std::string& key, SecretSearchFlags flags) {
  if (!key_fits_attribute(key)) return {nullptr, nullptr, key_failure()};
  auto connected = connect_service();
  if (!connected.service) return {nullptr, nullptr, std::move(connected.failure)};
  ItemsOrFailure out{std::move(connected.service), nullptr, std::nullopt};

  auto attrs = attributes_for(key);
  GError* raw = nullptr;
  out.items.reset(secret_service_search_sync(out.service.get(), corvane_schema(), attrs.get(), flags, nullptr, &raw));
  ErrorPtr error(raw);
  if (error) {
    out.failure = from_error(error.get());
  } else if (!out.items) {
    out.failure = default_collection_failure(default_collection_state(out.service.get()));
  }
  return out;
}

}  // namespace

CommandOutcome read_secret(const std::string& key) {
  // Unlocking may ask the user; an item that stays locked is a failure, never "absent".
  auto found = find_items(key, static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS));
  if (found.failure) return std::move(*found.failure);
  if (!found.items) return CommandOutcome::success(nullptr);

  auto* item = static_cast<SecretItem*>(found.items->data);
  if (secret_item_get_locked(item)) return access_failure("the collection is locked");
  ValuePtr value(secret_item_get_secret(item));
  if (!value) {
    // Loaded together with the search; a missing value means it could not be unlocked.
    return access_failure("the secret could not be unlocked");
  }
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  std::string text(bytes ? bytes : "", bytes ? length : 0);
  if (!is_valid_utf8(text)) return CommandOutcome::failure(kSecretNotUtf8Text);
  return CommandOutcome::success(std::move(text));
}

CommandOutcome write_secret(const std::string& key, const std::string& value) {
  if (!key_fits_attribute(key)) return key_failure();
  auto connected = connect_service();
  if (!connected.service) return connected.failure;

  // Without a default collection the store would answer with a raw object path.
  if (default_collection_state(connected.service.get()) == DefaultCollection::missing) {
    return *default_collection_failure(DefaultCollection::missing);
  }
  auto attrs = attributes_for(key);
  ValuePtr secret(secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
  const std::string label = std::string(kSecretService) + ": " + key;
  GError* raw = nullptr;
  // Storing replaces the item with the same attributes, so a key keeps one item.
  const gboolean stored = secret_service_store_sync(
      connected.service.get(), corvane_schema(), attrs.get(), SECRET_COLLECTION_DEFAULT,
      label.c_str(), secret.get(), nullptr, &raw);
  ErrorPtr error(raw);
  if (error) return from_error(error.get());
  if (!stored) return access_failure("the default collection is locked");
  return CommandOutcome::success(nullptr);
}

CommandOutcome erase_secret(const std::string& key) {
  // Not secret_service_clear_sync: it passes over locked items and still reports
  // success, which would leave a signed-out session in the store.
  auto found = find_items(key, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK));
  if (found.failure) return std::move(*found.failure);
  for (GList* node = found.items.get(); node; node = node->next) {
    GError* raw = nullptr;
    secret_item_delete_sync(static_cast<SecretItem*>(node->data), nullptr, &raw);
    ErrorPtr delete_error(raw);
    if (delete_error) return from_error(delete_error.get());
  }
  return CommandOutcome::success(nullptr);
}

}  // namespace cv::commands
