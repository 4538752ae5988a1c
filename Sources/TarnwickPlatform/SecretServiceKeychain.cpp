// glib's headers come before Qt's, whose keyword macros would otherwise break them. A read
// names the collection and item by their D-Bus paths, which takes that part of the API.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include "TarnwickPlatform/SecretServiceKeychain.h"

#include <memory>
#include <optional>

namespace tarnwick {

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};

using Service = std::unique_ptr<SecretService, GObjectUnref>;
using Collection = std::unique_ptr<SecretCollection, GObjectUnref>;
using Error = std::unique_ptr<GError, ErrorFree>;
using Value = std::unique_ptr<SecretValue, ValueUnref>;
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;
using Items = std::unique_ptr<GList, ItemListFree>;

const SecretSchema* schema() {
    static const SecretSchema passwordSchema = [] {
        SecretSchema result{};
        result.name = "org.tarnwick.GenericPassword";
        result.flags = SECRET_SCHEMA_NONE;
        result.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        result.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return result;
    }();
    return &passwordSchema;
}

std::int32_t statusOf(const Error& error) {
    const bool unreachable =
        error->domain == G_DBUS_ERROR && (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
                                          error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
                                          error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND);
    return unreachable ? KeychainStatus::notAvailable : KeychainStatus::failure;
}

// The session's Secret Service; any failure to reach it means there is none to use.
Service openService() {
    GError* error = nullptr;
    Service service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    g_clear_error(&error);
    return service;
}

Attributes attributesOf(const QVariantMap& query) {
    const QByteArray service = query.value(KeychainKey::service).toString().toUtf8();
    const QByteArray account = query.value(KeychainKey::account).toString().toUtf8();
    return Attributes(secret_attributes_build(schema(), "service", service.constData(), "account",
                                              account.constData(), nullptr));
}

Value valueOf(const QVariantMap& map) {
    const QByteArray data = map.value(KeychainKey::valueData).toByteArray();
    return Value(secret_value_new(data.constData(), data.size(), "text/plain"));
}

struct DefaultCollection {
    std::int32_t status;
    Collection collection;
};

// The collection that holds our items; a service without one cannot keep them.
DefaultCollection defaultCollection() {
    const Service service = openService();
    if (!service)
        return {KeychainStatus::notAvailable, nullptr};
    GError* rawError = nullptr;
    Collection collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &rawError));
    if (const Error error(rawError); error)
        return {statusOf(error), nullptr};
    if (!collection)
        return {KeychainStatus::notAvailable, nullptr};
    return {KeychainStatus::success, std::move(collection)};
}

// The collection for a write that the person started: a locked one is unlocked through the
// desktop's prompt, and stays locked when the person dismisses it.
DefaultCollection unlockedCollection() {
    DefaultCollection target = defaultCollection();
    if (!target.collection || !secret_collection_get_locked(target.collection.get()))
        return target;
    GList one{target.collection.get(), nullptr, nullptr};
    GError* rawError = nullptr;
    const gint unlocked = secret_service_unlock_sync(
        secret_collection_get_service(target.collection.get()), &one, nullptr, nullptr, &rawError);
    if (const Error error(rawError); error)
        return {statusOf(error), nullptr};
    if (unlocked < 1)
        return {KeychainStatus::interactionNotAllowed, nullptr};
    return target;
}

struct Search {
    std::int32_t status;
    Items items;
};

Search search(SecretCollection* collection, const QVariantMap& query, SecretSearchFlags flags) {
    GError* rawError = nullptr;
    Items items(secret_collection_search_sync(collection, schema(), attributesOf(query).get(),
                                              flags, nullptr, &rawError));
    const Error error(rawError);
    if (error)
        return {statusOf(error), nullptr};
    if (!items)
        return {KeychainStatus::itemNotFound, nullptr};
    return {KeychainStatus::success, std::move(items)};
}

// A read goes by D-Bus paths: no object is made for the collection or the item, each of which
// would load its properties and watch for their changes over the bus, every few seconds. It
// names the default collection by its alias path, which the service resolves, so that finding
// the phrase takes two round trips to the service, not three; a service that has no objects at
// alias paths is asked for the collection's own path first.
struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Texts = std::unique_ptr<const gchar*, GFree>;
using Variant = std::unique_ptr<GVariant, VariantUnref>;

const gchar* const defaultAliasPath = "/org/freedesktop/secrets/aliases/default";

// A call to the service's object at `path`; the reply, or a status when it failed. An object
// the service does not have answers that the service cannot keep our items.
struct Call {
    std::int32_t status;
    Variant reply;
};

Call callService(SecretService* service, const gchar* path, const gchar* interface,
                 const gchar* method, GVariant* parameters, const GVariantType* replyType) {
    GDBusProxy* proxy = G_DBUS_PROXY(service);
    GError* rawError = nullptr;
    Variant reply(g_dbus_connection_call_sync(
        g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy), path, interface, method,
        parameters, replyType, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &rawError));
    if (const Error error(rawError); error) {
        const bool noObject =
            error->domain == G_DBUS_ERROR && (error->code == G_DBUS_ERROR_UNKNOWN_METHOD ||
                                              error->code == G_DBUS_ERROR_UNKNOWN_OBJECT);
        return {noObject ? KeychainStatus::notAvailable : statusOf(error), nullptr};
    }
    return {KeychainStatus::success, std::move(reply)};
}

// The query's attributes as the service stores them, the schema's name among them, as
// libsecret's own searches send them.
GVariant* attributesVariant(const QVariantMap& query) {
    const Attributes attributes = attributesOf(query);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{ss}"));
    GHashTableIter it;
    gpointer key = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&it, attributes.get());
    while (g_hash_table_iter_next(&it, &key, &value))
        g_variant_builder_add(&builder, "{ss}", key, value);
    g_variant_builder_add(&builder, "{ss}", "xdg:schema", schema()->name);
    return g_variant_builder_end(&builder);
}

struct Lock {
    std::int32_t status;
    bool locked;
};

Lock lockOf(SecretService* service, const gchar* collection) {
    const Call call =
        callService(service, collection, "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
                    G_VARIANT_TYPE("(v)"));
    if (!call.reply)
        return {call.status, false};
    GVariant* boxed = nullptr;
    g_variant_get(call.reply.get(), "(v)", &boxed);
    const Variant value(boxed);
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN))
        return {KeychainStatus::failure, false};
    return {KeychainStatus::success, g_variant_get_boolean(value.get()) != FALSE};
}

// What an item that was not read means: the collection's being locked, or else `unlocked`.
std::int32_t statusOfUnread(SecretService* service, const gchar* collection,
                            std::int32_t unlocked) {
    const Lock lock = lockOf(service, collection);
    if (lock.status != KeychainStatus::success)
        return lock.status;
    return lock.locked ? KeychainStatus::interactionNotAllowed : unlocked;
}

Call searchItems(SecretService* service, const gchar* collection, const QVariantMap& query) {
    return callService(service, collection, "org.freedesktop.Secret.Collection", "SearchItems",
                       g_variant_new("(@a{ss})", attributesVariant(query)), G_VARIANT_TYPE("(ao)"));
}

// The default collection's own path, from the service's alias table.
std::optional<QByteArray> defaultCollectionPath(SecretService* service) {
    GError* rawError = nullptr;
    const std::unique_ptr<gchar, GFree> path(secret_service_read_alias_dbus_path_sync(
        service, SECRET_COLLECTION_DEFAULT, nullptr, &rawError));
    g_clear_error(&rawError);
    return path ? std::optional(QByteArray(path.get())) : std::nullopt;
}

struct Found {
    std::int32_t status;
    // The collection searched, and the first item in it that has the query's attributes.
    QByteArray collection;
    std::optional<QByteArray> item;
};

// The first item of the default collection that has the query's attributes, locked or not.
Found itemIn(SecretService* service, const QVariantMap& query) {
    QByteArray collection(defaultAliasPath);
    Call call = searchItems(service, collection.constData(), query);
    if (call.status == KeychainStatus::notAvailable) {
        const std::optional<QByteArray> own = defaultCollectionPath(service);
        if (!own)
            return {KeychainStatus::notAvailable, {}, std::nullopt};
        collection = *own;
        call = searchItems(service, collection.constData(), query);
    }
    if (!call.reply)
        return {call.status, collection, std::nullopt};
    GVariant* rawPaths = nullptr;
    g_variant_get(call.reply.get(), "(@ao)", &rawPaths);
    const Variant paths(rawPaths);
    const Texts found(g_variant_get_objv(paths.get(), nullptr));
    if (!found || !*found)
        return {statusOfUnread(service, collection.constData(), KeychainStatus::itemNotFound),
                collection, std::nullopt};
    return {KeychainStatus::success, collection, QByteArray(*found)};
}

} // namespace

Keychain::Match SecretServiceKeychain::copyMatching(const QVariantMap& query) {
    const Service service = openService();
    if (!service)
        return {KeychainStatus::notAvailable, std::nullopt};
    // A read never unlocks: the watch reads every few seconds and must not raise the
    // desktop's unlock prompt each time.
    const Found found = itemIn(service.get(), query);
    if (!found.item)
        return {found.status, std::nullopt};
    const gchar* collection = found.collection.constData();
    if (!query.value(KeychainKey::returnData).toBool())
        return {statusOfUnread(service.get(), collection, KeychainStatus::success), std::nullopt};
    GError* rawError = nullptr;
    const Value value(secret_service_get_secret_for_dbus_path_sync(
        service.get(), found.item->constData(), nullptr, &rawError));
    if (const Error error(rawError); error)
        return {statusOf(error), std::nullopt};
    // The service leaves out the secret of an item whose collection is locked.
    if (!value)
        return {statusOfUnread(service.get(), collection, KeychainStatus::success), std::nullopt};
    gsize size = 0;
    const gchar* bytes = secret_value_get(value.get(), &size);
    return {KeychainStatus::success, QByteArray(bytes, static_cast<qsizetype>(size))};
}

std::int32_t SecretServiceKeychain::update(const QVariantMap& query, const QVariantMap& changes) {
    const DefaultCollection target = unlockedCollection();
    if (!target.collection)
        return target.status;
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK);
    const Search found = search(target.collection.get(), query, flags);
    if (found.status != KeychainStatus::success)
        return found.status;
    const Value value = valueOf(changes);
    for (GList* item = found.items.get(); item; item = item->next) {
        GError* rawError = nullptr;
        secret_item_set_secret_sync(SECRET_ITEM(item->data), value.get(), nullptr, &rawError);
        if (const Error error(rawError); error)
            return statusOf(error);
    }
    return KeychainStatus::success;
}

std::int32_t SecretServiceKeychain::add(const QVariantMap& attributes) {
    const DefaultCollection target = unlockedCollection();
    if (!target.collection)
        return target.status;
    const QByteArray label = attributes.value(KeychainKey::service).toString().toUtf8();
    GError* rawError = nullptr;
    // Replacing an item with the same attributes keeps the item one, never two.
    const std::unique_ptr<SecretItem, GObjectUnref> item(secret_item_create_sync(
        target.collection.get(), schema(), attributesOf(attributes).get(), label.constData(),
        valueOf(attributes).get(), SECRET_ITEM_CREATE_REPLACE, nullptr, &rawError));
    if (const Error error(rawError); error)
        return statusOf(error);
    return item ? KeychainStatus::success : KeychainStatus::failure;
}

} // namespace tarnwick
