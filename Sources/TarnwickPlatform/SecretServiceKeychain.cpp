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
// would load its properties and watch for their changes over the bus, every few seconds.
struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
struct StrvFree {
    void operator()(gchar** texts) const { g_strfreev(texts); }
};
struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Text = std::unique_ptr<gchar, GFree>;
using Texts = std::unique_ptr<gchar*, StrvFree>;
using Variant = std::unique_ptr<GVariant, VariantUnref>;

struct CollectionPath {
    std::int32_t status;
    Text path;
};

CollectionPath defaultCollectionPath(SecretService* service) {
    GError* rawError = nullptr;
    Text path(secret_service_read_alias_dbus_path_sync(service, SECRET_COLLECTION_DEFAULT, nullptr,
                                                       &rawError));
    if (const Error error(rawError); error)
        return {statusOf(error), nullptr};
    if (!path)
        return {KeychainStatus::notAvailable, nullptr};
    return {KeychainStatus::success, std::move(path)};
}

struct Lock {
    std::int32_t status;
    bool locked;
};

Lock lockOf(SecretService* service, const gchar* collection) {
    GDBusProxy* proxy = G_DBUS_PROXY(service);
    GError* rawError = nullptr;
    const Variant reply(g_dbus_connection_call_sync(
        g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy), collection,
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &rawError));
    if (const Error error(rawError); error)
        return {statusOf(error), false};
    GVariant* boxed = nullptr;
    g_variant_get(reply.get(), "(v)", &boxed);
    const Variant value(boxed);
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN))
        return {KeychainStatus::failure, false};
    return {KeychainStatus::success, g_variant_get_boolean(value.get()) != FALSE};
}

struct ItemPath {
    std::int32_t status;
    std::optional<QByteArray> path;
};

// The first of the paths that lies in the collection: the service searches every collection,
// and a collection's items lie under its path.
std::optional<QByteArray> firstIn(const Texts& paths, const gchar* collection) {
    const QByteArray inside = QByteArray(collection) + '/';
    for (gchar** path = paths.get(); path && *path; ++path) {
        if (QByteArray(*path).startsWith(inside))
            return QByteArray(*path);
    }
    return std::nullopt;
}

// The first item of the collection that has the query's attributes, when the collection is
// unlocked. An item is unlocked only in an unlocked collection; when none is found, the
// collection itself tells whether it is locked.
ItemPath itemIn(SecretService* service, const gchar* collection, const QVariantMap& query) {
    gchar** rawUnlocked = nullptr;
    gchar** rawLocked = nullptr;
    GError* rawError = nullptr;
    secret_service_search_for_dbus_paths_sync(service, schema(), attributesOf(query).get(), nullptr,
                                              &rawUnlocked, &rawLocked, &rawError);
    const Texts unlocked(rawUnlocked);
    const Texts locked(rawLocked);
    if (const Error error(rawError); error)
        return {statusOf(error), std::nullopt};
    if (auto path = firstIn(unlocked, collection))
        return {KeychainStatus::success, std::move(path)};
    if (firstIn(locked, collection))
        return {KeychainStatus::interactionNotAllowed, std::nullopt};
    const Lock lock = lockOf(service, collection);
    if (lock.status != KeychainStatus::success)
        return {lock.status, std::nullopt};
    return {lock.locked ? KeychainStatus::interactionNotAllowed : KeychainStatus::itemNotFound,
            std::nullopt};
}

} // namespace

Keychain::Match SecretServiceKeychain::copyMatching(const QVariantMap& query) {
    const Service service = openService();
    if (!service)
        return {KeychainStatus::notAvailable, std::nullopt};
    const CollectionPath collection = defaultCollectionPath(service.get());
    if (!collection.path)
        return {collection.status, std::nullopt};
    // A read never unlocks: the watch reads every few seconds and must not raise the
    // desktop's unlock prompt each time.
    const ItemPath item = itemIn(service.get(), collection.path.get(), query);
    if (!item.path || !query.value(KeychainKey::returnData).toBool())
        return {item.status, std::nullopt};
    GError* rawError = nullptr;
    const Value value(secret_service_get_secret_for_dbus_path_sync(
        service.get(), item.path->constData(), nullptr, &rawError));
    if (const Error error(rawError); error)
        return {statusOf(error), std::nullopt};
    if (!value)
        return {KeychainStatus::success, std::nullopt};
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
